// Replay: screenshots run through the screen step, with a report of every
// test's score and the outputs written into a folder of their own.

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "Calibration.h"
#include "CalibrationTree.h"
#include "DemoScreens.h"
#include "Replay.h"

namespace fs = std::filesystem;

namespace {

TEST_F(CalibrationTest, ReplayFollowsAMatchAndWritesIntoTheOutputFolder) {
    const std::vector<std::pair<std::string, cv::Mat>> screens = {
        {"00-menu", DemoScreens::menu()},
        {"01-selection", DemoScreens::selection({})},
        {"02-pick1", DemoScreens::selection({2})},
        {"03-pick2", DemoScreens::selection({2, 0})},
        {"04-pick4", DemoScreens::selection({2, 0, 5, 3})},
        {"05-end", DemoScreens::selectionEnd()},
        {"06-start", DemoScreens::battleStart()},
        {"07-battle", DemoScreens::battle()},
        {"08-result", DemoScreens::result()},
        {"09-menu", DemoScreens::menu()},
    };
    for (const auto& [name, m] : screens) shot(name, m);
    const std::string outDir = tree.path("replay-out/nested");
    const std::string cwd = fs::current_path().string();

    Replay replay(tree.work(), outDir);
    const auto frames = Replay::collectFrames({tree.path("shots")});
    ASSERT_EQ(frames.size(), screens.size());
    std::ostringstream text;
    const auto reports = replay.run(frames, text);
    ASSERT_EQ(reports.size(), screens.size());
    EXPECT_EQ(fs::current_path().string(), cwd);

    using S = Situation;
    const std::vector<std::pair<S, S>> states = {
        {S::FLAT, S::FLAT},           {S::FLAT, S::SENSYUTU},       {S::SENSYUTU, S::SENSYUTU},
        {S::SENSYUTU, S::SENSYUTU},   {S::SENSYUTU, S::SENSYUTU},   {S::SENSYUTU, S::BEFOREBATTLE},
        {S::BEFOREBATTLE, S::BATTLE}, {S::BATTLE, S::BATTLE},       {S::BATTLE, S::MATCHING},
        {S::MATCHING, S::MATCHING},
    };
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].before, states[i].first) << screens[i].first;
        EXPECT_EQ(reports[i].after, states[i].second) << screens[i].first;
        EXPECT_TRUE(reports[i].stopped.empty()) << reports[i].stopped;
        ASSERT_EQ(reports[i].screenTests.size(), 8u);  // the win and loss screens too
    }
    EXPECT_EQ(reports[3].picks, (std::array<int, 4>{2, 0, -1, -1}));
    EXPECT_EQ(reports[4].picks, (std::array<int, 4>{2, 0, 5, 3}));

    // Scores: the selection banner and marker match on the selection screen;
    // nothing matches on the menu; the result matches on the result screen.
    const auto& sel = reports[1].screenTests;
    EXPECT_EQ(sel[0].templ, "sensyutu.jpg");
    EXPECT_GE(sel[0].score, 0.8);
    EXPECT_TRUE(sel[0].matched());
    EXPECT_TRUE(sel[2].matched());  // sensyutuowari.jpg
    EXPECT_FALSE(sel[3].matched());
    for (const auto& s : reports[0].screenTests) EXPECT_FALSE(s.matched()) << s.templ;
    EXPECT_TRUE(reports[8].screenTests[4].matched());  // katimake.jpg, thresholded
    EXPECT_TRUE(reports[8].screenTests[4].thresholded);

    // Pick marks are scored during the selection only: 4 templates x 6 places.
    EXPECT_TRUE(reports[0].pickTests.empty());
    ASSERT_EQ(reports[4].pickTests.size(), 24u);
    EXPECT_TRUE(reports[4].pickTests[0 * 6 + 2].matched());  // banme1.jpg beside slot 2
    EXPECT_TRUE(reports[4].pickTests[3 * 6 + 3].matched());  // banme4.jpg beside slot 3
    EXPECT_FALSE(reports[4].pickTests[0 * 6 + 0].matched());
    EXPECT_TRUE(reports[7].pickTests.empty());

    // The printed report holds the matching score and the state changes.
    const std::string t = text.str();
    std::ostringstream want;
    want << std::fixed << std::setprecision(3) << sel[0].score;
    EXPECT_NE(t.find("sensyutu.jpg       in sensyutu       " + want.str()), std::string::npos) << t;
    EXPECT_NE(t.find("state: FLAT -> SENSYUTU"), std::string::npos);
    EXPECT_NE(t.find("state: BATTLE -> MATCHING"), std::string::npos);
    EXPECT_NE(t.find("picks: 2 0 5 3"), std::string::npos);

    // Outputs go to OUTDIR, not to the deployment's own output folder.
    const cv::Mat strip = cv::imread(outDir + "/outputSensyutu.jpg");
    EXPECT_EQ(strip.size(), cv::Size(2301, 106));
    EXPECT_TRUE(fs::exists(outDir + "/opoPokemon.jpg"));
    EXPECT_TRUE(fs::exists(outDir + "/myPokemon.jpg"));
    EXPECT_TRUE(fs::is_empty(tree.path("outputImg")));
    // The templates behind the scratch tree's link are untouched.
    EXPECT_TRUE(fs::exists(situ(tree.root(), "kousan.jpg")));
}

