/*
 * Runs Logic over a simulated OBS server and checks what a user would notice: error texts, texts
 * sent to OBS inputs, and screenshot files. The usual path is connectObs, which opens the link,
 * then startWorker, whose passes request screenshots from the server, then disconnectOBS, which
 * ends the run. Most tests share the fixture's server, logic and folder tree, while the failure
 * table builds its own server and Logic for each case. Since the worker runs alongside the test,
 * the tests wait for request counts or reported messages before they assert.
 */
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "ErrorLog.h"
#include "LoopFixture.h"
#include "ScaledTimeouts.h"
#include "Wait.h"
#include "SimObsServer.h"
#include "TestData.h"
#include "logic/Logic.h"
#include "logic/MatchTime.h"
#include "logic/Obs.h"
#include "other/Const.h"
#include "texts/ToolTexts.h"

namespace fs = std::filesystem;

namespace {

// Encodes a full 1920 x 1080 frame of one grey. Quality 100 keeps the decoded pixels close to
// `value`, which the screenshot test later compares. The string is built from iterators, so zero
// bytes in the JPEG do not cut it short.
std::string grayJpeg(int value) {
    cv::Mat m(1080, 1920, CV_8UC3, cv::Scalar(value, value, value));
    std::vector<uchar> buf;
    cv::imencode(".jpg", m, buf, {cv::IMWRITE_JPEG_QUALITY, 100});
    return std::string(buf.begin(), buf.end());
}

// A small JPEG whose frame header claims `width` x `height`.
std::string jpegClaiming(int width, int height) {
    std::vector<uchar> b;
    cv::imencode(".jpg", cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(50)), b);
    // Looks for the baseline frame header, FF C0. After the marker come two length bytes and one
    // precision byte, so the height sits at offsets 5 and 6 and the width at 7 and 8, high byte
    // first: 16384 is 0x4000, written as 40 00. The bound `i + 8` keeps these writes inside the
    // buffer. Only the header changes; the picture data remains that of an 8 x 8 image.
    for (std::size_t i = 0; i + 8 < b.size(); ++i) {
        if (b[i] != 0xFF || b[i + 1] != 0xC0) continue;
        b[i + 5] = uchar(height >> 8);
        b[i + 6] = uchar(height);
        b[i + 7] = uchar(width >> 8);
        b[i + 8] = uchar(width);
        break;
    }
    return std::string(b.begin(), b.end());
}

const char* kSource = "映像キャプチャデバイス";

// The loop on plain grey frames, with the OBS link's limits shorter than the tool's.
struct LogicFixture : LoopFixture {
    LogicFixture() : LoopFixture(kSource, Screens::Plain) {}
    // The base set-up goes first, so that nothing it sets can replace the grey screenshot and the
    // shorter limits given here.
    void SetUp() override {
        LoopFixture::SetUp();
        server.setScreenshotSource(kSource, grayJpeg(128));
        logic->timeouts = scaledTimeouts({2000, 2000, 2000});
    }
};
}  // namespace

TEST_F(LogicFixture, RunsPassesThenStopClosesTheLink) {
    start(settings());
    // Three requests show that the worker goes on from pass to pass rather than stopping after its
    // first frame.
    ASSERT_TRUE(server.waitForRequests("GetSourceScreenshot", 3, TestTime::ms(10000)));
    // Once for the recognition source, once for the match record's "record" input.
    EXPECT_EQ(server.requestCount("GetInputList"), 2);
    logic->disconnectOBS();
    EXPECT_EQ(logic->link(), nullptr);
    EXPECT_FALSE(logic->running());
    // The last frame outlives the link: it can still be read after the stop, at full size and in
    // three channels.
    cv::Mat frame = logic->recognition().getImg();
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.size(), cv::Size(1920, 1080));
    EXPECT_EQ(frame.type(), CV_8UC3);
    // Polled, because the server may notice the closed connection a little after disconnectOBS
    // returns.
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
    EXPECT_TRUE(errors.messages().empty());
}

