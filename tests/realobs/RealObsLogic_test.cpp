// The tool's OBS link (Obs) and recognition loop (Logic) against real OBS
// Studio run headless: the shared instance shows a plain grey 1920x1080
// picture in its image source "capture" and has a FreeType text input "time".
#include <chrono>
#include <future>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "DemoScreens.h"
#include "ErrorLog.h"
#include "ObsRequests.h"
#include "RealObs.h"
#include "ScaledTimeouts.h"
#include "Wait.h"
#include "WorkTree.h"
#include "logic/Logic.h"
#include "logic/Obs.h"
#include "obsws/ObsWsClient.h"
#include "other/Const.h"
#include "texts/ToolTexts.h"

namespace {

const char* kSource = "capture";  // the harness's image source

// Short bounds, so that a fault shows as a failure rather than a long wait.
const ObsWsTimeouts kTimeouts = scaledTimeouts({3000, 3000, 5000, 2000});

// A client of the test's own, beside the tool's link, to look at OBS's state.
struct Observer {
    explicit Observer(RealObs& obs) : client(obs.url(), obs.password(), kTimeouts) {
        client.connect();
        identified = client.waitIdentified();
    }
    std::string text(const std::string& input) {
        ObsResponse r = client.request("GetInputSettings", {{"inputName", input}});
        if (!r.result) return "<GetInputSettings failed: " + std::to_string(r.code) + ">";
        return r.data.at("inputSettings").value("text", "<no text>");
    }
    void setText(const std::string& input, const std::string& text) {
        ObsResponse r = client.request("SetInputSettings", setTextRequest(input, text));
        EXPECT_TRUE(r.result) << r.code << " " << r.comment;
    }
    ObsWsClient client;
    bool identified = false;
};

struct RealObsLogic : ::testing::Test {
    RealObs& obs = sharedRealObs();
    WorkTree tree;
    ErrorLog errors;
    std::unique_ptr<Logic> logic;

    void SetUp() override {
        ASSERT_TRUE(obs.running()) << obs.logTail();
        tree.writeRegions(DemoScreens::regions());
        logic = std::make_unique<Logic>(errors.sink(), tree.folders());
        logic->passPause = std::chrono::milliseconds(5);
        logic->battleEndPause = std::chrono::milliseconds(5);
        logic->timeouts = kTimeouts;
    }
    void TearDown() override { logic.reset(); }

    SettingsMap settings(const std::string& password, const std::string& source = kSource,
                         const std::string& matchTime = "20") {
        return {{Const::keyPort, std::to_string(obs.port())},
                {Const::keyPassword, password},
                {Const::keySource, source},
                {Const::keyMatchTime, matchTime}};
    }
    SettingsMap settings() { return settings(obs.password()); }
    void start(const SettingsMap& s) {
        logic->connectObs(s);
        logic->startWorker();
    }
    // Waits (bounded) until the loop has stored a frame other than `before`.
    bool waitForNewFrame(const cv::Mat& before = cv::Mat(), int ms = 15000) {
        return waitUntil(
            [&] {
                cv::Mat now = logic->recognition().getImg();
                return !now.empty() && now.data != before.data;
            },
            ms);
    }
    // Stop on a helper thread: a Stop that hangs fails the test instead of
    // hanging it (the Logic then stays stuck and is leaked on purpose). `ms`
    // is scaled by TestTime.
    bool stopWithin(int ms) {
        auto done = std::async(std::launch::async, [l = logic.get()] { l->disconnectOBS(); });
        if (done.wait_for(std::chrono::milliseconds(TestTime::ms(ms))) == std::future_status::ready) return true;
        logic.release();
        return false;
    }
};

}  // namespace

TEST_F(RealObsLogic, ObsRequestsAgainstRealObs) {
    Obs link(std::to_string(obs.port()), obs.password(), kTimeouts);

    // The screenshot: a data URI of a JPEG of the whole picture.
    std::optional<ObsResponse> shot = link.getScreenshot(kSource);
    ASSERT_TRUE(shot.has_value());
    ASSERT_TRUE(shot->hasImageData);
    EXPECT_EQ(shot->imageData.substr(0, 22), "data:image/jpg;base64,");
    EXPECT_GT(shot->imageData.size(), 1000u);

    // An unknown source is a failed response, not an error; the link stays usable.
    std::optional<ObsResponse> none;
    EXPECT_NO_THROW(none = link.getScreenshot("no such source"));
    EXPECT_FALSE(none.has_value());

    // setText reaches the input; an unknown input is rejected by OBS, quietly.
    Observer look(obs);
    ASSERT_TRUE(look.identified);
    link.setText("time", "07：05");
    EXPECT_EQ(look.text("time"), "07：05");
    EXPECT_NO_THROW(link.setText("no such input", "00：00"));

    std::set<std::string> names;
    nlohmann::json inputs = link.getInputList();
    ASSERT_TRUE(inputs.is_array()) << inputs.dump();
    for (const auto& in : inputs) names.insert(in.at("inputName").get<std::string>());
    EXPECT_EQ(names, (std::set<std::string>{kSource, "time"}));

    link.breakRequest();
    try {
        link.getInputList();
        ADD_FAILURE() << "a request on a closed link succeeded";
    } catch (const Failure& f) {
        EXPECT_EQ(f.link(), LinkFailure::Unidentified) << f.what();
    }
}

