/*
 * Runs single passes of the match state machine against a scripted frame and checks what comes
 * back: the questions put to the frame in order, the effects listed, and the exception that cut
 * the pass short. A step takes a state, a TableTests and a fixed time, and it hands back effects
 * instead of a new state, so the tests fold them with MatchStep::settled to learn where the match
 * stands. TableTests logs its questions in one shared list, which is why a case builds its own
 * before calling step. The last test ties the regions announced for a state to the first question
 * a real step asks there.
 */
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/MatchStep.h"
#include "program/Failure.h"

using MatchStep::Effect;
using MatchStep::EffectKind;
using MatchStep::MatchState;
using ScreenStep::Test;
using S = Situation;
using K = EffectKind;
using T = Test;

namespace {

// A frame's tests by a table: the screen tests found, the slot showing each
// pick number, whether the probes are lit, and what throws. Every question
// is written down in order.
struct TableTests : MatchStep::FrameTests {
    // Screen tests that pass on this frame. Pick numbers are not looked up here but in pickSlot.
    std::set<Test> found;
    // The key counts from 0 while a template's pickNumber counts from 1, so pick number 1 is found
    // under key 0.
    std::map<int, int> pickSlot;  // pick index -> slot
    bool lit = false;
    std::set<std::string> throwing;  // "test:<file>" or "cut:<region>"
    // Regions whose cut returns an empty picture without throwing, the second way a cut can fail.
    std::set<std::string> emptyCuts;
    // Entries have three forms: "file@region" for a template test, "probes", and "cut:region". The
    // tests compare positions in this list, so nothing else may be written to it.
    std::vector<std::string> asked;

