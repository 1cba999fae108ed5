/*
 * Reads one captured frame the way the recognition would and gathers the results in a Readout. It
 * first scores the catalogue's templates at their regions; the search for pick slots then looks up
 * those rows instead of scoring again. After that the tool's own MatchStep runs on the same frame,
 * once for the picks and once from each starting situation. Those runs share one PassTests and its
 * memo, and their effects are recorded here, not carried out.
 */
#include "calibration/CalibrationReadout.h"

#include <optional>

#include "logic/PassFrame.h"
#include "logic/PassTests.h"
#include "logic/PickDecision.h"
#include "logic/PickStrip.h"
#include "logic/Crop.h"
#include "logic/JudgementMemo.h"
#include "logic/ScreenLayout.h"

namespace CalibrationReadout {

namespace {

using TemplateCatalogue::TemplateTest;

// Each entry yields one row of Readout::states, in this order.
const Situation kSituations[] = {Situation::SENSYUTU, Situation::BATTLE,       Situation::MATCHING,
                                 Situation::FLAT,     Situation::BEFOREBATTLE, Situation::BEFORESENSYUTU};

TestRow scoreRow(const cv::Mat& frame, const ConfCoordinate& table, const TemplateTest& test, const std::string& region,
                 const cv::Mat& greyTemplate) {
    TestRow row;
    // The row keeps the test's address, not a copy, so the test must outlive the row.
    row.test = &test;
    row.region = region;
    row.judgement = TemplateScore::judge(frame, table, test, region, greyTemplate);
    const TemplateScore::Judgement& j = row.judgement;
    // The tool's test compares whatever score OpenCV gives; it answers "no"
    // for a missing template and fails on everything else it cannot score.
    row.passed = j.passes(test.accuracy);
    // A missing template only fails its test, so it gives passed and stopsStep both false; another
    // status without a known score sets stopsStep.
    row.stopsStep = !j.scoreKnown && j.status != TemplateScore::Status::Missing;
    return row;
}

// The step's actions among its effects, for the words the studio shows.
std::vector<ScreenStep::Action> actionsOf(const std::vector<MatchStep::Effect>& effects) {
    using MatchStep::EffectKind;
    using ScreenStep::Action;
    // Keeps the order of the effects; kinds without a matching action are dropped, so the result
    // can be shorter than the input.
    std::vector<Action> out;
    for (const MatchStep::Effect& e : effects) {
        switch (e.kind) {
            case EffectKind::DisarmCountdown: out.push_back(Action::DisarmCountdown); break;
            case EffectKind::Capture: out.push_back(e.capture->action); break;
            case EffectKind::TakePartyImage: out.push_back(Action::TakePartyImage); break;
            case EffectKind::ResetStrip: out.push_back(Action::ResetStrip); break;
            case EffectKind::ReadPicks: out.push_back(Action::ReadPicks); break;
            case EffectKind::SetStartTime: out.push_back(Action::SetStartTime); break;
            case EffectKind::ArmCountdown: out.push_back(Action::ArmCountdown); break;
            case EffectKind::PauseAfterBattle: out.push_back(Action::PauseAfterBattle); break;
            default: break;
        }
    }
    return out;
}

}  // namespace

// Compares tests by address, so an equal copy of a catalogue entry finds nothing. The result
// points into the tests vector and is null when no row matches.
const TestRow* Readout::row(const TemplateTest& test, const std::string& region) const& {
    for (const TestRow& r : tests)
        if (r.test == &test && r.region == region) return &r;
    return nullptr;
}

Readout read(const cv::Mat& frame, const ConfCoordinate& table, const WorkFolders& folders, TemplateReader& templates) {
    Readout r;
    for (const TemplateTest& t : TemplateCatalogue::all()) {
        // Loaded once per test and shared by all its regions.
        const cv::Mat grey = templates.grey(TemplateCatalogue::path(t, folders));
        for (const std::string& region : t.regions) r.tests.push_back(scoreRow(frame, table, t, region, grey));
    }
    const PassFrame pass(frame);
    r.probesLit = PassTests::probesLit(pass);
    r.health = CaptureHealth::measure(frame, table);

    // Where each pick number is read, whatever the probes say.
    auto passesOrNot = [&r](const TemplateTest& t, const std::string& region) {
        const TestRow* row = r.row(t, region);
        return row && row->passed;
    };
    for (int k = 0; k < ScreenLayout::pickCount; ++k) {
        const int slot = PickDecision::slotOfPick(k, passesOrNot);
        // Stored from 1, so that 0 means no pick. The first pick to claim a slot keeps it: k = 0
        // at slot 3 stores 1, and a later k = 4 at slot 3 changes nothing.
        if (slot >= 0 && r.slotPick[slot] == 0) r.slotPick[slot] = k + 1;
    }

    // The tool's own step and pick reader on this frame, with its own tests;
    // the judgements of one state serve the next.
    JudgementMemo memo;
    PassTests tests(pass, table, folders, templates, &memo);
    tests.tellMissing = false;
    const MatchStep::StepResult picks = MatchStep::readPicks(MatchStep::MatchState{}, tests);
    for (const MatchStep::Effect& e : picks.effects)
        if (e.kind == MatchStep::EffectKind::ReadPicks && !e.probesLit) {
            r.picks = e.picks;
            r.pickCount = e.count;
        }
    // The strip stays as it was initialised when there are no picks, no party region or an empty
    // crop.
    if (r.pickCount > 0) {
        auto it = table.dicCoord.find(ScreenLayout::partyRegion);
        const cv::Mat party = it == table.dicCoord.end() ? cv::Mat() : Crop::cut(frame, it->second);
        if (!party.empty()) r.strip = PickStrip::compose(party, r.picks, r.pickCount);
    }
    for (Situation from : kSituations) {
        // A fresh state per situation keeps one run's outcome from reaching the next.
        MatchStep::MatchState state;
        state.situation = from;
        // A step that reads picks has taken the party image on an earlier frame.
        auto party = table.dicCoord.find(ScreenLayout::partyRegion);
        if (party != table.dicCoord.end()) state.myPartyImg = pass.cut(party->second);
        const MatchStep::StepResult result = MatchStep::step(state, tests, std::chrono::system_clock::now());
        StateRow s;
        s.from = from;
        // Derived by applying the effects to the starting state, which itself stays unchanged.
        s.to = MatchStep::settled(state, result.effects).situation;
        s.effects = result.effects;
        s.actions = actionsOf(result.effects);
        s.stopped = static_cast<bool>(result.stopped);
        r.states.push_back(std::move(s));
    }
    return r;
}

}  // namespace CalibrationReadout
