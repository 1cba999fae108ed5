// A whole match through the simulated OBS server: the real loop, templates
// and region file of the synthetic demo screens.
#include <filesystem>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "DemoScreens.h"
#include "LoopFixture.h"
#include "SimObsServer.h"
#include "TestData.h"
#include "Wait.h"
#include "logic/Logic.h"
#include "other/Const.h"

namespace fs = std::filesystem;

namespace {
// The demo screens, with a battle-end pause long enough to be seen.
struct MatchFixture : LoopFixture {
    void SetUp() override {
        LoopFixture::SetUp();
        logic->battleEndPause = std::chrono::milliseconds(20);
    }
};

void expectTileColour(const cv::Mat& strip, int tile, int slot) {
    cv::Scalar want = DemoScreens::tileColour(slot);
    // The middle of the tile, away from its drawn details: compare the mean.
    cv::Scalar got = cv::mean(strip(cv::Rect(570 * tile + 20, 10, 60, 20)));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 40) << "tile " << tile << " channel " << c;
}
}  // namespace

TEST_F(MatchFixture, WholeMatchTwice) {
    server.setScreenshotSource(source, jpegBytes(DemoScreens::menu()));
    start();
    show(DemoScreens::menu());
    EXPECT_FALSE(fs::exists(out("opoPokemon.jpg")));
    EXPECT_FALSE(fs::exists(out("outputSensyutu.jpg")));

    // Selection: both parties captured, the strip reset to 1 x 1.
    show(DemoScreens::selection({}));
    cv::Mat opo = cv::imread(out("opoPokemon.jpg")), mine = cv::imread(out("myPokemon.jpg"));
    ASSERT_FALSE(opo.empty());
    ASSERT_FALSE(mine.empty());
    auto regions = DemoScreens::regions();
    EXPECT_EQ(opo.rows, regions["opoPokemon"]["bottom"].get<int>() - regions["opoPokemon"]["top"].get<int>());
    EXPECT_EQ(mine.cols, regions["myPokemon"]["right"].get<int>() - regions["myPokemon"]["left"].get<int>());
    EXPECT_EQ(strip().size(), cv::Size(1, 1));

    // Picks 1..4: the strip grows to the right in pick order.
    const std::vector<int> picks = {2, 0, 5, 3};
    const int widths[] = {576, 1151, 1726, 2301};
    for (int n = 1; n <= 4; ++n) {
        show(DemoScreens::selection(std::vector<int>(picks.begin(), picks.begin() + n)));
        cv::Mat s = strip();
        ASSERT_EQ(s.size(), cv::Size(widths[n - 1], 106)) << n << " picks";
        for (int t = 0; t < n; ++t) expectTileColour(s, t, picks[t]);
    }

    // Selection over, battle: the countdown goes to "time".
    show(DemoScreens::selectionEnd());
    EXPECT_TRUE(server.texts("time").empty());
    show(DemoScreens::battleStart());
    show(DemoScreens::battle(), 3);
    auto texts = server.texts("time");
    ASSERT_FALSE(texts.empty());
    // Counted from the pass that saw the battle start.
    EXPECT_TRUE(isFirstCountdownText(texts.front())) << texts.front();

    // Result: the countdown stops.
    show(DemoScreens::result(), 3);
    size_t afterResult = server.texts("time").size();
    show(DemoScreens::menu(), 3);
    EXPECT_EQ(server.texts("time").size(), afterResult);
    EXPECT_EQ(strip().cols, 2301);  // the strip keeps the last selection meanwhile

    // Next selection (second banner form) resets the strip; a surrender ends it.
    fs::remove(out("opoPokemon.jpg"));
    show(DemoScreens::selection({}, true));
    EXPECT_TRUE(fs::exists(out("opoPokemon.jpg")));
    EXPECT_EQ(strip().size(), cv::Size(1, 1));
    show(DemoScreens::selection({4}, true));
    EXPECT_EQ(strip().size(), cv::Size(576, 106));
    expectTileColour(strip(), 0, 4);
    show(DemoScreens::selectionEnd());
    show(DemoScreens::battleStart());
    size_t beforeBattle = server.texts("time").size();
    show(DemoScreens::battle(), 3);
    EXPECT_GT(server.texts("time").size(), beforeBattle);
    show(DemoScreens::surrender(), 3);
    size_t afterSurrender = server.texts("time").size();
    show(DemoScreens::menu(), 3);
    EXPECT_EQ(server.texts("time").size(), afterSurrender);

    logic->disconnectOBS();
    EXPECT_EQ(logic->step().state.situation, Situation::MATCHING);
    EXPECT_EQ(logic->step().state.sensyutuPoke, (std::array<int, 4>{4, -1, -1, -1}));
    EXPECT_TRUE(errors.messages().empty());
}

TEST_F(MatchFixture, StartDuringBattleWaitsForTheEndWithoutCountdown) {
    server.setScreenshotSource(source, jpegBytes(DemoScreens::battle()));
    start();
    show(DemoScreens::battle());
    show(DemoScreens::result());
    logic->disconnectOBS();
    EXPECT_EQ(logic->step().state.situation, Situation::MATCHING);
    EXPECT_TRUE(server.texts("time").empty());
}

TEST_F(MatchFixture, StopDuringTheBattleEndPause) {
    logic->battleEndPause = std::chrono::milliseconds(1000);
    server.setScreenshotSource(source, jpegBytes(DemoScreens::result()));
    start();
    // The frame is stored before the screen step, which sends nothing to OBS
    // before its pause: from here on Stop has no request to cancel.
    ASSERT_TRUE(waitUntil([&] { return !logic->recognition().getImg().empty(); }));
    logic->disconnectOBS();  // wakes the pause, then closes the link
    EXPECT_EQ(logic->step().state.situation, Situation::MATCHING);
    EXPECT_EQ(logic->link(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
}

TEST_F(MatchFixture, StripWriteFailureEndsTheRunAndKeepsThePicks) {
    server.setScreenshotSource(source, jpegBytes(DemoScreens::selection({})));
    start();
    show(DemoScreens::selection({}));
    fs::remove_all(tree.path("outputImg"));
    server.setScreenshotSource(source, jpegBytes(DemoScreens::selection({1})));
    ASSERT_TRUE(errors.waitFor(1, 20000));
    EXPECT_NE(errors.messages()[0].second.find("outputSensyutu.jpg"), std::string::npos) << errors.messages()[0].second;
    logic->disconnectOBS();
    EXPECT_EQ(logic->step().state.sensyutuPoke, (std::array<int, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(logic->step().state.beforeBanmeCount, 0);
}
