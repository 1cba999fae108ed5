// The studio's checklist of what is left: in the window, on the demo tree,
// following the folder of screenshots, the regions and the templates.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <fstream>

#include <opencv2/imgproc.hpp>

#include "CalibrationTree.h"
#include "Programs.h"
#include "Wait.h"
#include "calibration/CaptureHealth.h"
#include "logic/TemplateCatalogue.h"
#include "texts/StudioTexts.h"
#include "studio/ChecklistPanel.h"
#include "studio/PartyPreview.h"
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
    shot("5-win", DemoScreens::win());
    shot("6-loss", DemoScreens::loss());
    auto w = open();
    ChecklistPanel* c = w->checklistPanel();
    w->openFolder(QString::fromStdString(tree.path("shots")));
    ASSERT_TRUE(settled(c));

    // The demo's party regions fit its selection screen, and its pick
    // numbers are read beside their slots: nothing said of them.
    QStringList want = {u("選出画面の2つ目の形（sensyutu2.jpg）のスクリーンショットがありません")};
    for (const auto& region : TemplateCatalogue::fileRegions())
        want << QString::fromStdString(UserTexts::Checklist::regionLabel(region)) + u("がデモの値のままです");
    // The win and loss screens' regions too, since their templates are there.
    for (const auto& region : TemplateCatalogue::optionalRegions())
        want << QString::fromStdString(UserTexts::Checklist::regionLabel(region)) + u("がデモの値のままです");
    want << u("降参画面のテンプレート（kousan.jpg）がありません");
    EXPECT_EQ(texts(c), want);
    EXPECT_TRUE(c->list()->item(0)->toolTip().contains(u("sensyutu2.jpg")));
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR")) w->grab().save(QString::fromUtf8(dir) + "/Checklist.png");

    // A region moved away from the demo's rectangle leaves the list at once;
    // the change is unsaved until the file is written.
    const QString unsaved = u("領域の変更が保存されていません");
    Coordinate kousan = w->document().bounds("kousan");
    kousan.top += 10;
    emit w->regionPanel()->boundsTyped(QStringLiteral("kousan"), kousan);
    EXPECT_FALSE(texts(c).contains(u("降参画面の文字の領域（kousan）がデモの値のままです")));
    EXPECT_EQ(texts(c).back(), unsaved);
    ASSERT_TRUE(w->save());
    EXPECT_FALSE(texts(c).contains(unsaved));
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
    EXPECT_FALSE(texts(c).contains(u("降参画面のテンプレート（kousan.jpg）がありません")));
    ASSERT_TRUE(settled(c));
    EXPECT_TRUE(texts(c).contains(u("降参画面（kousan.jpg）のスクリーンショットがありません"))) << texts(c).join('\n').toStdString();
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
    EXPECT_FALSE(items.contains(u("勝敗画面（katimake.jpg）のスクリーンショットがありません")));
    EXPECT_FALSE(items.contains(u("降参画面（kousan.jpg）のスクリーンショットがありません")));
    EXPECT_TRUE(items.contains(u("対戦開始の画面（aitewomiru.jpg）のスクリーンショットがありません")));

    w->checklistPanel()->setFolder(QString::fromStdString(tree.path("empty")));
    ASSERT_TRUE(settled(c));
    EXPECT_EQ(texts(c).front(), u("スクリーンショットがありません"));
}