TEST_F(CalibrationTest, ReplayReportsMissingAndOversizedTemplates) {
    auto regions = DemoScreens::regions();
    // 50 rows for a 100-row template: OpenCV refuses, and the tool would stop.
    regions["kousan"] = {{"top", 600}, {"bottom", 650}, {"left", 300}, {"right", 1620}};
    tree.writeRegions(regions);
    fs::remove(situ(tree.root(), "aitewomiru.jpg"));
    const std::string frame = shot("battle", DemoScreens::battle());

    Replay replay(tree.work(), tree.path("out"));
    std::ostringstream text;
    std::ostringstream console;
    std::streambuf* old = std::cout.rdbuf(console.rdbuf());
    const auto reports = replay.run({frame, frame}, text);
    std::cout.rdbuf(old);

    ASSERT_EQ(reports.size(), 1u);  // the run ends where the tool would stop
    const auto& tests = reports[0].screenTests;
    EXPECT_EQ(tests[3].status, Replay::Status::Missing);
    EXPECT_EQ(tests[5].status, Replay::Status::TooLarge);
    EXPECT_FALSE(reports[0].stopped.empty());
    const std::string t = text.str();
    EXPECT_NE(t.find("aitewomiru.jpg     in aitewomiru     missing"), std::string::npos) << t;
    EXPECT_NE(t.find("kousan.jpg         in kousan         too large"), std::string::npos) << t;
    EXPECT_NE(t.find("would stop"), std::string::npos) << t;
    // The tool's own line for the missing template.
    EXPECT_NE(console.str().find("aitewomiru.jpgが見つかりません"), std::string::npos);
}

TEST_F(CalibrationTest, ReplayRejectsMissingInputs) {
    EXPECT_THROW(Replay::collectFrames({tree.path("shots/none.jpg")}), Calibration::Error);
    EXPECT_THROW(Replay::collectFrames({tree.path("shots")}), Calibration::Error);  // no pictures in it
    EXPECT_THROW(Replay(tree.path("nowhere"), tree.path("out")), Calibration::Error);
    fs::remove(tree.path("work/json/coordinate.json"));
    EXPECT_THROW(Replay(tree.work(), tree.path("out")), Calibration::Error);

    // A file that is not a picture stops the run with a plain error, and the
    // current directory is back where it was.
    tree.writeRegions(DemoScreens::regions());
    tree.writeFile("shots/broken.jpg", "not a picture");
    const std::string cwd = fs::current_path().string();
    Replay replay(tree.work(), tree.path("out"));
    std::ostringstream text;
    EXPECT_THROW(replay.run({tree.path("shots/broken.jpg")}, text), Calibration::Error);
    EXPECT_EQ(fs::current_path().string(), cwd);
}

}  // namespace
