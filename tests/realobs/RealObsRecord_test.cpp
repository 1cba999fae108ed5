// The match record through real OBS Studio: an OBS of its own with a text
// input "record" beside "time"; the demo's two matches (a win, then a
// surrender followed by the loss screen) leave two history rows with their
// pictures, and OBS's "record" reads 「1勝1敗」.
#include <filesystem>
#include <map>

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

TEST(RealObsRecord, TwoDemoMatchesLeaveTwoRowsAndTheRecord) {
    RealObs::Options o;
    o.extraInputs.push_back({"record", "text_ft2_source", "text_ft2_source_v2", {{"text", "--"}}});
    RealObs obs(o);
    obs.start();
    ASSERT_TRUE(obs.running()) << obs.logTail();
    const ObsWsTimeouts timeouts = scaledTimeouts({3000, 3000, 5000, 2000});
    ObsWsClient client(obs.url(), obs.password(), timeouts);
    client.connect();
    ASSERT_TRUE(client.waitIdentified()) << obs.logTail();

    WorkTree tree;
    tree.writeRegions(DemoScreens::regions());
    DemoScreens::writeTemplates(tree.root());
    ErrorLog errors;
    Logic logic(errors.sink(), tree.folders());
    logic.passPause = std::chrono::milliseconds(20);
    logic.battleEndPause = std::chrono::milliseconds(20);
    logic.timeouts = timeouts;
    logic.matchWatcher().recordWords = [](const MatchHistory::Tally& t) { return UserTexts::dayRecord(t.wins, t.losses); };

    auto showInObs = [&](const std::string& path) {
        nlohmann::ordered_json d;
        d["inputName"] = "capture";
        d["inputSettings"] = {{"file", path}};
        ASSERT_TRUE(client.request("SetInputSettings", d).result);
    };
    auto recordText = [&] {
        ObsResponse r = client.request("GetInputSettings", {{"inputName", "record"}});
        return r.result ? r.data.at("inputSettings").value("text", std::string()) : std::string("<failed>");
    };

    const auto screens = DemoScreens::match();
    showInObs(obs.imageFile());
    logic.connectObs({{Const::keyPort, std::to_string(obs.port())},
                      {Const::keyPassword, obs.password()},
                      {Const::keySource, "capture"},
                      {Const::keyMatchTime, "20"}});
    logic.startWorker();
    EXPECT_TRUE(waitUntil([&] { return recordText() == "0勝0敗"; }, TestTime::ms(10000))) << recordText();

    for (std::size_t i = 0; i < screens.size(); ++i) {
        const auto& s = screens[i];
        SCOPED_TRACE(s.name);
        const std::string path = tree.path("screens/" + std::to_string(i) + ".jpg");
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_TRUE(cv::imwrite(path, s.picture, {cv::IMWRITE_JPEG_QUALITY, 100}));
        showInObs(path);
        // The loop has stored a frame of the screen, then `units` frames more.
        cv::Mat seen;
        ASSERT_TRUE(waitUntil(
            [&] { return blockDifference(seen = logic.recognition().getImg(), s.picture) < kSameScreen; }, TestTime::ms(10000)));
        for (int u = 0; u < s.units; ++u) {
            const uchar* before = seen.data;
            ASSERT_TRUE(waitUntil([&] { return (seen = logic.recognition().getImg()).data != before; }, TestTime::ms(10000)));
        }
        ASSERT_TRUE(errors.messages().empty()) << errors.messages()[0].second;
    }
    EXPECT_TRUE(waitUntil([&] { return recordText() == "1勝1敗"; }, TestTime::ms(10000))) << recordText();
    logic.disconnectOBS();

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
