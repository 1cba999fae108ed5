/*
 * Drives the screen state machine with scripted recognition answers instead of pictures. Each run
 * hands a start state and two callbacks to the step function: one answers whether a template is
 * found, the other receives the actions. The table pins the end state, the questions and the
 * actions of single passes, a further test throws from an action, and the last one sweeps
 * combinations of answers for rules that hold whatever is found.
 */
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "logic/ScreenStep.h"

using ScreenStep::Action;
using ScreenStep::Test;
using S = Situation;
using A = Action;
using T = Test;

namespace {
// The step changes the state in place, so `end` starts as the start state and holds the result
// afterwards. Questions and actions are kept in call order, in separate lists.
struct StepRun {
    Situation end;
    std::vector<Test> asked;
    std::vector<Action> done;
};

// `found` holds the tests that answer yes; a test missing from it answers no.
StepRun run(Situation start, std::set<Test> found) {
    StepRun r{start, {}, {}};
    ScreenStep::step(
        r.end,
        [&](Test t) {
            // Recorded before the answer is known, so tests that find nothing are listed too.
            r.asked.push_back(t);
            return found.count(t) > 0;
        },
        [&](Action a) { r.done.push_back(a); });
    return r;
}

// Order counts here, because the lists are compared element by element.
const std::vector<A> kSelection = {A::DisarmCountdown, A::CaptureOpponent, A::CaptureMine, A::TakePartyImage,
                                   A::ResetStrip};
const std::vector<A> kBattleStart = {A::SetStartTime, A::ArmCountdown};
const std::vector<A> kBattleEnd = {A::DisarmCountdown, A::PauseAfterBattle};

// Joins action lists for passes that cross several stages: battle start followed by battle end
// gives two actions and then two more, four in all.
std::vector<A> cat(std::initializer_list<std::vector<A>> parts) {
    std::vector<A> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
}  // namespace

TEST(ScreenStep, TransitionTable) {
    struct Case {
        const char* name;
        Situation start;
        // May name tests that the start state never asks; such rows show that the state, not the
        // screen, decides what is tested.
        std::set<T> found;
        Situation end;
        std::vector<T> asked;
        std::vector<A> done;
    };
    // Both forms are asked even when the first is found, as the rows starting with a selection
    // show.
    const std::vector<T> selTests = {T::Sensyutu, T::Sensyutu2};
    const Case cases[] = {
        {"menu in FLAT", S::FLAT, {}, S::FLAT, {T::Sensyutu, T::Sensyutu2, T::Aitewomiru, T::Katimake, T::Kousan}, {}},
        {"selection from FLAT", S::FLAT, {T::Sensyutu, T::SensyutuOwari}, S::SENSYUTU,
         {T::Sensyutu, T::Sensyutu2, T::SensyutuOwari, T::Aitewomiru}, cat({kSelection, {A::ReadPicks}})},
        {"second form alone", S::MATCHING, {T::Sensyutu2}, S::BEFOREBATTLE,
         {T::Sensyutu, T::Sensyutu2, T::SensyutuOwari, T::Aitewomiru}, kSelection},
        {"selection in BATTLE", S::BATTLE, {T::Sensyutu, T::SensyutuOwari}, S::SENSYUTU,
         {T::Sensyutu, T::Sensyutu2, T::SensyutuOwari, T::Aitewomiru}, cat({kSelection, {A::ReadPicks}})},
        {"picks read", S::SENSYUTU, {T::SensyutuOwari}, S::SENSYUTU, {T::SensyutuOwari, T::Aitewomiru}, {A::ReadPicks}},
        {"selection ends", S::SENSYUTU, {}, S::BEFOREBATTLE, {T::SensyutuOwari, T::Aitewomiru}, {}},
        {"waiting for battle", S::BEFOREBATTLE, {}, S::BEFOREBATTLE, {T::SensyutuOwari, T::Aitewomiru}, {}},
        {"marker back in BEFOREBATTLE", S::BEFOREBATTLE, {T::SensyutuOwari}, S::SENSYUTU,
         {T::SensyutuOwari, T::Aitewomiru}, {A::ReadPicks}},
        {"selection templates not tested in SENSYUTU", S::SENSYUTU, {T::Sensyutu, T::Sensyutu2}, S::BEFOREBATTLE,
         {T::SensyutuOwari, T::Aitewomiru}, {}},
        {"battle start", S::BEFOREBATTLE, {T::Aitewomiru}, S::BATTLE,
         {T::SensyutuOwari, T::Aitewomiru, T::Katimake, T::Kousan}, kBattleStart},
        {"battle end not tested without battle start", S::SENSYUTU, {T::SensyutuOwari, T::Katimake}, S::SENSYUTU,
         {T::SensyutuOwari, T::Aitewomiru}, {A::ReadPicks}},
        {"start while battle-start shown", S::FLAT, {T::Aitewomiru}, S::BATTLE,
         {T::Sensyutu, T::Sensyutu2, T::Aitewomiru, T::Katimake, T::Kousan}, kBattleStart},
        {"battle start and end in one pass", S::BEFOREBATTLE, {T::Aitewomiru, T::Kousan}, S::MATCHING,
         {T::SensyutuOwari, T::Aitewomiru, T::Katimake, T::Kousan}, cat({kBattleStart, kBattleEnd})},
        {"battle goes on", S::BATTLE, {T::Aitewomiru}, S::BATTLE, {T::Sensyutu, T::Sensyutu2, T::Katimake, T::Kousan}, {}},
        {"result", S::BATTLE, {T::Katimake}, S::MATCHING, {T::Sensyutu, T::Sensyutu2, T::Katimake, T::Kousan}, kBattleEnd},
        {"surrender", S::BATTLE, {T::Kousan}, S::MATCHING, {T::Sensyutu, T::Sensyutu2, T::Katimake, T::Kousan}, kBattleEnd},
        {"start during battle, end seen", S::FLAT, {T::Katimake}, S::MATCHING,
         {T::Sensyutu, T::Sensyutu2, T::Aitewomiru, T::Katimake, T::Kousan}, kBattleEnd},
        {"MATCHING ignores battle screens", S::MATCHING, {T::Aitewomiru, T::Katimake, T::Kousan, T::SensyutuOwari},
         S::MATCHING, selTests, {}},
    };
    for (const auto& c : cases) {
        StepRun r = run(c.start, c.found);
        EXPECT_EQ(r.end, c.end) << c.name;
        EXPECT_EQ(r.asked, c.asked) << c.name;
        EXPECT_EQ(r.done, c.done) << c.name;
    }
}

TEST(ScreenStep, FailureKeepsTheStateReachedSoFar) {
    // The selection moves the state on before its last action, ResetStrip, throws. The exception
    // passes through the step, and the caller's variable keeps SENSYUTU instead of falling back to
    // FLAT.
    Situation s = Situation::FLAT;
    EXPECT_THROW(ScreenStep::step(
                     s, [](T t) { return t == T::Sensyutu; },
                     [](A a) {
                         if (a == A::ResetStrip) throw std::runtime_error("strip");
                     }),
                 std::runtime_error);
    EXPECT_EQ(s, Situation::SENSYUTU);
}

TEST(ScreenStep, NeverEndsInBeforeSensyutuAndFlatOnlyFromFlat) {
    const Situation starts[] = {S::SENSYUTU, S::BATTLE, S::MATCHING, S::FLAT, S::BEFOREBATTLE};
    const T all[] = {T::Sensyutu, T::Sensyutu2, T::SensyutuOwari, T::Aitewomiru, T::Katimake, T::Kousan};
    for (Situation start : starts) {
        // Six tests give 2^6 = 64 sets of answers. Bit i stands for all[i], so mask 5 (binary 101)
        // finds Sensyutu and SensyutuOwari.
        for (unsigned mask = 0; mask < 64; ++mask) {
            std::set<T> found;
            for (int i = 0; i < 6; ++i)
                if (mask & (1u << i)) found.insert(all[i]);
            StepRun r = run(start, found);
            EXPECT_NE(r.end, S::BEFORESENSYUTU);
            // Checked in one direction only: a run from FLAT may also leave it.
            if (r.end == S::FLAT) {
                EXPECT_EQ(start, S::FLAT);
            }
        }
    }
}
