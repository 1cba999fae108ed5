/*
 * Runs a Logic against a simulated OBS server and paces the tests by counting its screenshot
 * requests. SetUp fills the tree and the server's inputs before it makes the Logic, and sets
 * pauses and timeouts before a test calls start. After that, show swaps the served picture and
 * waits for further requests, while failures gather in `errors`.
 */
#include "LoopFixture.h"

#include <opencv2/imgcodecs.hpp>

#include "DemoScreens.h"
#include "ScaledTimeouts.h"
#include "TestData.h"
#include "TestTime.h"
#include "other/Const.h"

void useShortPauses(Logic& logic) {
    logic.passPause = std::chrono::milliseconds(5);
    logic.battleEndPause = std::chrono::milliseconds(5);
}

LoopFixture::LoopFixture(std::string source, Screens screens) : source(std::move(source)), screens(screens) {}

void LoopFixture::SetUp() {
    // The region file is read when the Logic is made.
    if (screens == Screens::Demo) {
        tree.writeRegions(DemoScreens::regions());
        DemoScreens::writeTemplates(tree.root());
    } else {
        tree.writeFile("work/json/coordinate.json", kPlainRegions);
    }
    server.setInputs({{source, "av_capture_input_v2"}, {"time", "text_ft2_source_v2"}});
    logic = std::make_unique<Logic>(errors.sink(), tree.folders());
    useShortPauses(*logic);
    logic->timeouts = scaledTimeouts();
}

// The sink handed to the Logic points into `errors`, so the Logic goes while that member still
// lives.
void LoopFixture::TearDown() { logic.reset(); }

SettingsMap LoopFixture::settings(const std::string& password) { return settings(password, source); }

SettingsMap LoopFixture::settings(const std::string& password, const std::string& src, const std::string& matchTime) {
    return {{Const::keyPort, server.portText()},
            {Const::keyPassword, password},
            {Const::keySource, src},
            {Const::keyMatchTime, matchTime}};
}

void LoopFixture::start(const SettingsMap& s) {
    logic->connectObs(s);
    logic->startWorker();
}

bool LoopFixture::passes(int n) {
    return server.waitForRequests("GetSourceScreenshot", server.requestCount("GetSourceScreenshot") + n,
                                  TestTime::ms(20000));
}

void LoopFixture::show(const cv::Mat& screen, int passes) { show(jpegBytes(screen), passes); }

void LoopFixture::show(const std::string& jpeg, int passes) {
    server.setScreenshotSource(source, jpeg);
    // One request more than asked: with the default of 2 it waits for three, the third showing
    // that two passes before it are over.
    ASSERT_TRUE(this->passes(passes + 1));
    ASSERT_TRUE(errors.messages().empty()) << errors.messages()[0].second;
}

std::string LoopFixture::out(const char* name) const { return tree.path(std::string("outputImg/") + name); }

cv::Mat LoopFixture::strip() const { return cv::imread(out("outputSensyutu.jpg")); }
