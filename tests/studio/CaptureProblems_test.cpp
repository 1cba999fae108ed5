// Capture problems in the studio's window, as a user meets them: a folder of
// 1280 x 720 pictures stepped through with the page keys, a capture scaled up
// from 1280 x 720, and the report and dialogs after another folder is opened.
#include <gtest/gtest.h>

#include <algorithm>

#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "StudioFixture.h"
#include "Wait.h"
#include "studio/ChecklistPanel.h"
#include "studio/PictureSource.h"
#include "studio/PictureView.h"
#include "studio/ReportView.h"
#include "studio/ScoresPanel.h"
#include "texts/ReportTexts.h"
#include "texts/StudioTexts.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

cv::Mat scaledUp(const cv::Mat& frame, int cols, int rows) {
    cv::Mat small, back;
    cv::resize(frame, small, cv::Size(cols, rows), 0, 0, cv::INTER_AREA);
    cv::resize(small, back, frame.size(), 0, 0, cv::INTER_LINEAR);
    return back;
}

cv::Mat shrunk(const cv::Mat& frame, int cols, int rows) {
    cv::Mat small;
    cv::resize(frame, small, cv::Size(cols, rows), 0, 0, cv::INTER_AREA);
    return small;
}

void saveShot(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR")) {
        EXPECT_TRUE(w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png"));
    }
}

class CaptureProblemsTest : public StudioWindowTest {
protected:
    // A folder `name` beside the tree's shots with `screens` in it.
    QString folderOf(const std::string& name, const std::vector<cv::Mat>& screens) {
        const std::string dir = tree.path(name);
        std::filesystem::create_directories(dir);
        int i = 0;
        for (const cv::Mat& s : screens) {
            char file[32];
            std::snprintf(file, sizeof file, "/%02d.jpg", ++i);
            const auto bytes = DemoScreens::toJpeg(s, 95);
            std::ofstream(dir + file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        return q(dir);
    }

    static QString statusOf(const StudioWindow& w) {
        return w.findChild<QLabel*>(QStringLiteral("sourceLabel"))->text();
    }

    static void press(StudioWindow& w, Qt::Key key) {
        QTest::keyClick(w.windowHandle(), key);
        QCoreApplication::processEvents();
    }

    // The checklist once it has looked at the folder.
    static std::vector<Checklist::Item> checklistOf(StudioWindow& w) {
        ChecklistPanel* c = w.checklistPanel();
        c->setPause(0);
        EXPECT_TRUE(waitUntil([&] { return !c->looking(); }));
        return c->items();
    }
};

TEST_F(CaptureProblemsTest, AFolderOf720pPicturesSaysSoOnceWithoutABoxAndNothingStale) {
    const std::vector<cv::Mat> demo = {DemoScreens::menu(), DemoScreens::selection({0, 2}), DemoScreens::result()};
    const QString good = folderOf("good", demo);
    std::vector<cv::Mat> small;
    for (const cv::Mat& s : demo) small.push_back(shrunk(s, 1280, 720));
    const QString wrong = folderOf("small", small);

    auto w = open(cv::Mat());
    // First a folder that works, stepped to its last picture: its picture,
    // its count and its scores are on the screen.
    QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
    w->openFolder(good);
    press(*w, Qt::Key_End);
    ASSERT_TRUE(waitUntil([&] { return statusOf(*w) == q(UserTexts::StudioPicture::folderLabel("03.jpg", 2, 3)); }));
    ASSERT_TRUE(waitUntil([&] { return !w->scoresPanel()->healthLabel()->text().isEmpty(); }));
    ASSERT_FALSE(w->view()->picture().isNull());

    // Then the 720p folder, stepped through with the page keys.
    w->openFolder(wrong);
    auto* folder = dynamic_cast<FolderSource*>(w->source());
    ASSERT_NE(folder, nullptr);
    for (int step = 0; step < 3; ++step) {
        const std::string file = "0" + std::to_string(step + 1) + ".jpg";
        const std::string path = folder->currentPath().toStdString();
        ASSERT_TRUE(waitUntil([&] { return w->view()->message() == q(UserTexts::StudioPicture::fileWrongSize(path, 1280, 720)); }))
            << file;
        // Nothing of the folder before: no picture, no frame, no scores, its
        // count gone; the label names the picture now stepped onto.
        EXPECT_TRUE(w->view()->picture().isNull());
        EXPECT_TRUE(w->frame().empty());
        EXPECT_EQ(statusOf(*w), q(UserTexts::StudioPicture::folderLabel(file, step, 3)));
        EXPECT_TRUE(w->scoresPanel()->healthLabel()->text().isEmpty());
        EXPECT_EQ(w->scoresPanel()->table()->rowCount(), 0);
        if (step == 0) saveShot(w.get(), "capture-wrong-size");
        if (step < 2) press(*w, Qt::Key_PageDown);
    }
    // Where pictures of the right size come from, in the picture's place.
    EXPECT_TRUE(w->view()->message().contains(QStringLiteral("「スクショ」")));
    EXPECT_TRUE(w->view()->message().contains(QStringLiteral("「OBSから取り込む」")));
    // No box at any key.
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();

    // One item in the checklist about the pictures, the size; not "no
    // screenshots". (The regions of the work folder are the bundled demo's,
    // and have items of their own.)
    std::vector<Checklist::Item> items = checklistOf(*w);
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const Checklist::Item& i) { return i.kind == Checklist::Kind::RegionAtDemoValue; }),
                items.end());
    ASSERT_EQ(items.size(), size_t(1)) << int(items[0].kind);
    EXPECT_EQ(items[0].kind, Checklist::Kind::PictureSizeWrong);
    EXPECT_EQ(items[0].pictures, 3);
    EXPECT_EQ(items[0].cols, 1280);
    EXPECT_EQ(items[0].rows, 720);
    saveShot(w.get(), "capture-wrong-size-checked");

    // Back to a picture that works: the message goes.
    w->openFolder(good);
    ASSERT_TRUE(waitUntil([&] { return !w->frame().empty(); }));
    EXPECT_TRUE(w->view()->message().isEmpty());
}

