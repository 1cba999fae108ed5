// Faults while a run is under way: the user sees a message or nothing, the
// run either goes on or ends, and the next Start works.
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "DemoScreens.h"
#include "LoopFixture.h"
#include "SimObsServer.h"
#include "TestData.h"
#include "logic/FramePool.h"
#include "logic/Logic.h"
#include "other/Const.h"
#include "texts/ToolTexts.h"

namespace fs = std::filesystem;

namespace {

struct FaultFixture : LoopFixture {};
}  // namespace

TEST_F(FaultFixture, SmallerFrameEndsTheRunWithAMessageAndTheNextStartWorks) {
    cv::Mat small;
    cv::resize(DemoScreens::menu(), small, cv::Size(1280, 720));
    server.setScreenshotSource("cap", jpegBytes(small));
    start();
    // Regions below row 720 come out empty, which the tests cannot use.
    ASSERT_TRUE(errors.waitFor(1, 20000));
    EXPECT_NE(errors.messages()[0].second.find("画像認識が停止しました"), std::string::npos);
    logic->disconnectOBS();

    server.setScreenshotSource("cap", jpegBytes(DemoScreens::selection({})));
    start();
    ASSERT_TRUE(passes(3));
    logic->disconnectOBS();
    EXPECT_EQ(errors.messages().size(), 1u);
    EXPECT_TRUE(fs::exists(tree.path("outputImg/opoPokemon.jpg")));
}

TEST_F(FaultFixture, TruncatedTemplateCountsAsNoMatchUntilReplaced) {
    const std::string templ = tree.path("recogImg/situation/sensyutu.jpg");
    const std::string templ2 = tree.path("recogImg/situation/sensyutu2.jpg");
    std::string whole = tree.readFile("recogImg/situation/sensyutu.jpg");
    tree.writeFile("recogImg/situation/sensyutu.jpg", whole.substr(0, whole.size() / 3));
    fs::remove(templ2);
    server.setScreenshotSource("cap", jpegBytes(DemoScreens::selection({})));
    start();
    ASSERT_TRUE(passes(3));
    EXPECT_FALSE(fs::exists(tree.path("outputImg/opoPokemon.jpg")));
    EXPECT_TRUE(errors.messages().empty());

    // Put back while running: the next test reads it anew.
    tree.writeFile("recogImg/situation/sensyutu.jpg", whole);
    ASSERT_TRUE(passes(3));
    EXPECT_TRUE(fs::exists(tree.path("outputImg/opoPokemon.jpg")));
    logic->disconnectOBS();
    EXPECT_TRUE(errors.messages().empty());
}

TEST_F(FaultFixture, OutputFolderRemovedDuringSelectionCapturesAreSkipped) {
    server.setScreenshotSource("cap", jpegBytes(DemoScreens::menu()));
    start();
    ASSERT_TRUE(passes(2));
    fs::remove_all(tree.path("outputImg"));
    // Captures into a missing folder are skipped, but the strip reset that
    // follows cannot be written: the run ends with a message naming it.
    server.setScreenshotSource("cap", jpegBytes(DemoScreens::selection({})));
    ASSERT_TRUE(errors.waitFor(1, 20000));
    EXPECT_NE(errors.messages()[0].second.find("outputSensyutu.jpg"), std::string::npos);
    logic->disconnectOBS();

    fs::create_directories(tree.path("outputImg"));
    start();
    ASSERT_TRUE(passes(3));
    logic->disconnectOBS();
    EXPECT_EQ(errors.messages().size(), 1u);
    EXPECT_TRUE(fs::exists(tree.path("outputImg/outputSensyutu.jpg")));
}

// An answer that cannot be read ends the run at once with the protocol
// message, well before the request's own time limit; the next Start works.
TEST_F(FaultFixture, UnreadableAnswerMidRunEndsTheRunAtOnceAndRestartWorks) {
    server.setScreenshotSource("cap", jpegBytes(DemoScreens::menu()));
    start();
    ASSERT_TRUE(passes(2));
    const auto t0 = std::chrono::steady_clock::now();
    server.setFaults(faultsWith([](SimObsFaults& f) { f.answerGarbage = true; }));
    ASSERT_TRUE(errors.waitFor(1, 20000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(logic->timeouts.requestMs));
    EXPECT_EQ(errors.messages()[0].second, UserTexts::recognitionStopped(Failure(FailureKind::ObsProtocol, "")));
    logic->disconnectOBS();

    server.setFaults({});
    start();
    ASSERT_TRUE(passes(3));
    logic->disconnectOBS();
    EXPECT_EQ(errors.messages().size(), 1u);
}

TEST_F(FaultFixture, ServerGoneMidRunShowsTheConnectionMessageAndRestartWorks) {
    server.setScreenshotSource("cap", jpegBytes(DemoScreens::menu()));
    start();
    ASSERT_TRUE(passes(2));
    server.setFaults(faultsWith([](SimObsFaults& f) { f.dropOnRequest = "GetSourceScreenshot"; }));
    ASSERT_TRUE(errors.waitFor(1, 20000));
    EXPECT_EQ(errors.messages()[0].second, UserTexts::connectionMessageFor(FailureKind::ObsClosed));
    logic->disconnectOBS();

    server.setFaults({});
    start();
    ASSERT_TRUE(passes(3));
    logic->disconnectOBS();
    EXPECT_EQ(errors.messages().size(), 1u);
}

// A frame that cannot be decoded mid-run, with the loop decoding into its
// pool of frames: the run ends with the message of a frame that is no JPEG,
// and the current frame is still the last good picture, pixel for pixel (a
// failed decode never writes into a frame that is held, and hands nothing on).
TEST_F(FaultFixture, UndecodableFrameMidRunEndsTheRunAndLeavesTheLastPicture) {
    const std::string good = jpegBytes(DemoScreens::selection({}));
    const cv::Mat goodPixels = cv::imdecode(std::vector<uchar>(good.begin(), good.end()), cv::IMREAD_COLOR);
    std::string wrongHeader = good;
    for (std::size_t i = 2; i < 60; ++i) wrongHeader[i] = '\x55';
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut in the tables", good.substr(0, 300)},
        {"wrong header", wrongHeader},
        {"zero bytes", std::string(good.size(), '\0')},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setScreenshotSource("cap", good);
        start();
        // Enough passes that every frame of the pool has held a picture.
        ASSERT_TRUE(passes(FramePool::kKept + 2));
        server.setScreenshotSource("cap", c.bytes);
        ASSERT_TRUE(errors.waitFor(++seen, 20000));
        EXPECT_NE(errors.messages().back().second.find(UserTexts::describe(Failure(FailureKind::FrameNotJpeg, ""))),
                  std::string::npos)
            << errors.messages().back().second;
        logic->disconnectOBS();
        const cv::Mat current = logic->recognition().getImg();
        ASSERT_EQ(current.size(), goodPixels.size());
        EXPECT_EQ(cv::norm(current, goodPixels, cv::NORM_INF), 0.0);
    }
    EXPECT_EQ(errors.messages().size(), seen);
}