TEST_F(ChecklistTest, SelectionScreenshotsShowThePartyRegionsAndThePickSlots) {
    // Pick 1 beside the third slot, pick 2 beside the first.
    shot("1-selection", DemoScreens::selection({2, 0}));
    shot("2-selection", DemoScreens::selection({2, 0, 1}));
    // The battle start's screen, scaled up by 11% about its centre as an
    // overscanned capture shows it: the template comes near, and misses.
    cv::Mat start = DemoScreens::battleStart(), scaled;
    cv::resize(start(cv::Rect(96, 54, 1728, 972)), scaled, start.size(), 0, 0, cv::INTER_LINEAR);
    shot("3-battle-start", scaled);
    auto w = open();
    ChecklistPanel* c = w->checklistPanel();
    namespace T = UserTexts::Checklist;
    auto move = [&](const char* name, int top, int bottom, int left, int right) {
        Coordinate b = w->document().bounds(name);
        emit w->regionPanel()->boundsTyped(QString::fromUtf8(name),
                                           Coordinate{b.top + top, b.bottom + bottom, b.left + left, b.right + right});
    };
    // The player's party 10 px wider on every side, the party image 20 rows
    // low, banme1 beside the third slot.
    move("myPokemon", -10, 10, -10, 10);
    move("mySensyutu", 20, 20, 0, 0);
    move("banme1", 230, 230, 0, 0);
    w->openFolder(QString::fromStdString(tree.path("shots")));
    ASSERT_TRUE(settled(c));
    const QStringList items = texts(c);
    const std::string shots = tree.path("shots/");
    auto has = [&](const char* text) { return items.contains(u(text)); };
    // 20 px of background on every side (a capture's JPEG moves an edge by a pixel).
    const QRegularExpression wide(u("^自分のパーティの領域（myPokemon）が枠より広すぎます（余白 上20・下20・左(19|20|21)・右(19|20|21)ピクセル）$"));
    EXPECT_EQ(items.indexOf(wide) >= 0, true) << items.join('\n').toStdString();
    EXPECT_TRUE(has("選出画像の6枠の領域（mySensyutu）のタイルが枠を切っています（上20ピクセル）"));
    EXPECT_TRUE(has("選出番号1は枠3の横に出ていますが、枠1として読まれます（1-selection.jpg）"));
    EXPECT_TRUE(has("選出番号2は枠1の横に出ていますが、読めません（1-selection.jpg）"));
    // Not also said to be missing: the number is there.
    EXPECT_FALSE(has("選出番号2（banme2.jpg）が出ているスクリーンショットがありません"));
    // The screen is there; its template does not match it yet.
    bool near = false;
    for (const QString& i : items) near = near || i.startsWith(u("対戦開始の画面（aitewomiru.jpg）のテンプレートが、撮ってある画面に一致しません（3-battle-start.jpg で 0."));
    EXPECT_TRUE(near) << items.join('\n').toStdString();
    EXPECT_FALSE(has("対戦開始の画面（aitewomiru.jpg）のスクリーンショットがありません"));
    // The opponent's party and the probes fit.
    for (const QString& i : items) {
        EXPECT_FALSE(i.contains(u("（opoPokemon）が枠"))) << i.toStdString();
        EXPECT_FALSE(i.contains(u("白検出"))) << i.toStdString();
    }
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR")) w->grab().save(QString::fromUtf8(dir) + "/ChecklistParty.png");

    // The preview: the two crops and the six tiles, measured on the first
    // selection screenshot.
    c->previewButton()->click();
    ASSERT_TRUE(c->preview() && c->preview()->isVisible());
    EXPECT_FALSE(c->preview()->picture().isNull());
    const QString captions = c->preview()->findChild<QLabel*>(QStringLiteral("captions"))->text();
    EXPECT_TRUE(captions.contains(u("相手のパーティの領域（opoPokemon）: 合っています"))) << captions.toStdString();
    EXPECT_TRUE(captions.contains(u("自分のパーティの領域（myPokemon）: 広すぎます"))) << captions.toStdString();
    EXPECT_TRUE(captions.contains(u("選出画像の6枠の領域（mySensyutu）: 枠を切っています（上20ピクセル）")));
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR"))
        c->preview()->grab().save(QString::fromUtf8(dir) + "/PartyPreview.png");

    // Closed, the preview stays closed while bounds are typed and the folder
    // is looked at again.
    c->preview()->close();
    // Fitted back, the party regions leave the list.
    move("myPokemon", 10, -10, 10, -10);
    move("mySensyutu", -20, -20, 0, 0);
    move("banme1", -230, -230, 0, 0);
    ASSERT_TRUE(settled(c));
    for (const QString& i : texts(c)) {
        EXPECT_FALSE(i.contains(u("枠を切って")) || i.contains(u("広すぎ")) || i.contains(u("として読まれます")) ||
                     i.contains(u("読めません")))
            << i.toStdString();
    }
    EXPECT_FALSE(c->preview()->isVisible());
    // Opened again, it shows the regions as they are now.
    c->previewButton()->click();
    ASSERT_TRUE(c->preview()->isVisible());
    EXPECT_TRUE(c->preview()->findChild<QLabel*>(QStringLiteral("captions"))->text().contains(
        u("自分のパーティの領域（myPokemon）: 合っています")));
}

