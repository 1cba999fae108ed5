// The studio at its first size on the screens most streamers have (1366 x 768
// and 1920 x 1080): on the demo match's screenshots, with a finished report,
// the picture keeps most of the width; every column of every table is as
// wide as its header and cells ask, or the table scrolls sideways to it; a
// cell cut short carries its whole text as its tool tip; no checklist line
// is cut; and the window fits the screen. ZEKU_SCREENSHOT_DIR keeps a picture
// of each tab (run under xvfb-run with a screen of that size to see the
// window as a user does).
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>

#include "LayoutChecks.h"
#include "MatchPlayer.h"
#include "Programs.h"
#include "StudioFixture.h"
#include "TestTime.h"
#include "studio/ChecklistPanel.h"
#include "studio/PictureSource.h"
#include "studio/RegionPanel.h"
#include "studio/ReportView.h"
#include "studio/ScoresPanel.h"
#include "studio/TableFit.h"
#include "studio/TemplatePanel.h"
#include "studio/ThumbnailStrip.h"
#include "studio/PartyPreview.h"
#include "calibration/CaptureHealth.h"
#include "logic/ScreenLayout.h"
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <filesystem>

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

void expectWhole(QTableView* table, const char* what) {
    SCOPED_TRACE(what);
    LayoutChecks::expectColumnsWhole(table);
}

class DefaultSizeTest : public StudioWindowTest {};

TEST_F(DefaultSizeTest, ThePictureKeepsMostOfTheWidthAndEveryCellIsReadable) {
    const std::string shots = tree.path("demo-shots");
    QProcess simobs;
    simobs.start(q(programPath("simobs")), {QStringLiteral("--write-demo-shots"), q(shots)});
    ASSERT_TRUE(simobs.waitForFinished(TestTime::ms(60000)));
    ASSERT_EQ(simobs.exitCode(), 0);
    const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR");
    // The offscreen platform's own default font is larger than a desktop's;
    // measured with the desktop's (Sans Serif 9 point, as under X).
    const QFont before = QApplication::font();
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{before};

    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(screen.width());
        const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        // A taskbar of 40 pixels below.
        const QRect available(0, 0, screen.width(), screen.height() - 40);
        auto w = std::make_unique<StudioWindow>(tree.folders());
        w->showError = [this](const QString& m) { errors.push_back(m); };
        w->fitTo(available);
        EXPECT_LE(w->width() + StudioWindow::frameAllowance, available.width());
        EXPECT_LE(w->height() + StudioWindow::titleAllowance, available.height());
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // Shown, the window keeps that size: no panel's least height takes
        // it beyond the screen's bottom edge.
        EXPECT_LE(w->height() + StudioWindow::titleAllowance, available.height());
        QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
        w->openFolder(q(shots));
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
        ASSERT_TRUE(waitUntil([&] { return w->thumbnails()->loaded() == w->thumbnails()->count(); }));
        ASSERT_TRUE(waitUntil([&] { return !w->checklistPanel()->looking(); }, 60000));
        ReportView* report = w->reportView();
        QSignalSpy finished(report, &ReportView::finished);
        report->setFolder(q(shots));
        report->start();
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 120000));
        ASSERT_FALSE(report->report().rows.empty());
        // Away from the menu: the selection screen, whose readout has a strip.
        w->showInFolder(q(shots + "/05-selection-3-picks.jpg"));
        shown.clear();
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));

        auto* tabs = w->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            QCoreApplication::processEvents();
            SCOPED_TRACE(tabs->tabText(t).toStdString());
            for (QTableView* table : tabs->currentWidget()->findChildren<QTableView*>())
                if (table->isVisible()) expectWhole(table, table->objectName().toUtf8().constData());
            if (dir) w->grab().save(QString::fromUtf8(dir) + QStringLiteral("/Studio-%1-tab%2.png").arg(size).arg(t));
        }
        // The region names, and the checklist's lines (wrapped, never cut sideways).
        expectWhole(w->regionPanel()->table(), "regions");
        QListWidget* items = w->checklistPanel()->list();
        EXPECT_GT(items->count(), 0);
        EXPECT_EQ(items->horizontalScrollBar()->maximum(), 0);
        for (int i = 0; i < items->count(); ++i)
            EXPECT_LE(items->visualItemRect(items->item(i)).width(), items->viewport()->width()) << i;
        // The picture keeps most of the width.
        EXPECT_GE(w->view()->width() * 100, w->width() * 55) << w->view()->width() << " of " << w->width();
        EXPECT_TRUE(errors.empty());
    }
}

