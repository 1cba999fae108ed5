#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

#include <QPushButton>
#include <QtTest/QtTest>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "DemoScreens.h"
#include "StudioFixture.h"
#include "Wait.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateCatalogue.h"
#include "studio/StudioWindow.h"
#include "studio/TemplatePanel.h"

// Calibrating the demo's ten templates by the studio's GUI, as the manual
// says: for each template a drag where the demo's own was cut, a choice
// from the list where the place leaves it open, a save, and a fit of its
// region the first time the region comes up.
namespace CalibrationFlow {

// One template's cut: its file, the screen of DemoScreens::match() it is cut
// from (the screen's name and which of the screens of that name), the
// rectangle in the frame, and whether the place alone chooses the template.
struct Cut {
    const char* file;
    const char* screen;
    int occurrence;
    cv::Rect rect;
    bool chosenByPlace;
};

// The ten cuts in the manual's order; pick number k + 1 is cut beside party
// slot `slotOfPick[k]`, on the selection screen with four picks.
inline std::vector<Cut> demoCuts(const std::array<int, ScreenLayout::pickCount>& slotOfPick) {
    const int pitch = ScreenLayout::slotPitch;
    const cv::Rect mark(DemoScreens::markLeft - 4, DemoScreens::partyTop + DemoScreens::markTopInTile - 4,
                        DemoScreens::markSize + 8, DemoScreens::markSize + 8);
    // The regions are the bundled ones, at the demo's values, until a cut
    // fits them: no place chooses a template.
    std::vector<Cut> cuts = {
        {"sensyutu.jpg", "selection", 0, {70, 46, 690, 68}, false},
        {"sensyutuowari.jpg", "selection", 0, {1410, 905, 460, 110}, false},
        {"sensyutu2.jpg", "selection", 1, {70, 46, 690, 68}, false},  // the second match's: the second form
        {"aitewomiru.jpg", "battle start", 0, {810, 390, 300, 300}, false},
        {"katimake.jpg", "result", 0, {450, 420, 1020, 100}, false},
        {"kousan.jpg", "surrender", 0, {340, 640, 1240, 100}, false},
    };
    const char* const numbers[] = {"banme1.jpg", "banme2.jpg", "banme3.jpg", "banme4.jpg"};
    for (int k = 0; k < ScreenLayout::pickCount; ++k)
        cuts.push_back({numbers[k], "selection, 4 picks", 0, mark + cv::Point(0, slotOfPick[size_t(k)] * pitch),
                        false});
    return cuts;
}

// The index in `match` of the screen that `cut` is cut from; -1 when none.
inline int screenOf(const std::vector<DemoScreens::MatchScreen>& match, const Cut& cut) {
    int seen = 0;
    for (int i = 0; i < int(match.size()); ++i)
        if (match[size_t(i)].name == cut.screen && seen++ == cut.occurrence) return i;
    return -1;
}

// The actions of the flow, by kind.
struct Counts {
    int drags = 0, chosen = 0, saves = 0, fits = 0;
    int actions() const { return drags + chosen + saves + fits; }
};

// Cuts `cut` on the picture the window shows, chooses, saves and fits as the
// manual says; `fitted` holds the regions fitted so far. Fails the test
// (fatally: check HasFatalFailure) where the window does not follow.
inline void cutChooseSaveFit(StudioWindow& w, const Cut& cut, std::set<std::string>& fitted, Counts& counts) {
    TemplatePanel* panel = w.templatePanel();
    const cv::Rect& r = cut.rect;
    dragOnPicture(w, QPointF(r.x + 0.5, r.y + 0.5), QPointF(r.x + r.width - 0.5, r.y + r.height - 0.5),
                  Qt::ShiftModifier);
    ++counts.drags;
    ASSERT_TRUE(w.cut().has_value()) << "view " << w.view()->width() << "x" << w.view()->height() << " from "
                                     << widgetPoint(w.view(), r.x, r.y).x() << ","
                                     << widgetPoint(w.view(), r.x, r.y).y() << " to "
                                     << widgetPoint(w.view(), r.x + r.width, r.y + r.height).x() << ","
                                     << widgetPoint(w.view(), r.x + r.width, r.y + r.height).y();
    if (cut.chosenByPlace) {
        ASSERT_NE(panel->chosenTest(), nullptr);
        EXPECT_EQ(panel->chosenTest()->file, cut.file);
    } else {
        EXPECT_EQ(panel->chosenTest(), nullptr);
        ASSERT_TRUE(panel->selectTemplate(cut.file));  // chosen from the list
        ++counts.chosen;
    }
    ASSERT_TRUE(waitUntil([&] { return panel->saveButton()->isEnabled(); }));
    const QPoint fitAt = panel->fitButton()->mapTo(panel, QPoint());
    QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
    ++counts.saves;
    // The line saying what was saved moves no button.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->fitButton()->mapTo(panel, QPoint()), fitAt);
    // Each region is fitted once, from its first template's cut (a later cut
    // of the same region, a pixel off by the hand, offers a fit too).
    const auto& test = *TemplateCatalogue::find(cut.file);
    if (fitted.insert(test.regions.front()).second) {
        ASSERT_TRUE(panel->fitButton()->isEnabled());
        QTest::mouseClick(panel->fitButton(), Qt::LeftButton);
        ++counts.fits;
    }
}

}  // namespace CalibrationFlow