// A layout nobody calibrated for, its screen templates and regions made,
// its party regions still the bundled ones: the checklist and the preview
// say where each party region is off and never that one fits; the preview
// shows it (ZEKU_SCREENSHOT_DIR). Fitted to the cards, nothing is left.
TEST_F(ChecklistTest, BundledPartyRegionsOnAnUnseenLayout) {
    const auto& unseen = DemoScreens::Layout::unseen();
    DemoScreens::writeTemplates(unseen, tree.root());
    auto regions = DemoScreens::regions(unseen);
    const auto bundled = DemoScreens::regions();
    for (const char* name : {"opoPokemon", "myPokemon", "mySensyutu"}) regions[name] = bundled[name];
    tree.writeRegions(regions);
    shot("1-selection", DemoScreens::selection(unseen, {2, 0}));
    auto w = open();
    ChecklistPanel* c = w->checklistPanel();
    w->openFolder(QString::fromStdString(tree.path("shots")));
    ASSERT_TRUE(settled(c));
    const QStringList items = texts(c);
    const std::string all = items.join('\n').toStdString();
    // The bundled party image lies off the player's cards (at 100, 230);
    // the crops are off too.
    EXPECT_TRUE(items.contains(u("選出画像の6枠の領域（mySensyutu）がパーティの枠から外れています（枠は 上 230・下 910・左 100・右 670）")))
        << all;
    int party = 0;
    for (const QString& i : items) party += i.contains(u("（opoPokemon）")) || i.contains(u("（myPokemon）"));
    EXPECT_GE(party, 2) << all;
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR")) {
        // The party items, scrolled to, as the list shows them.
        for (int i = 0; i < c->list()->count(); ++i)
            if (c->list()->item(i)->text().contains(u("（opoPokemon）"))) c->list()->scrollToItem(c->list()->item(i), QAbstractItemView::PositionAtTop);
        w->grab().save(QString::fromUtf8(dir) + "/ChecklistUnseen.png");
    }
    c->previewButton()->click();
    ASSERT_TRUE(c->preview() && c->preview()->isVisible());
    const QString captions = c->preview()->findChild<QLabel*>(QStringLiteral("captions"))->text();
    EXPECT_FALSE(captions.contains(u("合っています"))) << captions.toStdString();
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR"))
        c->preview()->grab().save(QString::fromUtf8(dir) + "/PartyPreviewUnseen.png");

    // The answer key's party regions: nothing of the party is left.
    const auto key = DemoScreens::regions(unseen);
    for (const char* name : {"opoPokemon", "myPokemon", "mySensyutu"}) {
        const auto& r = key.at(name);
        emit w->regionPanel()->boundsTyped(u(name), Coordinate{r.at("top").get<int>(), r.at("bottom").get<int>(),
                                                               r.at("left").get<int>(), r.at("right").get<int>()});
    }
    ASSERT_TRUE(settled(c));
    for (const QString& i : texts(c))
        EXPECT_FALSE(i.contains(u("（opoPokemon）")) || i.contains(u("（myPokemon）")) || i.contains(u("（mySensyutu）")))
            << i.toStdString();
    const QString fitted = c->preview()->findChild<QLabel*>(QStringLiteral("captions"))->text();
    EXPECT_EQ(fitted.count(u("合っています")), 3) << fitted.toStdString();
}

TEST_F(ChecklistTest, SaysWhenTheBundledTemplateIsNotFound) {
    auto w = open();
    ChecklistPanel* c = w->checklistPanel();
    c->setDemoRegionFile(QString(), {u("/nowhere/share/zekuToolSV")});
    const QStringList items = texts(c);
    ASSERT_TRUE(items.contains(u("同梱のデモの値が見つからないため、デモの値のままの領域を調べられません")));
    const QString tip = c->list()->item(items.indexOf(u("同梱のデモの値が見つからないため、デモの値のままの領域を調べられません")))->toolTip();
    EXPECT_TRUE(tip.contains(u("/nowhere/share/zekuToolSV"))) << tip.toStdString();
    for (const QString& i : items) EXPECT_FALSE(i.contains(u("デモの値のままです"))) << i.toStdString();
    // The studio built here finds the source tree's deploy folder by itself.
    ChecklistPanel fresh(tree.folders(), [&w]() -> const RegionDocument& { return w->document(); });
    EXPECT_FALSE(texts(&fresh).contains(u("同梱のデモの値が見つからないため、デモの値のままの領域を調べられません")));
}

}  // namespace
