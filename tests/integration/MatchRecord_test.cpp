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

// The step and the watcher as the loop wires them, without OBS.
struct StepRun {
    explicit StepRun(const WorkFolders& folders) : recog(folders), step(recog), watcher(recog, folders) {
        step.matchObserver = watcher.observer();
        step.reset();
        watcher.startRun(nullptr);
    }
    void play(const std::vector<S>& screens) {
        for (S s : screens) step.run(frame(s));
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
            std::string line = s.name + ": " + std::to_string(static_cast<int>(run.step.situation)) +
                               (run.step.blCountDown ? " armed" : "");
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
        for (const auto& s : DemoScreens::match()) {
            show(s.picture, s.units + 1);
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
