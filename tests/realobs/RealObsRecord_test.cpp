// The match record through real OBS Studio: an OBS of its own with a text
// input "record" beside "time"; the demo's two matches (a win, then a
// surrender followed by the loss screen) leave two history rows with their
// pictures, and OBS's "record" reads 「1勝1敗」. And OBS streaming to an
// RTMP listener on loopback: the stream's start begins a new count.
#include <filesystem>
#include <map>
#include <thread>

#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "BlockDifference.h"
#include "DemoScreens.h"
#include "ErrorLog.h"
#include "ObsRequests.h"
#include "RealObs.h"
#include "ScaledTimeouts.h"
#include "TestTime.h"
#include "Wait.h"
#include "WorkTree.h"
#include "logic/Logic.h"
#include "logic/MatchHistory.h"
#include "obsws/ObsWsClient.h"
#include "other/Const.h"
#include "texts/ToolTexts.h"

namespace fs = std::filesystem;

namespace {

// A real OBS with a text input "record" beside "time", a client of the test's
// own on it, and the tool's Logic over a working tree with the demo's regions
// and templates, linked to OBS's "capture" input.
class RecordOnRealObs : public ::testing::Test {
protected:
    RecordOnRealObs() : obs(withRecordInput()), timeouts(scaledTimeouts({3000, 3000, 5000, 2000})) {}

    static RealObs::Options withRecordInput() {
        RealObs::Options o;
        o.extraInputs.push_back({"record", "text_ft2_source", "text_ft2_source_v2", {{"text", "--"}}});
        return o;
    }

    // Starts OBS and the test's client; the tool's Logic over the tree.
    void startObs() {
        obs.start();
        ASSERT_TRUE(obs.running()) << obs.logTail();
        client = std::make_unique<ObsWsClient>(obs.url(), obs.password(), timeouts);
        client->connect();
        ASSERT_TRUE(client->waitIdentified()) << obs.logTail();
        tree.writeRegions(DemoScreens::regions());
        DemoScreens::writeTemplates(tree.root());
        logic = std::make_unique<Logic>(errors.sink(), tree.folders());
        logic->passPause = std::chrono::milliseconds(20);
        logic->battleEndPause = std::chrono::milliseconds(20);
        logic->timeouts = timeouts;
        logic->matchWatcher().recordWords = [](const MatchHistory::Tally& t) {
            return UserTexts::dayRecord(t.wins, t.losses);
        };
    }

    // Links the tool to OBS's capture (showing OBS's own picture) and starts
    // its loop.
    void startTool() {
        showInObs(obs.imageFile());
        logic->connectObs({{Const::keyPort, std::to_string(obs.port())},
                           {Const::keyPassword, obs.password()},
                           {Const::keySource, "capture"},
                           {Const::keyMatchTime, "20"}});
        logic->startWorker();
    }

    void showInObs(const std::string& path) {
        nlohmann::ordered_json d;
        d["inputName"] = "capture";
        d["inputSettings"] = {{"file", path}};
        ASSERT_TRUE(client->request("SetInputSettings", d).result);
    }

    std::string recordText() {
        ObsResponse r = client->request("GetInputSettings", {{"inputName", "record"}});
        return r.result ? r.data.at("inputSettings").value("text", std::string()) : std::string("<failed>");
    }

    // Shows the demo's screens in OBS one by one: each until the loop has
    // stored a frame of it, then `units` frames more.
    void playDemoMatch() {
        const auto screens = DemoScreens::match();
        for (std::size_t i = 0; i < screens.size(); ++i) {
            const auto& s = screens[i];
            SCOPED_TRACE(s.name);
            const std::string path = tree.path("screens/" + std::to_string(i) + ".jpg");
            fs::create_directories(fs::path(path).parent_path());
            ASSERT_TRUE(cv::imwrite(path, s.picture, {cv::IMWRITE_JPEG_QUALITY, 100}));
            showInObs(path);
            cv::Mat seen;
            ASSERT_TRUE(waitUntil(
                [&] { return blockDifference(seen = logic->recognition().getImg(), s.picture) < kSameScreen; },
                TestTime::ms(10000)));
            for (int u = 0; u < s.units; ++u) {
                const uchar* before = seen.data;
                ASSERT_TRUE(
                    waitUntil([&] { return (seen = logic->recognition().getImg()).data != before; }, TestTime::ms(10000)));
            }
            ASSERT_TRUE(errors.messages().empty()) << errors.messages()[0].second;
        }
    }

    RealObs obs;
    const ObsWsTimeouts timeouts;
    std::unique_ptr<ObsWsClient> client;
    WorkTree tree;
    ErrorLog errors;
    std::unique_ptr<Logic> logic;
};

}  // namespace

