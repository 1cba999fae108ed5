#pragma once

#include <array>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "calibration/CaptureHealth.h"
#include "logic/MatchStep.h"
#include "logic/ScreenLayout.h"
#include "logic/ScreenStep.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateReader.h"
#include "logic/TemplateScore.h"
#include "other/ConfCoordinate.h"
#include "other/Situation.h"
#include "files/WorkFolders.h"

// Everything the calibration studio reads off one frame, by the tool's own
// rules: the score of every template test, what one step of the screen state
// machine would do from each state, and the pick numbers with the pick list
// and strip they would give, and whether its colour range lets the
// thresholded tests fire. Nothing is written.
namespace CalibrationReadout {

// One template of the catalogue in one of its regions.
struct TestRow {
    const TemplateCatalogue::TemplateTest* test = nullptr;
    std::string region;
    TemplateScore::Judgement judgement;
    // The tool's answer: a score at or above the template's accuracy. A
    // template larger than the region on both sides still has a score (OpenCV
    // compares the two the other way round, and so does the tool's test).
    bool passed = false;
    // The tool's test cannot run here and ends the step with an error: the
    // region is not in the table or cuts nothing, or the template is larger
    // than the region along one side only.
    bool stopsStep = false;
};

// What the tool's step (MatchStep) does on this frame from state `from`,
// with the countdown disarmed and no picks stored: its effects, none of them
// carried out.
struct StateRow {
    Situation from = Situation::FLAT;
    Situation to = Situation::FLAT;
    std::vector<MatchStep::Effect> effects;
    std::vector<ScreenStep::Action> actions;  // the effects that are the step's actions, in order
    // A test or a cut the step asks for cannot run: the tool's step ends
    // there with an error; `to` and the effects are what it had reached.
    bool stopped = false;
};

struct Readout {
    std::vector<TestRow> tests;    // every catalogue template, every region it is tested in, catalogue order
    std::vector<StateRow> states;  // one per Situation value, in the order of the values
    bool probesLit = false;        // ImageRecognition::probesLit: a dialog covers the slots
    std::array<int, ScreenLayout::slotCount> slotPick{};  // pick number (1..4) read in each slot, 0 none
    ScreenLayout::PickList picks = ScreenLayout::noPicks();  // the pick list the tool would build
    int pickCount = 0;
    cv::Mat strip;  // PickStrip::compose preview (empty when nothing picked / no party)
    CaptureHealth::Health health;  // the frame's levels and colour range

    // The row of `test` in `region`, or nullptr. Points into this readout,
    // so asking a temporary for it does not compile.
    const TestRow* row(const TemplateCatalogue::TemplateTest& test, const std::string& region) const&;
    const TestRow* row(const TemplateCatalogue::TemplateTest&, const std::string&) const&& = delete;
};

// Reads `frame` (blue-green-red, as the tool receives it). `table` must hold
// the derived pick-number regions (as ImageRecognition builds it). The
// templates are read via `templates` from the template folders of `folders`.
// A missing template, region or empty crop shows in the rows' status; read
// never throws for them.
//
// slotPick shows where the tool reads each pick number (the first slot, top
// first, whose test passes), whatever the probes say; picks and pickCount are
// the reading the tool would take from this frame (none while the probes are
// lit), before it is compared with the picks it has stored.
Readout read(const cv::Mat& frame, const ConfCoordinate& table, const WorkFolders& folders, TemplateReader& templates);

}  // namespace CalibrationReadout