// Each row breaks one thing between Start and the first usable frame, and names the single message
// that must come of it. Failures of the link or the source have an exact text; failures of a
// screenshot are wrapped in the stopped-recognition message.
TEST_F(LogicFixture, WorkerFailuresTable) {
    struct Case {
        const char* name;
        std::function<void(SimObsServer&)> arrange;
        SettingsMap (LogicFixture::*settingsFn)(const std::string&, const std::string&, const std::string&);
        std::string password, source;
        std::string expectedText;  // exact text, or "" for the stopped-recognition message
        bool screenshotRequested;
        std::string expectedSentence = {};  // the failure's own sentence in the stopped-recognition message
    };
    const Case cases[] = {
        {"wrong password", [](SimObsServer&) {}, &LogicFixture::settings, "bad", kSource,
         UserTexts::connectionMessageFor(FailureKind::ObsWrongPassword), false},
        {"source differs in case", [](SimObsServer&) {}, &LogicFixture::settings, "pw", "映像キャプチャデバイスX",
         Const::sourceMessage, false},
        {"dropped mid-request", [](SimObsServer& s) { s.setFaults(faultsWith([](SimObsFaults& f) { f.dropOnRequest = "GetSourceScreenshot"; })); },
         &LogicFixture::settings, "pw", kSource, UserTexts::connectionMessageFor(FailureKind::ObsClosed), true},
        {"failure status", [](SimObsServer& s) { s.setFaults(faultsWith([](SimObsFaults& f) { f.screenshotFailure = true; })); }, &LogicFixture::settings,
         "pw", kSource, "", true, UserTexts::describe(Failure(FailureKind::ObsRequestFailed, "", kSource, 702))},
        {"bad base64", [](SimObsServer& s) { s.setFaults(faultsWith([](SimObsFaults& f) { f.screenshotBadBase64 = true; })); }, &LogicFixture::settings,
         "pw", kSource, "", true, UserTexts::describe(Failure(FailureKind::FrameNotJpeg, ""))},
        {"not a jpeg", [](SimObsServer& s) { s.setFaults(faultsWith([](SimObsFaults& f) { f.screenshotNotJpeg = true; })); }, &LogicFixture::settings, "pw",
         kSource, "", true, UserTexts::describe(Failure(FailureKind::FrameNotJpeg, ""))},
        {"header claims 16384 x 16384", [](SimObsServer& s) { s.setScreenshotSource(kSource, jpegClaiming(16384, 16384)); },
         &LogicFixture::settings, "pw", kSource, "", true, UserTexts::describe(Failure(FailureKind::FrameWrongSize, ""))},
        {"frame of 1280 x 720", [](SimObsServer& s) {
             // A sound JPEG whose real size is wrong, unlike the row above, where only the header
             // claims another size. Both must end in the same FrameWrongSize sentence.
             cv::Mat m(720, 1280, CV_8UC3, cv::Scalar::all(90));
             std::vector<uchar> b;
             cv::imencode(".jpg", m, b);
             s.setScreenshotSource(kSource, std::string(b.begin(), b.end()));
         },
         &LogicFixture::settings, "pw", kSource, "", true, UserTexts::describe(Failure(FailureKind::FrameWrongSize, ""))},
    };
    // Each case over JSON text and over MessagePack.
    for (const bool msgpack : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (msgpack ? " (MessagePack)" : " (JSON)"));
        // A new server and Logic for each case keep faults and request counts from carrying over.
        // `l` is declared after `s` and `log`, so it is destroyed before them.
        SimObsServer s("pw");
        s.setMessagePack(msgpack);
        s.setInputs({{kSource, "av_capture_input_v2"}});
        s.setScreenshotSource(kSource, grayJpeg(100));
        // Comes after the default inputs and screenshot, so a case can replace them, and before
        // the connection, so its fault is in place from the first request.
        c.arrange(s);
        ErrorLog log;
        Logic l(log.sink(), tree.folders());
        useShortPauses(l);
        l.timeouts = scaledTimeouts({2000, 2000, 2000});
        // A wrong password or source must not throw here, as nothing catches it; it has to arrive
        // through the log once the worker runs. A refused connection differs: connectObs itself
        // throws, as the next test shows.
        l.connectObs({{Const::keyPort, s.portText()},
                      {Const::keyPassword, c.password},
                      {Const::keySource, c.source},
                      {Const::keyMatchTime, "20"}});
        l.startWorker();
        ASSERT_TRUE(log.waitFor(1));
        auto m = log.messages();
        EXPECT_EQ(m[0].first, Const::errorTitle);
        if (c.expectedText.empty()) {
            EXPECT_NE(m[0].second.find("画像認識が停止しました"), std::string::npos) << m[0].second;
            EXPECT_NE(m[0].second.find("停止ボタン"), std::string::npos) << m[0].second;
            EXPECT_NE(m[0].second.find(c.expectedSentence), std::string::npos) << m[0].second;
        } else {
            EXPECT_EQ(m[0].second, c.expectedText);
        }
        // False for the password and source rows: those runs must end before any screenshot is
        // requested.
        EXPECT_EQ(s.requestCount("GetSourceScreenshot") > 0, c.screenshotRequested);
        l.disconnectOBS();  // Stop after an ended worker only closes the link
        EXPECT_EQ(l.link(), nullptr);
        // Counted after disconnectOBS, so a second message caused by the stop would show up too.
        EXPECT_EQ(log.messages().size(), 1u);  // one box per ended run
    }
}