TEST_F(CaptureProblemsTest, AWrongSizePictureOpenedAloneGivesOneChecklistItem) {
    const std::string path = shot("small", shrunk(DemoScreens::menu(), 1280, 720));
    auto w = open(DemoScreens::result());
    w->openFile(q(path));
    EXPECT_EQ(w->view()->message(), q(UserTexts::StudioPicture::fileWrongSize(path, 1280, 720)));
    EXPECT_TRUE(w->view()->picture().isNull());
    EXPECT_TRUE(errors.empty());
    const auto sized = [](const Checklist::Item& i) { return i.kind == Checklist::Kind::PictureSizeWrong; };
    const std::vector<Checklist::Item> items = w->checklistPanel()->items();
    ASSERT_EQ(std::count_if(items.begin(), items.end(), sized), 1);
    EXPECT_EQ(std::find_if(items.begin(), items.end(), sized)->pictures, 0);
    // A picture of the right size takes the item away.
    w->openFile(q(shot("good", DemoScreens::menu())));
    const std::vector<Checklist::Item> after = w->checklistPanel()->items();
    EXPECT_EQ(std::count_if(after.begin(), after.end(), sized), 0);
}

TEST_F(CaptureProblemsTest, AScaledUpCaptureIsNamedWithItsSetting) {
    const cv::Mat soft = scaledUp(DemoScreens::result(), 1280, 720);
    auto w = open(soft);
    QLabel* health = w->scoresPanel()->healthLabel();
    EXPECT_TRUE(health->text().contains(QStringLiteral("1280 x 720 以下の映像を拡大した画面")));
    EXPECT_TRUE(health->text().contains(QStringLiteral("「解像度」を 1920x1080")));
    EXPECT_TRUE(health->styleSheet().contains(ScoresPanel::limitedColour().name()));
    saveShot(w->scoresPanel(), "capture-upscaled-scores");

    // A folder of such pictures: a checklist item and the report's line.
    const QString folder = folderOf("soft", {soft, scaledUp(DemoScreens::menu(), 1280, 720),
                                             scaledUp(DemoScreens::surrender(), 1280, 720)});
    w->openFolder(folder);
    const std::vector<Checklist::Item> items = checklistOf(*w);
    EXPECT_NE(std::find_if(items.begin(), items.end(),
                           [](const Checklist::Item& i) { return i.kind == Checklist::Kind::CaptureUpscaled; }),
              items.end());
    ReportView* report = w->reportView();
    QSignalSpy finished(report, &ReportView::finished);
    report->start();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 60000));
    EXPECT_EQ(report->report().sharpness, CaptureHealth::Sharpness::Upscaled);
    auto* line = report->findChild<QLabel*>(QStringLiteral("range"));
    EXPECT_TRUE(line->isVisibleTo(report));
    EXPECT_NE(line->text().toStdString().find(UserTexts::Report::folderUpscaled()), std::string::npos);
    // The advice of a fragile template names the capture, not a new cut.
    w->findChild<QTabWidget*>()->setCurrentWidget(report);
    auto* table = report->findChild<QTableWidget*>(QStringLiteral("table"));
    const auto& rows = report->report().rows;
    const auto fragile = std::find_if(rows.begin(), rows.end(), [](const RobustnessReport::Row& r) {
        return r.verdict == RobustnessReport::Verdict::Fragile;
    });
    ASSERT_NE(fragile, rows.end());
    table->setCurrentCell(int(fragile - rows.begin()), 0);
    const QString details = report->findChild<QLabel*>(QStringLiteral("details"))->text();
    EXPECT_TRUE(details.contains(QStringLiteral("切り直しても直りません"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("「解像度」を 1920x1080"))) << details.toStdString();
    EXPECT_FALSE(details.contains(QStringLiteral("切り出し直して"))) << details.toStdString();
    QCoreApplication::processEvents();
    saveShot(w.get(), "capture-upscaled-report");
}

