// The tool's window at the screen scalings Windows laptops ship with (100 %,
// 150 %, 200 %) on 1366 x 768 and 1920 x 1080: the window lies on the
// screen's free area, and every control and text in it shows whole. Each
// scaling runs in a run of this program of its own (Qt reads the scaling as
// it starts); ZEKU_SCREENSHOT_DIR keeps a picture of each.
#include <QApplication>
#include <QLayout>

#include <cstdlib>

#include <gtest/gtest.h>

#include "LayoutChecks.h"
#include "ScaledRun.h"
#include "WorkTree.h"
#include "gui/ObsSetupDialog.h"
#include "gui/ZekuToolGui.h"

namespace {

TEST(ScaledToolWindow, LiesOnTheScreenWithEveryControlWhole) {
    if (!ScaledRun::isChild()) GTEST_SKIP() << "run at each scaling by ScaledLayout.TheToolAtEachScaling";
    const double factor = ScaledRun::factor();
    ASSERT_NEAR(qApp->devicePixelRatio(), factor, 0.01) << "Qt does not follow QT_SCALE_FACTOR here";
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    WorkTree tree;
    tree.writeConfig("4455", "pw", "映像キャプチャデバイス", "20");
    tree.writeFile("work/json/coordinate.json", R"({"banme1": {"top": 200, "bottom": 240, "left": 1100, "right": 1160}})");
    const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR");
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        const QString name = QStringLiteral("%1x%2-%3").arg(screen.width()).arg(screen.height()).arg(int(factor * 100 + 0.5));
        SCOPED_TRACE(name.toStdString());
        const QRect available = ScaledRun::available(screen, factor);
        ZekuToolGui w(tree.folders());
        // As made on that screen (the test platform's own screen is another).
        w.setGeometry(300, 50, 400, 200);
        w.keepOn(available);
        QCoreApplication::processEvents();
        // Where the screen has room, the window keeps its own place.
        const QSize least = w.size().expandedTo(w.minimumSizeHint());
        if (available.contains(QRect(QPoint(300, 50), least + QSize(ZekuToolGui::frameAllowance, ZekuToolGui::titleAllowance))))
            EXPECT_EQ(w.geometry().topLeft(), QPoint(300, 50));
        const QRect outer = w.geometry().adjusted(0, 0, ZekuToolGui::frameAllowance, ZekuToolGui::titleAllowance);
        EXPECT_TRUE(available.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                               << outer.height() << " on " << available.width() << "x" << available.height();
        EXPECT_GE(w.width(), w.minimumSizeHint().width());
        EXPECT_GE(w.height(), w.minimumSizeHint().height());
        LayoutChecks::expectNothingCut(&w);
        if (dir) w.grab().save(QString::fromUtf8(dir) + QStringLiteral("/Tool-%1.png").arg(name));
    }
}

// The OBS set-up opened from the window on the same screens: it lies on the
// free area with its buttons in reach (the parts scroll), nothing cut.
TEST(ScaledToolWindow, TheObsSetUpLiesOnTheScreenWithItsButtons) {
    if (!ScaledRun::isChild()) GTEST_SKIP() << "run at each scaling by ScaledLayout.TheToolAtEachScaling";
    const double factor = ScaledRun::factor();
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    WorkTree tree;
    tree.writeConfig("1", "", "映像キャプチャデバイス", "20");
    const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR");
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        const QString name = QStringLiteral("%1x%2-%3").arg(screen.width()).arg(screen.height()).arg(int(factor * 100 + 0.5));
        SCOPED_TRACE(name.toStdString());
        const QRect available = ScaledRun::available(screen, factor);
        // No OBS here: the long lines of the first part are what it shows.
        ObsSetupDialog d(tree.folders(), {"1", "", ""}, nullptr, nullptr, {tree.path("nothing-here")});
        d.setGeometry(200, 30, 720, 900);
        d.fitTo(available);
        d.layout()->activate();
        QCoreApplication::processEvents();
        const QRect outer = d.geometry().adjusted(0, 0, ObsSetupDialog::frameAllowance, ObsSetupDialog::titleAllowance);
        EXPECT_TRUE(available.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                               << outer.height() << " on " << available.width() << "x" << available.height();
        const QRect button(d.applyButton()->mapTo(&d, QPoint(0, 0)), d.applyButton()->size());
        EXPECT_TRUE(d.rect().contains(button)) << "「この内容で設定する」 beyond the dialog's edge";
        LayoutChecks::expectNothingCut(&d);
        if (dir) d.grab().save(QString::fromUtf8(dir) + QStringLiteral("/ObsSetup-%1.png").arg(name));
    }
}

TEST(ScaledLayout, TheToolAtEachScaling) {
    if (ScaledRun::isChild()) GTEST_SKIP();
    for (const double factor : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(factor);
        const ScaledRun::Result r = ScaledRun::run(QStringLiteral("ScaledToolWindow.*"), factor);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("[  SKIPPED ]"), std::string::npos) << r.output;
    }
}

}  // namespace
