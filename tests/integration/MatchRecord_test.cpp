// The match record over the real screen step and the demo screens: which
// result each way of ending a match leaves in the history, that the step's
// own outputs do not change with the record, the record on stream through
// the simulated OBS and after a restart.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "DemoScreens.h"
#include "LoopFixture.h"
#include "ScaledTimeouts.h"
#include "TestData.h"
#include "Wait.h"
#include "WorkTree.h"
#include "logic/ImageRecognition.h"
#include "logic/MatchHistory.h"
#include "logic/MatchWatcher.h"
#include "logic/RecognitionStep.h"
#include "logic/TemplateCatalogue.h"
#include "texts/ToolTexts.h"

namespace fs = std::filesystem;
using MatchRecord::Ending;
using MatchRecord::Result;

namespace {

enum class S { Menu, Selection, Picks, End, Start, Battle, ResultScreen, Surrender, Win, Loss };

cv::Mat screen(S s) {
    switch (s) {
        case S::Menu: return DemoScreens::menu();
        case S::Selection: return DemoScreens::selection({});
        case S::Picks: return DemoScreens::selection({2, 0});
        case S::End: return DemoScreens::selectionEnd();
        case S::Start: return DemoScreens::battleStart();
        case S::Battle: return DemoScreens::battle();
        case S::ResultScreen: return DemoScreens::result();
        case S::Surrender: return DemoScreens::surrender();
        case S::Win: return DemoScreens::win();
        case S::Loss: return DemoScreens::loss();
    }
    return {};
}

// The frames as a capture gives them, made once per screen kind.
const cv::Mat& frame(S s) {
    static std::map<S, cv::Mat> made;
    auto it = made.find(s);
    if (it == made.end()) it = made.emplace(s, DemoScreens::jpegRoundTrip(screen(s))).first;
    return it->second;
}

// A demo deployment tree, with or without the win and loss templates and
// their regions.
struct DemoTree {
    explicit DemoTree(bool optional = true) {
        auto regions = DemoScreens::regions();
        DemoScreens::writeTemplates(tree.root());
        if (!optional) {
            for (const auto& name : TemplateCatalogue::optionalRegions()) regions.erase(name);
            for (const auto& t : TemplateCatalogue::all())
                if (t.optional) fs::remove(TemplateCatalogue::path(t, tree.folders()));
        }
        tree.writeRegions(regions);
    }
    WorkTree tree;
};

// The clocks of a watcher, as the test sets them.
struct TestClock {
    MatchHistory::Clock::time_point wall = MatchHistory::Clock::now();
    MatchRecord::Steady::time_point steady = MatchRecord::Steady::now();
    void set(const char* local) { wall = *MatchHistory::parseTime(local); }
    // Both clocks go on by `d`.
    void advance(std::chrono::seconds d) {
        wall += d;
        steady += d;
    }
    void give(MatchWatcher& w) {
        w.now = [this] { return wall; };
        w.steadyNow = [this] { return steady; };
    }
};

// The step and the watcher as the loop wires them, without OBS; with a
// clock of the test's when given.
struct StepRun {
    explicit StepRun(const WorkFolders& folders, TestClock* clock = nullptr)
        : recog(folders), step(recog), watcher(recog, folders) {
        if (clock) clock->give(watcher);
        step.matchObserver = watcher.observer();
        step.reset();
        watcher.startRun(nullptr);
    }
    void play(const std::vector<S>& screens) {
        for (S s : screens) {
            step.run(frame(s));
            watcher.pass(PassFrame(frame(s)));
        }
    }
    ImageRecognition recog;
    RecognitionStep step;
    MatchWatcher watcher;
};

const std::vector<S> kToBattle = {S::Menu, S::Selection, S::Picks, S::End, S::Start, S::Battle};

std::vector<S> operator+(std::vector<S> a, const std::vector<S>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// One match each, ended in every way the record tells apart; the run goes on
// to the next selection screen (or stops) after it.
TEST(MatchRecordEndings, EachEndingLeavesItsRecord) {
    struct Case {
        const char* name;
        bool templates;
        std::vector<S> after;  // the screens after the battle
        Ending ending;
        Result result;
    };
    const Case cases[] = {
        {"result only, then the next selection", true, {S::ResultScreen, S::Menu, S::Selection}, Ending::Result, Result::Unknown},
        {"result, then the win screen", true, {S::ResultScreen, S::Battle, S::Win, S::Menu}, Ending::Result, Result::Win},
        {"result, then the loss screen", true, {S::ResultScreen, S::Loss, S::Loss}, Ending::Result, Result::Loss},
        {"the first of the two settles", true, {S::ResultScreen, S::Loss, S::Win}, Ending::Result, Result::Loss},
        {"surrender, then the loss screen", true, {S::Surrender, S::Loss, S::Selection}, Ending::Surrender, Result::Loss},
        {"surrender only", true, {S::Surrender, S::Menu, S::Selection}, Ending::Surrender, Result::Unknown},
        {"the next selection before any result", true, {S::ResultScreen, S::Selection, S::Picks, S::Win}, Ending::Result, Result::Unknown},
        {"a win screen without the templates", false, {S::ResultScreen, S::Win, S::Selection}, Ending::Result, Result::Unknown},
        {"the run stops before any result", true, {S::Surrender, S::Menu}, Ending::Surrender, Result::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoTree demo(c.templates);
        {
            StepRun run(demo.tree.folders());
            run.play(kToBattle + c.after);
            run.watcher.endRun();
        }
        const MatchHistory::File file(MatchHistory::folderOf(demo.tree.folders()));
        const MatchHistory::Contents got = file.read();
        ASSERT_EQ(got.matches.size(), 1u);
        const MatchHistory::Row& r = got.matches[0];
        EXPECT_EQ(r.ending, c.ending);
        EXPECT_EQ(r.result, c.result);
        ASSERT_TRUE(r.start.has_value());
        EXPECT_GE(r.seconds, 0);
        EXPECT_LE(r.seconds, 60);
        EXPECT_EQ(got.skippedLines, 0);
        // The pictures of the match: the captures and the strip of its selection.
        for (const char* suffix : {MatchHistory::opponentSuffix, MatchHistory::mineSuffix, MatchHistory::picksSuffix})
            EXPECT_TRUE(fs::exists(file.picturePath(r.id, suffix))) << suffix;
        std::ifstream a(file.picturePath(r.id, MatchHistory::opponentSuffix), std::ios::binary);
        std::ifstream b(demo.tree.path("outputImg/opoPokemon.jpg"), std::ios::binary);
        if (c.after.back() != S::Selection) {  // a later selection rewrites the captures
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
        }
    }
}

// Two matches in one run, a start mid-battle, and a battle start with no end.
TEST(MatchRecordEndings, MatchesOfOneRun) {
    DemoTree demo;
    {
        StepRun run(demo.tree.folders());
        // Started during a battle: the match has no start time.
        run.play({S::Battle, S::ResultScreen, S::Win});
        // A battle start, then the selection screen again without an end: no record.
        run.play({S::Selection, S::Picks, S::End, S::Start, S::Battle, S::Selection});
        run.play({S::Picks, S::End, S::Start, S::Battle, S::Surrender, S::Loss});
        run.watcher.endRun();
    }
    const auto got = MatchHistory::File(MatchHistory::folderOf(demo.tree.folders())).read();
    ASSERT_EQ(got.matches.size(), 2u);
    EXPECT_FALSE(got.matches[0].start.has_value());
    EXPECT_EQ(got.matches[0].seconds, -1);
    EXPECT_EQ(got.matches[0].result, Result::Win);
    EXPECT_TRUE(got.matches[1].start.has_value());
    EXPECT_EQ(got.matches[1].result, Result::Loss);
    EXPECT_NE(got.matches[0].id, got.matches[1].id);
}

// The step's own outputs, pass by pass over two demo matches: the same states,
// the same countdown arming and the same bytes of the captures and the strip
// with and without the win and loss templates.
TEST(MatchRecordEndings, StepOutputsAreTheSameWithAndWithoutTheTemplates) {
    auto trace = [](bool templates) {
        DemoTree demo(templates);
        StepRun run(demo.tree.folders());
        std::vector<std::string> out;
        for (const auto& s : DemoScreens::match()) {
            run.step.run(DemoScreens::jpegRoundTrip(s.picture));
            std::string line = s.name + ": " + std::to_string(static_cast<int>(run.step.state.situation)) +
                               (run.step.state.blCountDown ? " armed" : "");
            for (const char* f : {"opoPokemon.jpg", "myPokemon.jpg", "outputSensyutu.jpg"}) {
                std::ifstream in(demo.tree.path(std::string("outputImg/") + f), std::ios::binary);
                line += " " + std::to_string(std::hash<std::string>()(std::string(std::istreambuf_iterator<char>(in), {})));
            }
            out.push_back(line);
        }
        run.watcher.endRun();
        const auto rows = MatchHistory::File(MatchHistory::folderOf(demo.tree.folders())).read().matches;
        out.push_back("matches " + std::to_string(rows.size()));
        return std::make_pair(out, rows);
    };
    const auto with = trace(true), without = trace(false);
    ASSERT_EQ(with.first.size(), without.first.size());
    for (size_t i = 0; i + 1 < with.first.size(); ++i) EXPECT_EQ(with.first[i], without.first[i]);
    ASSERT_EQ(with.second.size(), 2u);
    EXPECT_EQ(with.second[0].result, Result::Win);
    EXPECT_EQ(with.second[1].result, Result::Loss);
    EXPECT_EQ(with.second[1].ending, Ending::Surrender);
    ASSERT_EQ(without.second.size(), 2u);
    EXPECT_EQ(without.second[0].result, Result::Unknown);
    EXPECT_EQ(without.second[1].result, Result::Unknown);
}

namespace {

std::string lastLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return last;
}

}  // namespace

// With the test's clock: a stream across midnight keeps one count; a restart
// keeps it; a Start after more than four hours without a match (OBS not
// streaming) begins a new stream, one of less does not.
TEST(MatchRecordStream, MidnightRestartAndTheGap) {
    DemoTree demo;
    TestClock clock;
    clock.set("2027-01-03 23:40:00");
    const MatchHistory::File file(MatchHistory::folderOf(demo.tree.folders()));
    {
        StepRun run(demo.tree.folders(), &clock);
        run.play(kToBattle);
        clock.set("2027-01-03 23:59:30");
        run.play({S::ResultScreen, S::Win});
        clock.set("2027-01-04 00:12:00");
        run.play(kToBattle + std::vector<S>{S::Surrender, S::Loss, S::Menu});
        EXPECT_EQ(run.watcher.tally().wins, 1);
        EXPECT_EQ(run.watcher.tally().losses, 1);
        run.watcher.endRun();
    }
    const auto rows = file.read().matches;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].day(), QDate(2027, 1, 3));  // the day of its end
    EXPECT_EQ(rows[1].day(), QDate(2027, 1, 4));
    struct Case {
        const char* name;
        const char* startAt;
        int wins, losses;
        bool newStream;
    };
    const Case cases[] = {
        {"three hours later: the same stream", "2027-01-04 03:12:00", 1, 1, false},
        {"four hours and a minute after the last match: a new one", "2027-01-04 04:13:00", 0, 0, true},
        {"and its next Start: still the new one", "2027-01-04 09:00:00", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t streams = file.read().streams.size();
        clock.set(c.startAt);
        StepRun run(demo.tree.folders(), &clock);
        EXPECT_EQ(run.watcher.tally().wins, c.wins);
        EXPECT_EQ(run.watcher.tally().losses, c.losses);
        EXPECT_EQ(file.read().streams.size(), streams + (c.newStream ? 1 : 0));
        if (c.newStream) EXPECT_EQ(lastLine(file.path()), std::string("stream,,") + c.startAt + ",,,,gap,");
        run.watcher.endRun();
    }
}

// What is known at the battle end is on disk at the battle end: an open row.
// A run that dies before the result leaves it open; the next run waits for
// the result as the first would have and settles the row in its place. The
// length comes from the steady clock, whatever the wall clock does.
TEST(MatchRecordStream, AMatchOpenAtACrashIsSettledAfterTheRestart) {
    DemoTree demo;
    TestClock clock;
    const MatchHistory::File file(MatchHistory::folderOf(demo.tree.folders()));
    {
        StepRun run(demo.tree.folders(), &clock);
        run.play(kToBattle);
        clock.advance(std::chrono::seconds(300));
        clock.wall -= std::chrono::hours(1);  // the wall clock set back during the battle
        run.play({S::ResultScreen});
        const auto c = file.read();
        ASSERT_EQ(c.matches.size(), 1u);
        EXPECT_TRUE(c.matches[0].open);
        EXPECT_EQ(c.matches[0].seconds, 300);
        for (const char* suffix : {MatchHistory::opponentSuffix, MatchHistory::picksSuffix})
            EXPECT_TRUE(fs::exists(file.picturePath(c.matches[0].id, suffix)));
        // No endRun: the process died here.
    }
    {
        StepRun run(demo.tree.folders(), &clock);
        run.play({S::ResultScreen, S::Win, S::Menu});
        EXPECT_EQ(run.watcher.tally().wins, 1);
        run.watcher.endRun();
    }
    const auto c = file.read();
    ASSERT_EQ(c.matches.size(), 1u);
    EXPECT_FALSE(c.matches[0].open);
    EXPECT_EQ(c.matches[0].result, Result::Win);
    EXPECT_EQ(c.matches[0].seconds, 300);
    EXPECT_EQ(c.skippedLines, 0);

    // Died again before the result; the restart's first screen is the next
    // selection: unknown, as the running tool would have settled it.
    {
        StepRun run(demo.tree.folders(), &clock);
        run.play(kToBattle + std::vector<S>{S::Surrender});
    }
    {
        StepRun run(demo.tree.folders(), &clock);
        run.play({S::Selection, S::Win});
        run.watcher.endRun();
    }
    const auto after = file.read();
    ASSERT_EQ(after.matches.size(), 2u);
    EXPECT_FALSE(after.matches[1].open);
    EXPECT_EQ(after.matches[1].result, Result::Unknown);
    EXPECT_EQ(after.matches[1].ending, Ending::Surrender);
}

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct RecordLoop : LoopFixture {
    void SetUp() override {
        LoopFixture::SetUp();
        giveWords();
    }
    void giveWords() {
        logic->matchWatcher().recordWords = [](const MatchHistory::Tally& t) {
            return UserTexts::dayRecord(t.wins, t.losses);
        };
        logic->matchWatcher().statusInterval = std::chrono::milliseconds(50);
    }
    void withRecordInput() {
        server.setInputs(
            {{source, "av_capture_input_v2"}, {"time", "text_ft2_source_v2"}, {"record", "text_ft2_source_v2"}});
    }
    // A new Logic on the same tree, as a restart of the tool makes it.
    void restart() {
        logic->disconnectOBS();
        logic = std::make_unique<Logic>(errors.sink(), tree.folders());
        useShortPauses(*logic);
        logic->timeouts = scaledTimeouts();
        giveWords();
    }
    // Plays the demo match (two matches) through the loop and gives the
    // captures and the strip after each screen.
    std::vector<std::string> playDemo() {
        std::vector<std::string> files;
        for (const auto& s : demoMatch()) {
            show(s.jpeg, s.units + 1);
            for (const char* f : {"opoPokemon.jpg", "myPokemon.jpg", "outputSensyutu.jpg"})
                files.push_back(s.name + " " + f + " " + fileBytes(out(f)));
        }
        return files;
    }
    bool recordReads(const std::string& text, size_t count) {
        return waitUntil(
            [&] {
                const auto t = server.texts("record");
                return t.size() == count && t.back() == text;
            },
            TestTime::ms(10000));
    }
    // The demo match, drawn and encoded once for all the tests here (under
    // ThreadSanitizer that takes seconds each time).
    struct Screen {
        std::string name;
        std::string jpeg;
        int units;
    };
    static const std::vector<Screen>& demoMatch() {
        static const std::vector<Screen> match = [] {
            std::vector<Screen> out;
            for (const auto& s : DemoScreens::match()) out.push_back({s.name, jpegBytes(s.picture), s.units});
            return out;
        }();
        return match;
    }
    MatchHistory::Contents history() const { return MatchHistory::File(MatchHistory::folderOf(tree.folders())).read(); }
};

}  // namespace