    // Logs the question before it may throw, so after a stop the last entry of asked is the
    // question that failed. A pick number passes in one region at most: with pickSlot {0: 2}, pick
    // number 1 passes in pickRegion(2) and nowhere else, and a pick without an entry passes
    // nowhere.
    bool passes(const TemplateCatalogue::TemplateTest& t, const std::string& region) override {
        asked.push_back(t.file + "@" + region);
        if (throwing.count("test:" + t.file)) throw std::runtime_error("cannot score " + t.file);
        if (t.isPickNumber()) {
            auto it = pickSlot.find(t.pickNumber - 1);
            return it != pickSlot.end() && ScreenLayout::pickRegion(it->second) == region;
        }
        // The region plays no part for a screen test: once its screen is in found, it passes
        // wherever it is asked.
        return found.count(t.screen) > 0;
    }
    bool probesLit() override {
        asked.push_back("probes");
        return lit;
    }
    cv::Mat cut(const std::string& region) override {
        asked.push_back("cut:" + region);
        if (throwing.count("cut:" + region)) throw std::runtime_error("no region " + region);
        if (emptyCuts.count(region)) return cv::Mat();
        // Small but not empty, so the step takes it as a good cut; the 4 x 4 size lets a test
        // recognise these pixels in an effect.
        return cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    }
    // The screen tests among the questions, by their test.
    std::vector<Test> screenTests() const {
        // Turns the log back into screen tests by comparing each entry with the catalogue's file
        // and first region. Cuts and the probes hold no '@' and so match nothing.
        std::vector<Test> out;
        for (const std::string& q : asked)
            for (int t = 0; t <= static_cast<int>(Test::Kousan); ++t) {
                // The loop runs from 0 to Kousan, so a Test value placed after Kousan would go
                // unnoticed here until the bound is moved.
                const auto& c = TemplateCatalogue::screen(static_cast<Test>(t));
                // Only the first region counts, so a template tried in several regions shows up
                // once for each time its first region is asked.
                if (q == c.file + "@" + c.regions.front()) out.push_back(static_cast<Test>(t));
            }
        return out;
    }
};

// Enter is dropped by default because the transition table checks the state through settled;
// withEnter keeps it where its place among the other effects matters.
std::vector<K> kindsOf(const std::vector<Effect>& effects, bool withEnter = false) {
    std::vector<K> out;
    for (const Effect& e : effects)
        if (withEnter || e.kind != K::Enter) out.push_back(e.kind);
    return out;
}

// Joins lists in the order given, so a row can be put together from shared pieces:
// cat({kBattleEnd, kAfter}) gives the three battle-end kinds followed by PassAfterBattle.
std::vector<K> cat(std::initializer_list<std::vector<K>> parts) {
    std::vector<K> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Enter is missing here because kindsOf drops it; in the full list it stands between
// TakePartyImage and ResetStrip.
const std::vector<K> kSelection = {K::DisarmCountdown, K::Capture, K::Capture, K::TakePartyImage, K::ResetStrip,
                                   K::SelectionEntered};
const std::vector<K> kBattleStart = {K::SetStartTime, K::BattleStarted, K::ArmCountdown};
const std::vector<K> kBattleEnd = {K::DisarmCountdown, K::BattleEnded, K::PauseAfterBattle};
// In the table this closes the rows that end in MATCHING, whether the battle ended in this pass or
// earlier.
const std::vector<K> kAfter = {K::PassAfterBattle};

// The time is handed to step, so a fixed value lets the start time be compared for exact equality.
const auto kNow = std::chrono::system_clock::time_point(std::chrono::hours(500000));

// Everything but the situation and the countdown keeps its default, so a test sets further fields
// itself when a step depends on them.
MatchState at(Situation s, bool armed = false) {
    MatchState m;
    m.situation = s;
    m.blCountDown = armed;
    return m;
}

}  // namespace

// From each state and set of screens found: the tests asked, in order, the
// effects (Enter aside) and the state the effects leave.
TEST(MatchStep, TransitionTable) {
    // Both lists are compared whole and in order, so a question or effect too many fails a row
    // just as a missing one does.
    struct Case {
        const char* name;
        Situation start;
        std::set<T> found;
        Situation end;
        std::vector<T> asked;
        std::vector<K> effects;
    };
    // The questions of a pass that starts in MATCHING with no selection screen. The row using it
    // shows four other screens as found, which proves they are not even asked about.
    const std::vector<T> selTests = {T::Sensyutu, T::Sensyutu2};
    // One pass can cross several states. In "second form alone" it starts in MATCHING, finds
    // Sensyutu2 and enters SENSYUTU; in the same pass the SensyutuOwari marker is absent, so it
    // moves to BEFOREBATTLE and asks for the battle start. That is why four tests are listed.
    // Alternatives are asked in pairs even when the first one passes: Sensyutu with Sensyutu2,
    // Katimake with Kousan. Aitewomiru is not asked when the pass starts in BATTLE.
    const Case cases[] = {
        {"menu in FLAT", S::FLAT, {}, S::FLAT, {T::Sensyutu, T::Sensyutu2, T::Aitewomiru, T::Katimake, T::Kousan}, {}},
        {"selection from FLAT", S::FLAT, {T::Sensyutu, T::SensyutuOwari}, S::SENSYUTU,
         {T::Sensyutu, T::Sensyutu2, T::SensyutuOwari, T::Aitewomiru}, cat({kSelection, {K::ReadPicks}})},
        {"second form alone", S::MATCHING, {T::Sensyutu2}, S::BEFOREBATTLE,
         {T::Sensyutu, T::Sensyutu2, T::SensyutuOwari, T::Aitewomiru}, kSelection},
        {"selection in BATTLE", S::BATTLE, {T::Sensyutu, T::SensyutuOwari}, S::SENSYUTU,
         {T::Sensyutu, T::Sensyutu2, T::SensyutuOwari, T::Aitewomiru}, cat({kSelection, {K::ReadPicks}})},
        {"picks read", S::SENSYUTU, {T::SensyutuOwari}, S::SENSYUTU, {T::SensyutuOwari, T::Aitewomiru}, {K::ReadPicks}},
        {"selection ends", S::SENSYUTU, {}, S::BEFOREBATTLE, {T::SensyutuOwari, T::Aitewomiru}, {}},
        {"waiting for battle", S::BEFOREBATTLE, {}, S::BEFOREBATTLE, {T::SensyutuOwari, T::Aitewomiru}, {}},
        {"marker back in BEFOREBATTLE", S::BEFOREBATTLE, {T::SensyutuOwari}, S::SENSYUTU,
         {T::SensyutuOwari, T::Aitewomiru}, {K::ReadPicks}},
        {"selection templates not tested in SENSYUTU", S::SENSYUTU, {T::Sensyutu, T::Sensyutu2}, S::BEFOREBATTLE,
         {T::SensyutuOwari, T::Aitewomiru}, {}},
        {"battle start", S::BEFOREBATTLE, {T::Aitewomiru}, S::BATTLE,
         {T::SensyutuOwari, T::Aitewomiru, T::Katimake, T::Kousan}, kBattleStart},
        {"battle end not tested without battle start", S::SENSYUTU, {T::SensyutuOwari, T::Katimake}, S::SENSYUTU,
         {T::SensyutuOwari, T::Aitewomiru}, {K::ReadPicks}},
        {"start while battle-start shown", S::FLAT, {T::Aitewomiru}, S::BATTLE,
         {T::Sensyutu, T::Sensyutu2, T::Aitewomiru, T::Katimake, T::Kousan}, kBattleStart},
        {"battle start and end in one pass", S::BEFOREBATTLE, {T::Aitewomiru, T::Kousan}, S::MATCHING,
         {T::SensyutuOwari, T::Aitewomiru, T::Katimake, T::Kousan}, cat({kBattleStart, kBattleEnd, kAfter})},
        {"battle goes on", S::BATTLE, {T::Aitewomiru}, S::BATTLE, {T::Sensyutu, T::Sensyutu2, T::Katimake, T::Kousan}, {}},
        {"result", S::BATTLE, {T::Katimake}, S::MATCHING, {T::Sensyutu, T::Sensyutu2, T::Katimake, T::Kousan},
         cat({kBattleEnd, kAfter})},
        {"surrender", S::BATTLE, {T::Kousan}, S::MATCHING, {T::Sensyutu, T::Sensyutu2, T::Katimake, T::Kousan},
         cat({kBattleEnd, kAfter})},
        {"start during battle, end seen", S::FLAT, {T::Katimake}, S::MATCHING,
         {T::Sensyutu, T::Sensyutu2, T::Aitewomiru, T::Katimake, T::Kousan}, cat({kBattleEnd, kAfter})},
        {"MATCHING ignores battle screens", S::MATCHING, {T::Aitewomiru, T::Katimake, T::Kousan, T::SensyutuOwari},
         S::MATCHING, selTests, kAfter},
        {"BEFORESENSYUTU asks nothing", S::BEFORESENSYUTU, {T::Sensyutu, T::Aitewomiru}, S::BEFORESENSYUTU, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, since asked only grows and would carry over questions from the
        // row before.
        TableTests tests;
        tests.found = c.found;
        const MatchStep::StepResult r = MatchStep::step(at(c.start), tests, kNow);
        // stopped holds an exception pointer; null means the pass ran to its end.
        EXPECT_FALSE(r.stopped);
        // The step reports no end state of its own, so its effects are applied to an equal copy of
        // the starting state.
        EXPECT_EQ(MatchStep::settled(at(c.start), r.effects).situation, c.end);
        EXPECT_EQ(tests.screenTests(), c.asked);
        EXPECT_EQ(kindsOf(r.effects), c.effects);
    }
}

// What the effects carry: the captures in order with their pixels, the
// state entered before the strip is reset, the countdown and the start
// time, the surrender flag only without a result screen.
TEST(MatchStep, EffectsCarryWhatThePassNeeds) {
    TableTests sel;
    // Only the second form is found and the marker is absent, so the pass goes through SENSYUTU
    // into BEFOREBATTLE and gives two Enter effects.
    sel.found = {T::Sensyutu2};
    // Starts with the countdown armed, so that the DisarmCountdown effect has something to change.
    const MatchStep::StepResult r = MatchStep::step(at(S::BATTLE, true), sel, kNow);
    // ASSERT and not EXPECT, because the lines below index effects up to 7 and must not run on a
    // shorter list.
    ASSERT_EQ(kindsOf(r.effects, true),
              (std::vector<K>{K::DisarmCountdown, K::Capture, K::Capture, K::TakePartyImage, K::Enter, K::ResetStrip,
                              K::SelectionEntered, K::Enter}));
    EXPECT_EQ(r.effects[1].capture->file, "opoPokemon.jpg");
    EXPECT_EQ(r.effects[2].capture->file, "myPokemon.jpg");
    EXPECT_EQ(r.effects[1].pixels.size(), cv::Size(4, 4));
    // Index 4 lies before ResetStrip at 5, so SENSYUTU is already entered when the strip is reset.
    EXPECT_EQ(r.effects[4].situation, S::SENSYUTU);
    EXPECT_EQ(r.effects[7].situation, S::BEFOREBATTLE);
    // Entries 0 and 1 are the two selection tests, so the cuts begin at 2. Entry 4 is the third
    // cut, the one the party image is taken from.
    EXPECT_EQ(sel.asked[2], "cut:opoPokemon");
    EXPECT_EQ(sel.asked[4], "cut:mySensyutu");
    const MatchState after = MatchStep::settled(at(S::BATTLE, true), r.effects);
    EXPECT_FALSE(after.blCountDown);
    // The party image comes in through the effects as well; the state from at() is not given one.
    EXPECT_FALSE(after.myPartyImg.empty());

    // The third pair below is the telling one: with both Katimake and Kousan found, the result
    // screen wins and surrender stays false.
    struct End {
        std::set<T> found;
        bool surrender;
    };
    for (const End& e : {End{{T::Katimake}, false}, End{{T::Kousan}, true}, End{{T::Katimake, T::Kousan}, false}}) {
        TableTests tests;
        tests.found = e.found;
        // With the battle start also found, a single pass from FLAT goes through BATTLE to
        // MATCHING, so both the start time and the end can be checked on it.
        tests.found.insert(T::Aitewomiru);
        const MatchStep::StepResult end = MatchStep::step(at(S::FLAT), tests, kNow);
        const MatchState s = MatchStep::settled(at(S::FLAT), end.effects);
        EXPECT_EQ(s.startTime, kNow);
        // Armed by the battle start and disarmed by the battle end of the same pass; settled must
        // apply the effects in order to end at false.
        EXPECT_FALSE(s.blCountDown);
        EXPECT_EQ(s.situation, S::MATCHING);
        for (const Effect& x : end.effects) {
            if (x.kind == K::BattleEnded) EXPECT_EQ(x.surrender, e.surrender);
            if (x.kind == K::BattleStarted) EXPECT_EQ(x.when, kNow);
        }
    }
}

// A test or a cut that cannot run stops the step there: the effects before
// it stand, so the state is the one the step had reached, and nothing after
// it is asked.
TEST(MatchStep, AStopMidStepKeepsTheStateReachedSoFar) {
    // Unlike the transition table, the effects here include Enter, because the state reached
    // depends on which Enter came before the stop.
    struct Case {
        const char* name;
        Situation start;
        std::set<T> found;
        // An empty text in either column means that the row sets up no failure of that sort.
        std::string throwing, empty;
        std::vector<K> effects;  // Enter included
        Situation state;
        // Each row starts armed, so false shows that DisarmCountdown was listed before the failure
        // and still takes effect.
        bool armed;
        std::string lastAsked;
    };
    // The rows stop at ever different depths. In "surrender test after a result" Katimake passes,
    // but Kousan throws before any end effect is listed, so the battle goes on, still armed. In
    // "capture region cuts nothing" the countdown is already off while the state is still BATTLE,
    // as Enter would have come after the cuts. In "battle end after the battle start" the start
    // stands in full and only the end is left undecided.
    const Case cases[] = {
        {"marker test after the selection screen", S::FLAT, {T::Sensyutu}, "test:sensyutuowari.jpg", "",
         cat({{K::DisarmCountdown, K::Capture, K::Capture, K::TakePartyImage, K::Enter, K::ResetStrip,
               K::SelectionEntered}}),
         S::SENSYUTU, false, "sensyutuowari.jpg@sensyutuowari"},
        {"capture region cuts nothing", S::BATTLE, {T::Sensyutu}, "", "opoPokemon", {K::DisarmCountdown}, S::BATTLE,
         false, "cut:opoPokemon"},
        {"party region missing", S::MATCHING, {T::Sensyutu}, "cut:mySensyutu", "",
         {K::DisarmCountdown, K::Capture, K::Capture}, S::MATCHING, false, "cut:mySensyutu"},
        {"surrender test after a result", S::BATTLE, {T::Katimake}, "test:kousan.jpg", "", {}, S::BATTLE, true,
         "kousan.jpg@kousan"},
        {"battle end after the battle start", S::BEFOREBATTLE, {T::Aitewomiru}, "test:katimake.jpg", "",
         {K::Enter, K::Enter, K::SetStartTime, K::BattleStarted, K::ArmCountdown, K::Enter}, S::BATTLE, true,
         "katimake.jpg@syoubuni"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableTests tests;
        tests.found = c.found;
        if (!c.throwing.empty()) tests.throwing.insert(c.throwing);
        if (!c.empty.empty()) tests.emptyCuts.insert(c.empty);
        const MatchState start = at(c.start, true);
        // The exception does not escape from step: it comes back in stopped, together with the
        // effects gathered up to then.
        const MatchStep::StepResult r = MatchStep::step(start, tests, kNow);
        ASSERT_TRUE(r.stopped);
        EXPECT_EQ(kindsOf(r.effects, true), c.effects);
        const MatchState s = MatchStep::settled(start, r.effects);
        EXPECT_EQ(s.situation, c.state);
        EXPECT_EQ(s.blCountDown, c.armed);
        // Holds because a question is logged before it throws or returns an empty cut.
        EXPECT_EQ(tests.asked.back(), c.lastAsked);
    }
    // An empty capture stops with the tool's kind of failure, naming the region.
    TableTests tests;
    tests.found = {T::Sensyutu};
    // The second of the two captures, so the first one has already succeeded when the step stops.
    tests.emptyCuts = {"myPokemon"};
    const MatchStep::StepResult r = MatchStep::step(at(S::FLAT), tests, kNow);
    try {
        // Rethrowing is how the type behind the pointer is read. An exception that is not a
        // Failure passes the handler below and fails the test.
        std::rethrow_exception(r.stopped);
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::EmptyCrop);
        EXPECT_EQ(f.subject(), "myPokemon");
    }
}

// The pick reader inside the step: the probes first and alone, the picks up
// to the first one missing, and the rule of what is stored and written.
TEST(MatchStep, PickReadingStoresAndWritesByTheRecordedCount) {
    using PL = ScreenLayout::PickList;
    const PL none = ScreenLayout::noPicks();
    // stored, recorded and party are what earlier passes left behind; shown and lit describe this
    // frame; the remaining fields are expected results. In the lists -1 marks a place without a
    // pick.
    struct Case {
        const char* name;
        PL stored;
        int recorded;
        bool party;
        std::map<int, int> shown;  // pick index -> slot
        bool lit;
        // Slots are tried from 0 until the number is found, so a pick in slot s costs s + 1 tests,
        // and a missing pick costs all 6 and ends the reading. "first pick" finds number 1 in slot
        // 2 after 3 tests, then misses number 2 after 6, giving 9. Four picks end the reading
        // without a further search.
        int pickTests;  // pick-number tests asked
        PL read;
        int count;
        // A list is stored when it differs from the stored one, except that an empty reading after
        // 3 or 4 recorded picks is ignored. The strip is written only when the count changes too:
        // {1, 2} becoming {1, 5} is stored without writing. Writing needs the party image; without
        // it the step stops and stores nothing.
        bool store, write, stops;
    };
    const Case cases[] = {
        {"first selection, nothing shown", none, 0, true, {}, false, 6, none, 0, false, false, false},
        {"first pick", none, 0, true, {{0, 2}}, false, 3 + 6, {2, -1, -1, -1}, 1, true, true, false},
        {"numbers 1 and 3 but not 2", none, 0, true, {{0, 1}, {2, 4}}, false, 2 + 6, {1, -1, -1, -1}, 1, true, true,
         false},
        {"the same slot twice", {3, -1, -1, -1}, 1, true, {{0, 3}, {1, 3}}, false, 4 + 4 + 6, {3, 3, -1, -1}, 2, true,
         true, false},
        {"a pick moved, same count", {1, 2, -1, -1}, 2, true, {{0, 1}, {1, 5}}, false, 2 + 6 + 6, {1, 5, -1, -1}, 2,
         true, false, false},
        {"unchanged list", {1, 2, -1, -1}, 2, true, {{0, 1}, {1, 2}}, false, 2 + 3 + 6, {1, 2, -1, -1}, 2, false,
         false, false},
        {"numbers vanish after 3", {0, 1, 2, -1}, 3, true, {}, false, 6, none, 0, false, false, false},
        {"numbers vanish after 4", {0, 1, 2, 3}, 4, true, {}, false, 6, none, 0, false, false, false},
        {"numbers vanish after 2", {0, 1, -1, -1}, 2, true, {}, false, 6, none, 0, true, true, false},
        {"four picks", {0, 1, 2, -1}, 3, true, {{0, 0}, {1, 1}, {2, 2}, {3, 5}}, false, 1 + 2 + 3 + 6, {0, 1, 2, 5}, 4,
         true, true, false},
        {"a dialog covers the slots", {0, -1, -1, -1}, 1, true, {{0, 3}}, true, 0, none, 0, false, false, false},
        {"no party image, count changes", none, 0, false, {{0, 2}}, false, 3 + 6, {2, -1, -1, -1}, 1, false, false,
         true},
        {"no party image, count unchanged", {1, -1, -1, -1}, 1, false, {{0, 2}}, false, 3 + 6, {2, -1, -1, -1}, 1,
         true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableTests tests;
        // The picks are read only while this marker shows; without it the pass would move to
        // BEFOREBATTLE.
        tests.found = {T::SensyutuOwari};
        tests.pickSlot = c.shown;
        tests.lit = c.lit;
        MatchState start = at(S::SENSYUTU);
        start.sensyutuPoke = c.stored;
        start.beforeBanmeCount = c.recorded;
        // The pixels are left unset, as no check below looks at them; what matters is that the
        // picture is not empty.
        if (c.party) start.myPartyImg = cv::Mat(3, 3, CV_8UC3);
        const MatchStep::StepResult r = MatchStep::step(start, tests, kNow);
        EXPECT_EQ(static_cast<bool>(r.stopped), c.stops);
        int pickTests = 0;
        // rfind with position 0 can match only at the start, so this counts the entries beginning
        // with "banme".
        for (const std::string& q : tests.asked) pickTests += q.rfind("banme", 0) == 0;
        EXPECT_EQ(pickTests, c.pickTests);
        // Entry 0 is the marker's test. Lit probes end the reading here, which is why the dialog
        // row expects 0 pick tests.
        EXPECT_EQ(tests.asked[1], "probes");
        const Effect* read = nullptr;
        const Effect* store = nullptr;
        // The pointers lead into r.effects and stay valid because r is not changed for the rest of
        // the round.
        for (const Effect& e : r.effects) {
            if (e.kind == K::ReadPicks) read = &e;
            if (e.kind == K::StorePicks) store = &e;
        }
        // The reading is reported even when nothing is stored, when the probes are lit or when the
        // step stops; the lines below read through this pointer.
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->probesLit, c.lit);
        EXPECT_EQ(read->picks, c.read);
        EXPECT_EQ(read->count, c.count);
        ASSERT_EQ(store != nullptr, c.store);
        const MatchState s = MatchStep::settled(start, r.effects);
        if (store) {
            EXPECT_EQ(store->picks, c.read);
            EXPECT_EQ(store->count, c.count);
            EXPECT_EQ(store->writeStrip, c.write);
            EXPECT_EQ(s.sensyutuPoke, c.read);
            EXPECT_EQ(s.beforeBanmeCount, c.count);
        } else {
            // Without a StorePicks effect the older list and count must survive, also after a
            // stop.
            EXPECT_EQ(s.sensyutuPoke, c.stored);
            EXPECT_EQ(s.beforeBanmeCount, c.recorded);
        }
        // The step goes on to the battle start unless the strip stopped it.
        EXPECT_EQ(tests.asked.back() == "aitewomiru.jpg@aitewomiru", !c.stops);
    }
}

// The regions the step reads before any answer: the decoder makes them
// ready first.
TEST(MatchStep, FirstRegionsByState) {
    struct Case {
        Situation s;
        std::vector<std::string> regions;
    };
    // The same grouping as in the transition table: three states begin with the selection screens,
    // two with the marker, and BEFORESENSYUTU asks nothing.
    const Case cases[] = {
        {S::MATCHING, {"sensyutu"}},          {S::FLAT, {"sensyutu"}},
        {S::BATTLE, {"sensyutu"}},            {S::SENSYUTU, {"sensyutuowari"}},
        {S::BEFOREBATTLE, {"sensyutuowari"}}, {S::BEFORESENSYUTU, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchStep::firstRegions(c.s), c.regions) << situationName(c.s);
        // They are the regions the step's first questions read.
        TableTests tests;
        // Nothing is set as found and the result is dropped; the call is made only to fill the
        // log.
        MatchStep::step(at(c.s), tests, kNow);
        if (!c.regions.empty()) {
            // Takes the part after '@', so "file@sensyutu" is compared as "sensyutu".
            EXPECT_EQ(tests.asked.front().substr(tests.asked.front().find('@') + 1), c.regions.front());
        } else {
            EXPECT_TRUE(tests.asked.empty());
        }
    }
    ConfCoordinate table = ConfCoordinate::empty("regions");
    // The numbers are top, bottom, left, right: rows 10 to 60 and columns 100 to 300 become the
    // Rect with x 100, y 10, width 200 and height 50 expected below.
    table.addCoord("sensyutu", 10, 60, 100, 300);
    table.addCoord("sensyutuowari", 1000, 1200, 0, 50);  // below a 1080-row frame: cut to what lies inside
    const cv::Size frame(1920, 1080);
    EXPECT_EQ(MatchStep::firstRects(S::FLAT, table, frame), (std::vector<cv::Rect>{cv::Rect(100, 10, 200, 50)}));
    // Of rows 1000 to 1200 only those below 1080 exist, which leaves a height of 80.
    EXPECT_EQ(MatchStep::firstRects(S::SENSYUTU, table, frame), (std::vector<cv::Rect>{cv::Rect(0, 1000, 50, 80)}));
    // The region starts at row 1000, wholly outside a 40-row frame, so it is left out of the list
    // and not returned as an empty rectangle.
    EXPECT_TRUE(MatchStep::firstRects(S::SENSYUTU, table, cv::Size(40, 40)).empty());
    // A region missing from the table gives an empty list as well, with no exception.
    EXPECT_TRUE(MatchStep::firstRects(S::FLAT, ConfCoordinate::empty("none"), frame).empty());
}
