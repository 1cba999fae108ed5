// The studio's checklist of what is left: in the window, on the demo tree,
// following the folder of screenshots, the regions and the templates.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "CalibrationTree.h"
#include "Programs.h"
#include "Wait.h"
#include "logic/CaptureHealth.h"
#include "logic/TemplateCatalogue.h"
#include "texts/StudioTexts.h"
#include "studio/ChecklistPanel.h"
#include "studio/RegionPanel.h"
#include "studio/StudioWindow.h"
#include "studio/TemplatePanel.h"

namespace {

namespace fs = std::filesystem;

QString u(const char* s) { return QString::fromUtf8(s); }

class ChecklistTest : public CalibrationTest {
protected:
    std::unique_ptr<StudioWindow> open() {
        auto w = std::make_unique<StudioWindow>(tree.folders());
        w->showError = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
        // The demo tree's regions are the bundled ones.
        w->checklistPanel()->setDemoRegionFile(QString::fromStdString(sourcePath("deploy/work/json/coordinate.json")));
        w->checklistPanel()->setPause(50);
        w->resize(1400, 900);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    // Waits until the folder has been looked at after the last change.
    static bool settled(ChecklistPanel* c) {
        return waitUntil([c] { return !c->looking(); }, 60000);
    }

    static QStringList texts(ChecklistPanel* c) {
        QStringList l;
        for (int i = 0; i < c->list()->count(); ++i) l << c->list()->item(i)->text();
        return l;
    }
};

TEST_F(ChecklistTest, ListFollowsTheFolderTheRegionsAndTheTemplates) {
    fs::remove(situ(tree.root(), "kousan.jpg"));
    shot("1-selection", DemoScreens::selection({0, 1, 2, 3}));
    shot("2-end", DemoScreens::selectionEnd());
    shot("3-battle-start", DemoScreens::battleStart());
    shot("4-result", DemoScreens::result());
    auto w = open();
    ChecklistPanel* c = w->checklistPanel();
    w->openFolder(QString::fromStdString(tree.path("shots")));
    ASSERT_TRUE(settled(c));

    QStringList want = {u("選出画面（2つ目の形）のスクリーンショットがありません")};
    for (const auto& region : TemplateCatalogue::fileRegions())
        want << u("領域「") + QString::fromStdString(region) + u("」がデモの値のままです");
    want << u("テンプレート「kousan.jpg」（降参画面）がありません");
    EXPECT_EQ(texts(c), want);
    EXPECT_TRUE(c->list()->item(0)->toolTip().contains(u("sensyutu2.jpg")));
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR")) w->grab().save(QString::fromUtf8(dir) + "/Checklist.png");

    // A region moved away from the demo's rectangle leaves the list at once.
    Coordinate kousan = w->document().bounds("kousan");
    kousan.top += 10;
    emit w->regionPanel()->boundsTyped(QStringLiteral("kousan"), kousan);
    EXPECT_FALSE(texts(c).contains(u("領域「kousan」がデモの値のままです")));
    ASSERT_TRUE(settled(c));

    // The surrender's template cut from a screenshot outside the folder and
    // saved: the template is there, and the folder has no surrender.
    const std::string elsewhere = tree.path("surrender.jpg");
    {
        const auto bytes = DemoScreens::toJpeg(DemoScreens::surrender(), 100);
        std::ofstream(elsewhere, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
    w->openFile(QString::fromStdString(elsewhere));
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    emit w->regionPanel()->cutRequested(QStringLiteral("kousan"));
    w->templatePanel()->confirm = [](const QString&) { return true; };
    ASSERT_TRUE(w->templatePanel()->save());
    EXPECT_FALSE(texts(c).contains(u("テンプレート「kousan.jpg」（降参画面）がありません")));
    ASSERT_TRUE(settled(c));
    EXPECT_TRUE(texts(c).contains(u("降参画面のスクリーンショットがありません"))) << texts(c).join('\n').toStdString();
    // Opening a single picture keeps the folder of the list.
    EXPECT_EQ(c->folder(), QString::fromStdString(tree.path("shots")));
}

TEST_F(ChecklistTest, LimitedRangeFolderAndEmptyFolder) {
    for (const auto& [name, screen] : std::vector<std::pair<const char*, cv::Mat>>{
             {"1-selection", DemoScreens::selection({0, 1})}, {"2-result", DemoScreens::result()}}) {
        const auto bytes = DemoScreens::toJpeg(CaptureHealth::toLimited(screen), 95);
        std::ofstream(tree.path(std::string("shots/") + name + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    fs::create_directories(tree.path("empty"));
    auto w = open();
    ChecklistPanel* c = w->checklistPanel();
    w->openFolder(QString::fromStdString(tree.path("shots")));
    ASSERT_TRUE(settled(c));
    const QStringList items = texts(c);
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.front(), u("スクリーンショットの白が235付近で止まっています。キャプチャの色範囲を直してください"));
    // The thresholded screens are not also said to be missing.
    EXPECT_FALSE(items.contains(u("勝敗画面のスクリーンショットがありません")));
    EXPECT_FALSE(items.contains(u("降参画面のスクリーンショットがありません")));
    EXPECT_TRUE(items.contains(u("対戦開始の画面のスクリーンショットがありません")));

    w->checklistPanel()->setFolder(QString::fromStdString(tree.path("empty")));
    ASSERT_TRUE(settled(c));
    EXPECT_EQ(texts(c).front(), u("スクリーンショットがありません"));
}

}  // namespace