TEST_F(RecordOnRealObs, TwoDemoMatchesLeaveTwoRowsAndTheRecord) {
    ASSERT_NO_FATAL_FAILURE(startObs());
    startTool();
    EXPECT_TRUE(waitUntil([&] { return recordText() == "0勝0敗"; }, TestTime::ms(10000))) << recordText();
    ASSERT_NO_FATAL_FAILURE(playDemoMatch());
    EXPECT_TRUE(waitUntil([&] { return recordText() == "1勝1敗"; }, TestTime::ms(10000))) << recordText();
    logic->disconnectOBS();

    const MatchHistory::File history(MatchHistory::folderOf(tree.folders()));
    const auto rows = history.read().matches;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].result, MatchRecord::Result::Win);
    EXPECT_EQ(rows[0].ending, MatchRecord::Ending::Result);
    EXPECT_EQ(rows[1].result, MatchRecord::Result::Loss);
    EXPECT_EQ(rows[1].ending, MatchRecord::Ending::Surrender);
    for (const auto& r : rows) {
        EXPECT_GE(r.seconds, 0);
        for (const char* suffix : {MatchHistory::opponentSuffix, MatchHistory::mineSuffix, MatchHistory::picksSuffix})
            EXPECT_FALSE(cv::imread(history.picturePath(r.id, suffix)).empty()) << r.id << suffix;
    }
    // The pick strips of the two matches: four picks, then one.
    EXPECT_EQ(cv::imread(history.picturePath(rows[0].id, MatchHistory::picksSuffix)).cols, 2301);
    EXPECT_EQ(recordText(), "1勝1敗");
}

namespace {

// A free loopback port, for a listener that cannot be given port 0.
int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

}  // namespace

// OBS streams to ffmpeg listening for RTMP on loopback. The history holds a
// win of an earlier stream, so Start shows 「1勝0敗」; within a few seconds of
// OBS's stream start the record reads 「0勝0敗」 (a stream line "obs"); the
// demo's two matches then count in that stream, and stopping the stream
// leaves the count as it is.
TEST_F(RecordOnRealObs, TheStreamsStartBeginsANewCount) {
    const int rtmpPort = freePort();
    QProcess sink;
    sink.setProcessChannelMode(QProcess::MergedChannels);
    sink.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-listen", "1", "-f", "flv", "-i",
                                          QStringLiteral("rtmp://127.0.0.1:%1/live/zeku").arg(rtmpPort), "-c", "copy",
                                          "-f", "null", "-"});
    if (!sink.waitForStarted(TestTime::ms(5000))) GTEST_SKIP() << "no ffmpeg for the RTMP listener";

    ASSERT_NO_FATAL_FAILURE(startObs());
    const MatchHistory::File history(MatchHistory::folderOf(tree.folders()));
    MatchRecord::Match earlier;
    earlier.id = "2027-01-01/120000";
    earlier.end = MatchHistory::Clock::now() - std::chrono::minutes(30);
    earlier.result = MatchRecord::Result::Win;
    history.appendMatch(earlier, earlier.end);

    logic->matchWatcher().statusInterval = std::chrono::milliseconds(500);
    startTool();
    ASSERT_TRUE(waitUntil([&] { return recordText() == "1勝0敗"; }, TestTime::ms(10000))) << recordText();

    nlohmann::ordered_json service;
    service["streamServiceType"] = "rtmp_custom";
    service["streamServiceSettings"] = {{"server", "rtmp://127.0.0.1:" + std::to_string(rtmpPort) + "/live"},
                                        {"key", "zeku"}};
    ASSERT_TRUE(client->request("SetStreamServiceSettings", service).result) << obs.logTail();
    const auto started = std::chrono::steady_clock::now();
    const ObsResponse go = client->request("StartStream", nlohmann::ordered_json::object());
    ASSERT_TRUE(go.result) << go.comment << obs.logTail();
    ASSERT_TRUE(waitUntil(
        [&] {
            const ObsResponse s = client->request("GetStreamStatus", nlohmann::ordered_json::object());
            return s.result && s.data.value("outputActive", false);
        },
        TestTime::ms(15000)))
        << obs.logTail() << QString::fromUtf8(sink.readAll()).toStdString();
    ASSERT_TRUE(waitUntil([&] { return recordText() == "0勝0敗"; }, TestTime::ms(10000))) << recordText();
    std::cout << "[ measured ] StartStream to 0勝0敗 in OBS: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
              << " ms\n";
    const auto c = history.read();
    ASSERT_EQ(c.streams.size(), 1u);
    EXPECT_EQ(c.streams[0].cause, MatchHistory::StreamCause::Obs);

    ASSERT_NO_FATAL_FAILURE(playDemoMatch());
    EXPECT_TRUE(waitUntil([&] { return recordText() == "1勝1敗"; }, TestTime::ms(10000))) << recordText();

    ASSERT_TRUE(client->request("StopStream", nlohmann::ordered_json::object()).result);
    ASSERT_TRUE(waitUntil(
        [&] {
            const ObsResponse s = client->request("GetStreamStatus", nlohmann::ordered_json::object());
            return s.result && !s.data.value("outputActive", true);
        },
        TestTime::ms(15000)));
    // What is checked is that nothing happens: the count is still that of
    // the stream after three status requests of the loop.
    std::this_thread::sleep_for(logic->matchWatcher().statusInterval * 3);
    EXPECT_EQ(recordText(), "1勝1敗");
    logic->disconnectOBS();
    EXPECT_TRUE(errors.messages().empty());
    EXPECT_EQ(history.read().streams.size(), 1u);
    sink.kill();
    sink.waitForFinished(TestTime::ms(5000));
}
