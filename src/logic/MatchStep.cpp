#include "logic/MatchStep.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "logic/Crop.h"
#include "logic/PickDecision.h"
#include "program/Failure.h"

namespace MatchStep {

namespace {

using ScreenStep::Action;
using ScreenStep::Test;

// One step in the making: the state as the effects so far leave it, and the
// effects. Every effect is settled as it is added, so each block sees what
// the earlier blocks of the pass did.
struct Pass {
    MatchState state;
    FrameTests& tests;
    std::chrono::system_clock::time_point now;
    std::vector<Effect> effects;

    void add(Effect e) {
        settle(state, e);
        effects.push_back(std::move(e));
    }
    void add(EffectKind k) { add(Effect{k}); }
    void enter(Situation s) {
        Effect e{EffectKind::Enter};
        e.situation = s;
        add(std::move(e));
    }
    bool test(Test t) {
        const TemplateCatalogue::TemplateTest& c = TemplateCatalogue::screen(t);
        return tests.passes(c, c.regions.front());
    }

    void capture(Action a) {
        const TemplateCatalogue::Capture& c = TemplateCatalogue::capture(a);
        Effect e{EffectKind::Capture};
        e.capture = &c;
        e.pixels = tests.cut(c.region);
        if (e.pixels.empty())
            throw Failure(FailureKind::EmptyCrop,
                          "region \"" + c.region + "\" cuts nothing from the frame; " + c.file + " not written",
                          c.region);
        add(std::move(e));
    }

    // The pick reader: the near-white probes first and alone, then the picks
    // one by one up to the first missing; a reading that replaces the stored
    // list is stored, with its strip when the count changed.
    void readPicks() {
        const std::optional<PickDecision::PickReading> reading = PickDecision::readFrame(
            [this] { return tests.probesLit(); },
            [this](int k) {
                return PickDecision::slotOfPick(k, [this](const TemplateCatalogue::TemplateTest& t,
                                                          const std::string& region) { return tests.passes(t, region); });
            });
        Effect read{EffectKind::ReadPicks};
        read.probesLit = !reading;
        if (reading) {
            read.picks = reading->list;
            read.count = reading->count;
        }
        add(read);
        if (!reading) return;
        if (PickDecision::decidePicks(*reading, state.beforeBanmeCount, state.sensyutuPoke) !=
            PickDecision::PickAction::Store)
            return;
        Effect store{EffectKind::StorePicks};
        store.picks = reading->list;
        store.count = reading->count;
        // The strip is made only when the count it shows changes.
        store.writeStrip = reading->count != state.beforeBanmeCount;
        if (store.writeStrip) {
            if (reading->count < 0 || reading->count > ScreenLayout::pickCount)
                throw std::invalid_argument("pick count out of range: " + std::to_string(reading->count));
            if (state.myPartyImg.empty())
                throw Failure(FailureKind::EmptyCrop, "the party image is empty; no pick strip made",
                              ScreenLayout::partyRegion);
        }
        add(std::move(store));
    }