// Over the simulated OBS: the record goes to "record" when OBS has it, at the
// start of a run and at each settled match; a restart reads it back from the
// history, and a stream marker starts it from zero.
TEST_F(RecordLoop, RecordOnStreamAndAfterARestart) {
    withRecordInput();
    server.setScreenshotSource(source, jpegBytes(DemoScreens::menu()));
    start();
    ASSERT_TRUE(passes(1));
    playDemo();
    ASSERT_TRUE(recordReads("1勝1敗", 3u));
    EXPECT_EQ(server.texts("record")[0], "0勝0敗");  // the start of the run
    EXPECT_EQ(server.texts("record")[1], "1勝0敗");  // the first match, a win
    const auto rows = history().matches;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].result, Result::Win);
    EXPECT_EQ(rows[0].ending, Ending::Result);
    EXPECT_EQ(rows[1].result, Result::Loss);
    EXPECT_EQ(rows[1].ending, Ending::Surrender);

    restart();
    start();
    ASSERT_TRUE(recordReads("1勝1敗", 4u));

    // The studio's marker: the next start counts from zero.
    restart();
    MatchHistory::File(MatchHistory::folderOf(tree.folders())).appendStreamStart(MatchHistory::Clock::now());
    start();
    ASSERT_TRUE(recordReads("0勝0敗", 5u));
    EXPECT_EQ(history().matches.size(), 2u);
    EXPECT_TRUE(errors.messages().empty());
}