TEST_F(LogicFixture, ConnectFailuresLeaveNoLink) {
    server.setRefuseConnections(true);
    // Caught by hand instead of with EXPECT_THROW, because the kind and the link state of the
    // exception are checked as well.
    try {
        logic->connectObs(settings());
        ADD_FAILURE() << "a refused connection opened a link";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::ObsUnreachable) << f.what();
        EXPECT_EQ(f.link(), LinkFailure::Failed);
    }
    EXPECT_EQ(logic->link(), nullptr);
    EXPECT_FALSE(logic->running());
    logic->disconnectOBS();  // Stop after a failed start: nothing to close

    server.setRefuseConnections(false);
    // The server accepts connections again, so the failure comes from the match time: "20分" has a
    // unit after the number and is rejected. The checks below hold it to the same rule as a
    // refused connection: no link, no run and no connection left on the server.
    EXPECT_THROW(logic->connectObs(settings("pw", kSource, "20分")), MatchTime::MatchTimeError);
    EXPECT_EQ(logic->link(), nullptr);
    EXPECT_FALSE(logic->running());
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
}

TEST_F(LogicFixture, StopWhileTheSourceCheckRunsEndsWithoutAPass) {
    // The delayed answer keeps the source check pending, so that disconnectOBS arrives between the
    // GetInputList request and its reply. Without it the check could finish first and a pass could
    // begin.
    server.setFaults(faultsWith([](SimObsFaults& f) { f.answerDelayMs = TestTime::ms(300); }));
    start(settings());
    ASSERT_TRUE(server.waitForRequests("GetInputList", 1, TestTime::ms(5000)));
    logic->disconnectOBS();
    EXPECT_EQ(server.requestCount("GetSourceScreenshot"), 0);
    EXPECT_TRUE(errors.messages().empty());
}

