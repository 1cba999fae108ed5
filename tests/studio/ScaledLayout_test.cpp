// The studio at the screen scalings Windows laptops ship with (100 %, 150 %,
// 200 %) on the screens most streamers have (1366 x 768 and 1920 x 1080), at
// the window's first size: the picture keeps most of the window's width in
// the free editor and in the guided mode, the window fits the screen, and
// nothing is cut (every control shown at least as large as it needs, every
// text whole, every table column whole or reached by scrolling sideways,
// every panel's content reached by scrolling where the screen is too small
// for it). Each scaling runs in a run of this program of its own (Qt reads
// the scaling as it starts); ZEKU_SCREENSHOT_DIR keeps a picture of each
// tab at each scaling and screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QTabWidget>

#include <cstdlib>

#include "LayoutChecks.h"
#include "ScaledRun.h"
#include "StudioFixture.h"
#include "studio/GuidePanel.h"
#include "studio/ThumbnailStrip.h"

namespace {

class ScaledStudioTest : public StudioWindowTest {};

TEST_F(ScaledStudioTest, ThePictureKeepsMostOfTheWindowAndNothingIsCut) {
    if (!ScaledRun::isChild()) GTEST_SKIP() << "run at each scaling by ScaledLayout.TheStudioAtEachScaling";
    const double factor = ScaledRun::factor();
    ASSERT_NEAR(qApp->devicePixelRatio(), factor, 0.01) << "Qt does not follow QT_SCALE_FACTOR here";
    // The offscreen platform's own default font is larger than a desktop's;
    // measured with the desktop's (Sans Serif 9 point, as under X).
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    shot("1-menu", DemoScreens::menu());
    shot("2-selection", DemoScreens::selection({2, 0}));
    shot("3-result", DemoScreens::result());
    const QString shots = QString::fromStdString(tree.path("shots"));
    const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR");
    const int percent = int(factor * 100 + 0.5);

    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        const QString name = QStringLiteral("%1x%2-%3").arg(screen.width()).arg(screen.height()).arg(percent);
        SCOPED_TRACE(name.toStdString());
        const QRect available = ScaledRun::available(screen, factor);
        auto w = std::make_unique<StudioWindow>(tree.folders());
        w->showError = [this](const QString& m) { errors.push_back(m); };
        w->checklistPanel()->setPause(50);
        w->fitTo(available);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
        w->openFolder(shots);
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
        ASSERT_TRUE(waitUntil([&] { return w->thumbnails()->loaded() == w->thumbnails()->count(); }));
        ASSERT_TRUE(waitUntil([&] { return !w->checklistPanel()->looking(); }, 60000));
        // The selection, whose scores have a strip.
        shown.clear();
        w->showInFolder(shots + QStringLiteral("/2-selection.jpg"));
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
        QCoreApplication::processEvents();
        // The window stays on the screen.
        EXPECT_LE(w->width() + StudioWindow::frameAllowance, available.width());
        EXPECT_LE(w->height() + StudioWindow::titleAllowance, available.height());

        auto* tabs = w->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            QCoreApplication::processEvents();
            SCOPED_TRACE(tabs->tabText(t).toStdString());
            // More than half of the width, and the picture's own height.
            EXPECT_GE(w->view()->width() * 100, w->width() * 55) << w->view()->width() << " of " << w->width();
            EXPECT_GE(w->view()->height() * 100, w->height() * 30) << w->view()->height() << " of " << w->height();
            LayoutChecks::expectNothingCut(w.get());
            if (dir) w->grab().save(QString::fromUtf8(dir) + QStringLiteral("/Studio-%1-tab%2.png").arg(name).arg(t));
        }
        // The guided mode gives the picture more.
        w->setGuided(true);
        QCoreApplication::processEvents();
        EXPECT_GE(w->view()->width() * 10, w->width() * 6) << w->view()->width() << " of " << w->width();
        LayoutChecks::expectNothingCut(w.get());
        if (dir) w->grab().save(QString::fromUtf8(dir) + QStringLiteral("/Studio-%1-guided.png").arg(name));
        w->setGuided(false);
        EXPECT_TRUE(errors.empty());
    }
}

TEST(ScaledLayout, TheStudioAtEachScaling) {
    if (ScaledRun::isChild()) GTEST_SKIP();
    for (const double factor : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(factor);
        const ScaledRun::Result r = ScaledRun::run(QStringLiteral("ScaledStudioTest.*"), factor);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("[  SKIPPED ]"), std::string::npos) << r.output;
    }
}

}  // namespace