// The manual's pictures, at the first size on a 1366 x 768 screen (with
// ZEKU_SCREENSHOT_DIR): the recording under way, the recorded folder with
// its thumbnails, a cut, the party preview, and a folder of the wrong size.
// Each is checked for what it shows.
TEST_F(DefaultSizeTest, TheManualsPicturesAtTheFirstSize) {
    using namespace MatchPlay;
    MatchPlayer player;
    tree.writeConfig(player.server.portText(), "pw", kSource, "20");
    const QString dir = QString::fromUtf8(std::getenv("ZEKU_SCREENSHOT_DIR") ? std::getenv("ZEKU_SCREENSHOT_DIR") : "");
    auto snap = [&](QWidget& widget, const char* name) {
        if (!dir.isEmpty()) {
            EXPECT_TRUE(widget.grab().save(dir + QStringLiteral("/") + QString::fromUtf8(name)));
        }
    };
    const QFont before = QApplication::font();
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{before};

    auto w = std::make_unique<StudioWindow>(tree.folders());
    w->showError = [this](const QString& m) { errors.push_back(m); };
    w->recordLimits.minGap = kMinGap;
    w->checklistPanel()->setPause(50);
    w->fitTo(QRect(0, 0, 1366, 768 - 40));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));

    // Recording: the status line counts the pictures.
    w->startLive();
    auto* live = dynamic_cast<LiveSource*>(w->source());
    ASSERT_NE(live, nullptr);
    live->setInterval(kInterval);
    ASSERT_TRUE(waitUntil([&] { return !w->frame().empty(); }));
    w->recordAction()->trigger();
    player.play();
    ASSERT_TRUE(waitUntil([&] { return player.playedUnits(5); }, 30000));
    snap(*w, "studio-record.png");
    ASSERT_TRUE(waitUntil([&] { return player.over(2 * requestsPerUnit); }, 60000));
    w->recordAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<FolderSource*>(w->source()) != nullptr; }));
    auto* folder = dynamic_cast<FolderSource*>(w->source());
    ASSERT_TRUE(waitUntil([&] { return w->thumbnails()->loaded() == folder->count(); }));
    ASSERT_TRUE(waitUntil([&] { return !w->checklistPanel()->looking(); }, 60000));
    const QString recorded = folder->folder();

    // The selection with four picks, its scores, and the thumbnails.
    const auto match = DemoScreens::match();
    int fourPicks = 0;
    while (match[size_t(fourPicks)].name != "selection, 4 picks") ++fourPicks;
    {
        const uchar* was = w->frame().data;
        folder->showAt(fourPicks);
        ASSERT_TRUE(waitUntil([&] { return w->frame().data != was; }));
        QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(w->thumbnails()->isVisible());
    snap(*w, "studio.png");

    // A cut of the pick number beside the third slot (number 1).
    auto* tabs = w->findChild<QTabWidget*>();
    w->cutRectangle(Coordinate{DemoScreens::partyTop + DemoScreens::markTopInTile + 2 * ScreenLayout::slotPitch - 4,
                               DemoScreens::partyTop + DemoScreens::markTopInTile + 2 * ScreenLayout::slotPitch +
                                   DemoScreens::markSize + 4,
                               DemoScreens::markLeft - 4, DemoScreens::markLeft + DemoScreens::markSize + 4});
    ASSERT_TRUE(w->templatePanel()->selectTemplate("banme1.jpg"));
    tabs->setCurrentWidget(w->templatePanel());
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->templatePanel()->fitButton()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return w->templatePanel()->saveButton()->isEnabled(); }));
    snap(*w, "studio-cut.png");

    // The report over the recorded folder.
    ReportView* report = w->reportView();
    QSignalSpy finished(report, &ReportView::finished);
    report->setFolder(recorded);
    report->start();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 120000));
    tabs->setCurrentWidget(report);
    report->findChild<QTableWidget*>(QStringLiteral("table"))->selectRow(4);
    QCoreApplication::processEvents();
    expectWhole(report->findChild<QTableWidget*>(QStringLiteral("table")), "report");
    snap(*w, "studio-report.png");

    // The party preview.
    w->checklistPanel()->openPreview();
    QCoreApplication::processEvents();
    ASSERT_NE(w->checklistPanel()->preview(), nullptr);
    EXPECT_FALSE(w->checklistPanel()->preview()->picture().isNull());
    snap(*w->checklistPanel()->preview()->window(), "studio-party.png");
    w->checklistPanel()->preview()->window()->close();

    // A folder of 1280 x 720 pictures: one message where the picture was.
    const std::string small = tree.path("small");
    std::filesystem::create_directories(small);
    cv::Mat menu720;
    cv::resize(DemoScreens::menu(), menu720, cv::Size(1280, 720));
    for (int i = 0; i < 3; ++i) cv::imwrite(small + "/" + std::to_string(i) + ".jpg", menu720);
    w->openFolder(q(small));
    ASSERT_TRUE(waitUntil([&] { return w->frame().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return !w->checklistPanel()->looking(); }, 60000));
    tabs->setCurrentWidget(w->scoresPanel());
    QCoreApplication::processEvents();
    snap(*w, "studio-wrong-size.png");

    // A result screen in limited range: the health line names the cause,
    // the thresholded tests and the near-white probe.
    {
        QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
        w->openFile(q(shot("limited", CaptureHealth::toLimited(DemoScreens::result()))));
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
        QCoreApplication::processEvents();
    }
    QLabel* health = w->scoresPanel()->findChild<QLabel*>(QStringLiteral("health"));
    ASSERT_NE(health, nullptr);
    EXPECT_TRUE(health->text().contains(QStringLiteral("白検出"))) << health->text().toStdString();
    snap(*w, "studio-limited.png");
    EXPECT_TRUE(errors.empty());
}

}  // namespace
