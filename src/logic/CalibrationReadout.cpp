#include "logic/CalibrationReadout.h"

#include <optional>

#include "logic/ImageRecognition.h"
#include "logic/PickDecision.h"
#include "logic/PickStrip.h"
#include "other/Crop.h"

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
    row.passed = j.scoreKnown && j.score >= test.accuracy;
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

Readout read(const cv::Mat& frame, const ConfCoordinate& table, const WorkFolders& folders, TemplateReader& templates) {
    Readout r;
    for (const TemplateTest& t : TemplateCatalogue::all()) {
        const cv::Mat grey = templates.grey(TemplateCatalogue::path(t, folders));
        for (const std::string& region : t.regions) r.tests.push_back(scoreRow(frame, table, t, region, grey));
    }
    r.probesLit = ImageRecognition::probesLit(frame);
    r.health = CaptureHealth::measure(frame, table);

    // The tool's answers, from the rows: a test that cannot run ends the step.
    auto passes = [&r](const TemplateTest& t, const std::string& region) {
        const TestRow* row = r.row(t, region);
        if (!row || row->stopsStep) throw StepStops{};
        return row->passed;
    };
    auto passesOrNot = [&r](const TemplateTest& t, const std::string& region) {
        const TestRow* row = r.row(t, region);
        return row && row->passed;
    };

    // Where each pick number is read, whatever the probes say.
    for (int k = 0; k < 4; ++k) {
        const int slot = PickDecision::slotOfPick(k, passesOrNot);
        if (slot >= 0 && r.slotPick[slot] == 0) r.slotPick[slot] = k + 1;
    }
    // The reading the tool takes from this frame.
    bool picksStop = false;
    try {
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

    for (Situation from : kSituations) {
        StateRow s;
        s.from = from;
        Situation now = from;
        auto test = [&passes](ScreenStep::Test t) {
            const TemplateTest& c = TemplateCatalogue::screen(t);
            return passes(c, c.regions.front());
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
        r.states.push_back(std::move(s));
    }
    return r;
}

}  // namespace CalibrationReadout