// Without a "record" input nothing is sent, nothing is reported, and the
// step's files are the same bytes, screen by screen, as with one.
TEST_F(RecordLoop, WithoutTheRecordInputNothingIsSentAndTheOutputsAreTheSame) {
    server.setScreenshotSource(source, jpegBytes(DemoScreens::menu()));
    start();
    ASSERT_TRUE(passes(1));
    const std::vector<std::string> without = playDemo();
    logic->disconnectOBS();
    EXPECT_TRUE(server.texts("record").empty());
    EXPECT_EQ(server.requestCount("SetInputSettings"), static_cast<int>(server.texts("time").size()));
    EXPECT_EQ(history().matches.size(), 2u);
    EXPECT_TRUE(errors.messages().empty());
    const size_t timeTexts = server.texts("time").size();
    EXPECT_GT(timeTexts, 0u);

    for (const char* f : {"opoPokemon.jpg", "myPokemon.jpg", "outputSensyutu.jpg"}) fs::remove(out(f));
    withRecordInput();
    restart();
    server.setScreenshotSource(source, jpegBytes(DemoScreens::menu()));
    start();
    ASSERT_TRUE(passes(1));
    const std::vector<std::string> with = playDemo();
    logic->disconnectOBS();
    ASSERT_EQ(with.size(), without.size());
    for (size_t i = 0; i < with.size(); ++i) EXPECT_TRUE(with[i] == without[i]) << with[i].substr(0, 40);
    EXPECT_EQ(server.texts("record").size(), 3u);
    EXPECT_GT(server.texts("time").size(), timeTexts);
}

