// The guide in the window, on the demo's match: it takes the picture's room
// and gives it back, each confirm writes the step's template and region, and
// closing it or the window while it looks at the folder stops its thread.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include <cstdio>

#include "StudioFixture.h"
#include "Wait.h"
#include "calibration/CutFit.h"
#include "calibration/GuidedCalibration.h"
#include "studio/GuidePanel.h"
#include "studio/PictureSource.h"
#include "studio/TemplatePanel.h"

namespace G = GuidedCalibration;

namespace {

QDockWidget* dock(const StudioWindow& w, const char* name) { return w.findChild<QDockWidget*>(QString::fromUtf8(name)); }

}  // namespace

TEST_F(StudioWindowTest, TheGuideTakesThePicturesRoomAndEachConfirmWritesItsStep) {
    const auto match = DemoScreens::match();
    for (std::size_t i = 0; i < match.size(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%02zu", i);
        shot(name, match[i].picture);
    }
    auto w = open(cv::Mat());
    w->templatePanel()->confirm = [this](const QString&) {
        ++questions;  // the demo's templates are there: each is replaced
        return true;
    };
    w->openFolder(QString::fromStdString(tree.path("shots")));
    auto* folder = dynamic_cast<FolderSource*>(w->source());
    ASSERT_NE(folder, nullptr);

    w->guideAction()->trigger();
    GuidePanel* guide = w->guidePanel();
    ASSERT_TRUE(w->guided());
    for (const char* name : {"regions", "checklist", "panels"}) EXPECT_FALSE(dock(*w, name)->isVisible()) << name;
    EXPECT_TRUE(dock(*w, "guide")->isVisible());
    EXPECT_TRUE(dock(*w, "thumbnails")->isVisible());
    QCoreApplication::processEvents();
    EXPECT_GE(w->view()->width() * 10, w->width() * 6);
    EXPECT_EQ(guide->stepList()->verticalScrollBar()->maximum(), 0);

    // The first step: the selection, offered at once; nothing to confirm
    // before a drag.
    ASSERT_TRUE(waitUntil([&] { return !guide->waiting(); }, 30000));
    EXPECT_EQ(match[std::size_t(folder->index())].name, "selection");
    EXPECT_FALSE(guide->confirmButton()->isEnabled());
    const auto& layout = DemoScreens::Layout::demo();
    const cv::Rect r = layout.bannerCut;
    dragOnPicture(*w, QPointF(r.x + 0.5, r.y + 0.5), QPointF(r.x + r.width - 0.5, r.y + r.height - 0.5));
    ASSERT_TRUE(w->cut().has_value());
    const Coordinate cut = *w->cut();
    ASSERT_TRUE(guide->confirmButton()->isEnabled());
    QTest::keyClick(w.get(), Qt::Key_Return);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(guide->stepIndex(), 1);
    // The template and the region cut plus its margin, both on disk.
    const int m = CutFit::margin();
    EXPECT_EQ(onDisk().at("sensyutu"), (Coordinate{cut.top - m, cut.bottom + m, cut.left - m, cut.right + m}));
    EXPECT_FALSE(w->document().modified());
    EXPECT_EQ(guide->stepList()->item(0)->text().left(1), QStringLiteral("✓"));

    // Skipped, a step is marked and the next one comes.
    guide->skip();
    EXPECT_EQ(guide->stepIndex(), 2);
    EXPECT_EQ(guide->stepList()->item(1)->text().left(1), QStringLiteral("－"));
    guide->back();
    EXPECT_EQ(guide->stepIndex(), 1);

    // Off while it looks at the folder: the free editor's panels come back,
    // regions drawn again.
    w->guideAction()->trigger();
    EXPECT_FALSE(w->guided());
    for (const char* name : {"regions", "checklist", "panels"}) EXPECT_TRUE(dock(*w, name)->isVisible()) << name;
    EXPECT_FALSE(dock(*w, "guide")->isVisible());
    // On again and the window closed while it looks: its thread stops.
    w->guideAction()->trigger();
    EXPECT_TRUE(guide->waiting());
    w.reset();
    EXPECT_TRUE(errors.empty());
}