    // The five blocks in order; each looks at the state as it stands when
    // the block begins.
    void run() {
        // 1. Selection screen: both forms are tested every time.
        if (state.situation == Situation::MATCHING || state.situation == Situation::FLAT ||
            state.situation == Situation::BATTLE) {
            const bool first = test(Test::Sensyutu);
            const bool second = test(Test::Sensyutu2);
            if (first || second) {
                add(EffectKind::DisarmCountdown);
                capture(Action::CaptureOpponent);
                capture(Action::CaptureMine);
                Effect party{EffectKind::TakePartyImage};
                party.pixels = tests.cut(ScreenLayout::partyRegion);
                add(std::move(party));
                enter(Situation::SENSYUTU);
                add(EffectKind::ResetStrip);
                add(EffectKind::SelectionEntered);
            }
        }
        // 2. Back from waiting for the battle to reading picks, without a test.
        if (state.situation == Situation::BEFOREBATTLE) enter(Situation::SENSYUTU);
        // 3. Picks are read while the selection marker shows.
        if (state.situation == Situation::SENSYUTU) {
            if (test(Test::SensyutuOwari))
                readPicks();
            else
                enter(Situation::BEFOREBATTLE);
        }
        // 4. Battle start arms the countdown.
        if (state.situation == Situation::BEFOREBATTLE || state.situation == Situation::SENSYUTU ||
            state.situation == Situation::FLAT) {
            if (test(Test::Aitewomiru)) {
                Effect start{EffectKind::SetStartTime};
                start.when = now;
                add(start);
                start.kind = EffectKind::BattleStarted;
                add(std::move(start));
                add(EffectKind::ArmCountdown);
                enter(Situation::BATTLE);
            }
        }
        // 5. Battle end: result or surrender, both tested every time.
        if (state.situation == Situation::BATTLE || state.situation == Situation::FLAT) {
            const bool result = test(Test::Katimake);
            const bool surrender = test(Test::Kousan);
            if (result || surrender) {
                add(EffectKind::DisarmCountdown);
                enter(Situation::MATCHING);
                Effect ended{EffectKind::BattleEnded};
                ended.surrender = surrender && !result;
                add(std::move(ended));
                add(EffectKind::PauseAfterBattle);
            }
        }
        if (state.situation == Situation::MATCHING) add(EffectKind::PassAfterBattle);
    }
};

}  // namespace

StepResult step(const MatchState& state, FrameTests& tests, std::chrono::system_clock::time_point now) {
    Pass pass{state, tests, now, {}};
    pass.effects.reserve(18);  // the most one step gives: every block firing from FLAT
    StepResult result;
    try {
        pass.run();
    } catch (...) {
        result.stopped = std::current_exception();
    }
    result.effects = std::move(pass.effects);
    return result;
}

StepResult readPicks(const MatchState& state, FrameTests& tests) {
    Pass pass{state, tests, {}, {}};
    StepResult result;
    try {
        pass.readPicks();
    } catch (...) {
        result.stopped = std::current_exception();
    }
    result.effects = std::move(pass.effects);
    return result;
}

void settle(MatchState& state, const Effect& e) {
    switch (e.kind) {
        case EffectKind::DisarmCountdown: state.blCountDown = false; break;
        case EffectKind::ArmCountdown: state.blCountDown = true; break;
        case EffectKind::TakePartyImage: state.myPartyImg = e.pixels; break;
        case EffectKind::Enter: state.situation = e.situation; break;
        case EffectKind::StorePicks:
            state.sensyutuPoke = e.picks;
            state.beforeBanmeCount = e.count;
            break;
        case EffectKind::SetStartTime: state.startTime = e.when; break;
        default: break;
    }
}

MatchState settled(MatchState state, const std::vector<Effect>& effects) {
    for (const Effect& e : effects) settle(state, e);
    return state;
}

std::vector<std::string> firstRegions(Situation situation) {
    // The tests that the first block to run asks whatever their answers.
    std::vector<Test> first;
    switch (situation) {
        case Situation::MATCHING:
        case Situation::FLAT:
        case Situation::BATTLE: first = {Test::Sensyutu, Test::Sensyutu2}; break;
        case Situation::SENSYUTU:
        case Situation::BEFOREBATTLE: first = {Test::SensyutuOwari}; break;
        default: break;
    }
    std::vector<std::string> regions;
    for (Test t : first) {
        const std::string& r = TemplateCatalogue::screen(t).regions.front();
        if (std::find(regions.begin(), regions.end(), r) == regions.end()) regions.push_back(r);
    }
    return regions;
}

std::vector<cv::Rect> firstRects(Situation situation, const ConfCoordinate& table, cv::Size size) {
    std::vector<cv::Rect> rects;
    for (const std::string& name : firstRegions(situation)) {
        auto it = table.dicCoord.find(name);
        if (it == table.dicCoord.end()) continue;
        const cv::Rect r = Crop::rect(it->second, size.height, size.width);
        if (r.width > 0 && r.height > 0) rects.push_back(r);
    }
    return rects;
}

}  // namespace MatchStep