// OBS's stream output over the simulated OBS: a stream that starts begins a
// new count at once; its matches count; a restart of the tool during the
// stream keeps the count; a stream that stops leaves it as it is.
TEST_F(RecordLoop, AStreamThatStartsBeginsANewCount) {
    withRecordInput();
    server.setScreenshotSource(source, jpegBytes(DemoScreens::menu()));
    start();
    ASSERT_TRUE(passes(1));
    playDemo();
    ASSERT_TRUE(recordReads("1勝1敗", 3u));

    server.setStreaming(true);
    ASSERT_TRUE(recordReads("0勝0敗", 4u));
    ASSERT_EQ(history().streams.size(), 1u);
    EXPECT_EQ(history().streams[0].cause, MatchHistory::StreamCause::Obs);
    playDemo();
    ASSERT_TRUE(recordReads("1勝1敗", 6u));

    restart();  // during the stream: the same stream
    start();
    ASSERT_TRUE(recordReads("1勝1敗", 7u));
    EXPECT_EQ(history().streams.size(), 1u);

    server.setStreaming(false);
    ASSERT_TRUE(server.waitForRequests("GetStreamStatus", server.requestCount("GetStreamStatus") + 3,
                                       TestTime::ms(10000)));
    EXPECT_EQ(server.texts("record").size(), 7u);  // nothing changes when it stops
    restart();
    start();
    ASSERT_TRUE(recordReads("1勝1敗", 8u));
    EXPECT_EQ(history().streams.size(), 1u);
    EXPECT_EQ(history().matches.size(), 4u);
    EXPECT_TRUE(errors.messages().empty());
}