TEST_F(CaptureProblemsTest, AnotherFolderClearsTheReportAndTheDialogsOpenInTheOpenFolder) {
    const QString first = folderOf("first", {DemoScreens::menu(), DemoScreens::result()});
    const QString second = folderOf("second", {DemoScreens::battleStart()});
    auto w = open(cv::Mat());
    EXPECT_EQ(w->dialogFolder(), q(tree.folders().screenshots()));
    w->openFolder(first);
    EXPECT_EQ(w->dialogFolder(), first);
    ReportView* report = w->reportView();
    auto* table = report->findChild<QTableWidget*>(QStringLiteral("table"));
    auto* status = report->findChild<QLabel*>(QStringLiteral("status"));
    QSignalSpy finished(report, &ReportView::finished);
    report->start();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000));
    ASSERT_GT(table->rowCount(), 0);

    w->openFolder(second);
    EXPECT_EQ(report->folder(), second);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(report->report().rows.empty());
    EXPECT_EQ(status->text(), QString::fromUtf8(UserTexts::Report::viewFolderChanged));
    EXPECT_EQ(w->dialogFolder(), second);

    // A report under way when the folder changes: its result is dropped.
    report->start();
    ASSERT_TRUE(report->running());
    w->openFolder(first);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }, 60000));
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(status->text(), QString::fromUtf8(UserTexts::Report::viewFolderChanged));

    // A picture opened on its own: the dialogs open beside it.
    const std::string alone = shot("alone", DemoScreens::menu());
    w->openFile(q(alone));
    EXPECT_EQ(w->dialogFolder(), QFileInfo(q(alone)).absolutePath());
}

}  // namespace