TEST_F(LogicFixture, StartStopStartKeepsTheSameLogicAndResetsTheRun) {
    start(settings());
    ASSERT_TRUE(server.waitForRequests("GetSourceScreenshot", 1, TestTime::ms(5000)));
    logic->disconnectOBS();
    ImageRecognition* recog = &logic->recognition();
    // Marks the state between two runs, while no worker is running. The next Start must reset the
    // situation and the countdown flag but keep sensyutuPoke, so each value set here differs from
    // what a wrong reset or a missing one would leave.
    logic->step().state.sensyutuPoke = {2, 0, -1, -1};
    logic->step().state.situation = Situation::BATTLE;
    logic->step().state.blCountDown = true;

    start(settings());
    ASSERT_TRUE(server.waitForRequests("GetSourceScreenshot", 3, TestTime::ms(5000)));
    // The same address means that the second Start reuses the recognition object instead of
    // building another.
    EXPECT_EQ(&logic->recognition(), recog);
    logic->disconnectOBS();
    EXPECT_EQ(logic->step().state.situation, Situation::FLAT);
    EXPECT_FALSE(logic->step().state.blCountDown);
    EXPECT_EQ(logic->step().state.sensyutuPoke, (std::array<int, 4>{2, 0, -1, -1}));
    EXPECT_EQ(server.requestCount("GetInputList"), 4);  // two per Start: the source and "record"
}

TEST_F(LogicFixture, CountdownTextGoesToTime) {
    // The time has full-width digits and spaces around it, and must still be read as 20. No worker
    // is started, so the countTime calls below are the test's own.
    logic->connectObs(settings("pw", kSource, " ２０ "));
    EXPECT_EQ(logic->matchMinutes(), 20);
    // With 100 ms gone, 19 minutes 59.9 seconds remain, and the text drops the fraction: 19：59.
    // The separator is the full-width colon.
    logic->step().state.startTime = std::chrono::system_clock::now() - std::chrono::milliseconds(100);
    logic->countTime();
    ASSERT_EQ(server.texts("time"), std::vector<std::string>{"19：59"});
    // 25 minutes into a 20-minute match the remainder would be minus 5; the text stops at 00：00.
    logic->step().state.startTime = std::chrono::system_clock::now() - std::chrono::minutes(25);
    logic->countTime();
    EXPECT_EQ(server.texts("time").back(), "00：00");

    // No "time" input in OBS: the update is rejected and nothing fails.
    server.setInputs({{kSource, "av_capture_input_v2"}});
    EXPECT_NO_THROW(logic->countTime());
    logic->disconnectOBS();
}

TEST_F(LogicFixture, ScreenshotsWriteTheCurrentFrame) {
    std::string failed;
    EXPECT_TRUE(logic->takeScreenShot(&failed));  // no frame yet: nothing written, nothing fails
    EXPECT_TRUE(fs::is_empty(tree.path("screenshot")));

    start(settings());
    ASSERT_TRUE(server.waitForRequests("GetSourceScreenshot", 2, TestTime::ms(5000)));
    EXPECT_TRUE(logic->takeScreenShot());
    // A second press straight after the first must give a file of its own, not overwrite the
    // earlier one; the count of two below checks this.
    EXPECT_TRUE(logic->takeScreenShot());
    logic->disconnectOBS();
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(tree.path("screenshot"))) names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 2u);
    const std::regex pattern(R"(\d{4}-\d{2}-\d{2}-\d{6}\d{6}\.jpg)");
    for (const auto& n : names) EXPECT_TRUE(std::regex_match(n, pattern)) << n;
    // Directory order is unspecified, but either file will do, since both show the same grey.
    cv::Mat shot = cv::imread(tree.path("screenshot/" + names[0]));
    EXPECT_EQ(shot.size(), cv::Size(1920, 1080));
    // The grey has been through JPEG twice, once from the server and once in the saved file, so a
    // difference of up to 3 from 128 is allowed.
    EXPECT_NEAR(shot.at<cv::Vec3b>(500, 500)[0], 128, 3);

    // The screenshot folder is gone: the press reports the file it could not write.
    fs::remove_all(tree.path("screenshot"));
    // Having a frame but no folder is a failure, unlike having no frame at the top of this test,
    // which returns true.
    EXPECT_FALSE(logic->takeScreenShot(&failed));
    EXPECT_NE(failed.find(tree.folders().screenshots() + "/"), std::string::npos);
}