TEST_F(RealObsLogic, SourceCheckIsExactAndAMissingSourceFetchesNoFrame) {
    logic->connectObs(settings());
    EXPECT_TRUE(logic->checkSource());
    logic->disconnectOBS();

    // "Capture" is not "capture": the source message, and no pass runs.
    start(settings(obs.password(), "Capture"));
    ASSERT_TRUE(errors.waitFor(1));
    EXPECT_EQ(errors.messages()[0], std::make_pair(std::string(Const::errorTitle), std::string(Const::sourceMessage)));
    logic->disconnectOBS();
    EXPECT_TRUE(logic->recognition().getImg().empty());
    EXPECT_EQ(logic->link(), nullptr);
}

TEST_F(RealObsLogic, PassesStoreFullFramesOfTheSourceAndScreenshotWritesOne) {
    start(settings());
    ASSERT_TRUE(waitForNewFrame()) << obs.logTail();
    cv::Mat first = logic->recognition().getImg();
    ASSERT_TRUE(waitForNewFrame(first));  // the loop goes on pass after pass
    EXPECT_TRUE(logic->takeScreenShot());
    logic->disconnectOBS();
    EXPECT_EQ(logic->link(), nullptr);
    EXPECT_TRUE(errors.messages().empty()) << errors.messages()[0].second;

    cv::Mat frame = logic->recognition().getImg();
    EXPECT_EQ(frame.size(), cv::Size(1920, 1080));
    EXPECT_EQ(frame.type(), CV_8UC3);
    // The harness's picture is mid-grey (128) all over.
    cv::Scalar mean = cv::mean(frame);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean[c], 128, 3) << "channel " << c;

    std::vector<std::filesystem::path> shots;
    for (auto& e : std::filesystem::directory_iterator(tree.path("screenshot"))) shots.push_back(e.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(cv::imread(shots[0].string()).size(), cv::Size(1920, 1080));
}

TEST_F(RealObsLogic, CountdownTextGoesIntoTheTimeInput) {
    Observer look(obs);
    ASSERT_TRUE(look.identified);
    struct Case {
        const char* matchTime;
        std::chrono::milliseconds elapsed;
        const char* shown;
    };
    const Case cases[] = {
        {"20", std::chrono::milliseconds(100), "19：59"},
        {"120", std::chrono::milliseconds(300), "119：59"},
        {"5", std::chrono::minutes(6), "00：00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matchTime);
        look.setText("time", "-");
        logic->connectObs(settings(obs.password(), kSource, c.matchTime));
        logic->step().state.startTime = std::chrono::system_clock::now() - c.elapsed;
        logic->countTime();
        EXPECT_EQ(look.text("time"), c.shown);
        logic->disconnectOBS();
    }
}

TEST_F(RealObsLogic, WrongPasswordEndsTheWorkerWithTheConnectionMessage) {
    ASSERT_NO_THROW(start(settings(obs.password() + "x")));
    ASSERT_TRUE(errors.waitFor(1, 15000));
    EXPECT_EQ(errors.messages()[0].second, UserTexts::connectionMessageFor(FailureKind::ObsWrongPassword));
    EXPECT_TRUE(stopWithin(15000));
    EXPECT_TRUE(logic->recognition().getImg().empty());
    EXPECT_EQ(errors.messages().size(), 1u);
}

// OBS goes away mid-run: the connection message, a prompt Stop, and once OBS
// is back a new Start on the same Logic runs again.
TEST_F(RealObsLogic, KilledObsEndsTheRunAndANewStartWorksAfterItsRestart) {
    start(settings());
    ASSERT_TRUE(waitForNewFrame()) << obs.logTail();
    obs.kill();
    ASSERT_TRUE(errors.waitFor(1, 15000));
    EXPECT_EQ(errors.messages()[0].second, UserTexts::connectionMessageFor(FailureKind::ObsClosed));
    ASSERT_TRUE(stopWithin(15000));
    EXPECT_EQ(logic->link(), nullptr);

    obs.restart();
    cv::Mat last = logic->recognition().getImg();
    ASSERT_FALSE(last.empty());
    start(settings());
    EXPECT_TRUE(waitForNewFrame(last)) << obs.logTail();
    EXPECT_TRUE(stopWithin(15000));
    EXPECT_EQ(errors.messages().size(), 1u);
}
