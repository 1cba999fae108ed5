#include "calibration/CalibrationReadout.h"

#include <optional>

#include "logic/ImageRecognition.h"
#include "logic/PickDecision.h"
#include "logic/PickStrip.h"
#include "logic/Crop.h"
#include "logic/ScreenLayout.h"

namespace CalibrationReadout {

namespace {

using TemplateCatalogue::TemplateTest;

// Thrown through the pure step and pick reader where the tool's own test or
// action would end the step with an error.
struct StepStops {};

const Situation kSituations[] = {Situation::SENSYUTU, Situation::BATTLE,       Situation::MATCHING,
                                 Situation::FLAT,     Situation::BEFOREBATTLE, Situation::BEFORESENSYUTU};

TestRow scoreRow(const cv::Mat& frame, const ConfCoordinate& table, const TemplateTest& test, const std::string& region,
                 const cv::Mat& greyTemplate) {
    TestRow row;
    row.test = &test;
    row.region = region;
    row.judgement = TemplateScore::judge(frame, table, test, region, greyTemplate);
    const TemplateScore::Judgement& j = row.judgement;
    // The tool's test compares whatever score OpenCV gives; it answers "no"
    // for a missing template and fails on everything else it cannot score.
    row.passed = j.passes(test.accuracy);
    row.stopsStep = !j.scoreKnown && j.status != TemplateScore::Status::Missing;
    return row;
}

// Whether the tool's action fails on this frame before it writes anything:
// a capture of a region that is missing or cuts nothing, a party image of a
// missing region. The pick reading is judged by the caller.
bool actionFailsOnFrame(ScreenStep::Action a, const cv::Mat& frame, const ConfCoordinate& table) {
    switch (a) {
        case ScreenStep::Action::CaptureOpponent:
        case ScreenStep::Action::CaptureMine: {
            auto it = table.dicCoord.find(TemplateCatalogue::capture(a).region);
            return it == table.dicCoord.end() || Crop::cut(frame, it->second).empty();
        }
        case ScreenStep::Action::TakePartyImage:
            return table.dicCoord.find(ScreenLayout::partyRegion) == table.dicCoord.end();
        default: return false;
    }
}

}  // namespace

const TestRow* Readout::row(const TemplateTest& test, const std::string& region) const& {
    for (const TestRow& r : tests)
        if (r.test == &test && r.region == region) return &r;
    return nullptr;
}

namespace {

// The tool's answer from the rows: a test that cannot run ends the step.
bool passesOrStops(const Readout& r, const TemplateTest& t, const std::string& region) {
    const TestRow* row = r.row(t, region);
    if (!row || row->stopsStep) throw StepStops{};
    return row->passed;
}

// Where each pick number is read, whatever the probes say; the reading the
// tool takes from this frame, and its strip. True when the reading ends the
// tool's step with an error.
bool readPicks(Readout& r, const cv::Mat& frame, const ConfCoordinate& table) {
    auto passesOrNot = [&r](const TemplateTest& t, const std::string& region) {
        const TestRow* row = r.row(t, region);
        return row && row->passed;
    };
    for (int k = 0; k < ScreenLayout::pickCount; ++k) {
        const int slot = PickDecision::slotOfPick(k, passesOrNot);
        if (slot >= 0 && r.slotPick[slot] == 0) r.slotPick[slot] = k + 1;
    }
    bool picksStop = false;
    try {
        auto passes = [&r](const TemplateTest& t, const std::string& region) { return passesOrStops(r, t, region); };
        const std::optional<PickDecision::PickReading> reading = PickDecision::readFrame(
            [&r] { return r.probesLit; }, [&passes](int k) { return PickDecision::slotOfPick(k, passes); });
        if (reading) {
            r.picks = reading->list;
            r.pickCount = reading->count;
        }
    } catch (const StepStops&) {
        picksStop = true;
    }
    if (r.pickCount > 0) {
        auto it = table.dicCoord.find(ScreenLayout::partyRegion);
        const cv::Mat party = it == table.dicCoord.end() ? cv::Mat() : Crop::cut(frame, it->second);
        if (!party.empty()) r.strip = PickStrip::compose(party, r.picks, r.pickCount);
    }
    return picksStop;
}

// What one step of the screen state machine would do from `from`.
StateRow stepFrom(Situation from, const Readout& r, const cv::Mat& frame, const ConfCoordinate& table,
                  bool picksStop) {
    StateRow s;
    s.from = from;
    Situation now = from;
    auto test = [&r](ScreenStep::Test t) {
        const TemplateTest& c = TemplateCatalogue::screen(t);
        return passesOrStops(r, c, c.regions.front());
    };
    auto act = [&](ScreenStep::Action a) {
        s.actions.push_back(a);
        if ((a == ScreenStep::Action::ReadPicks && picksStop) || actionFailsOnFrame(a, frame, table))
            throw StepStops{};
    };
    try {
        ScreenStep::step(now, test, act);
    } catch (const StepStops&) {
        s.stopped = true;
    }
    s.to = now;
    return s;
}

}  // namespace

Readout read(const cv::Mat& frame, const ConfCoordinate& table, const WorkFolders& folders, TemplateReader& templates) {
    Readout r;
    for (const TemplateTest& t : TemplateCatalogue::all()) {
        const cv::Mat grey = templates.grey(TemplateCatalogue::path(t, folders));
        for (const std::string& region : t.regions) r.tests.push_back(scoreRow(frame, table, t, region, grey));
    }
    r.probesLit = ImageRecognition::probesLit(frame);
    r.health = CaptureHealth::measure(frame, table);
    const bool picksStop = readPicks(r, frame, table);
    for (Situation from : kSituations) r.states.push_back(stepFrom(from, r, frame, table, picksStop));
    return r;
}

}  // namespace CalibrationReadout
