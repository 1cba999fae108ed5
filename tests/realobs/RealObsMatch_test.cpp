// A whole match end to end through real OBS Studio: the test switches the
// file of OBS's image source between synthetic game screens (JPEG files of
// quality 100), and the real loop fetches OBS's screenshots of that source,
// recognises them with the demo templates and writes its files and the
// countdown into OBS's "time" input.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BlockDifference.h"
#include "DemoScreens.h"
#include "ErrorLog.h"
#include "ObsRequests.h"
#include "RealObs.h"
#include "TestData.h"
#include "TestTime.h"
#include "ScaledTimeouts.h"
#include "Wait.h"
#include "WorkTree.h"
#include "files/ImageFile.h"
#include "logic/FrameGrab.h"
#include "logic/ImageRecognition.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateReader.h"
#include "logic/TemplateScore.h"
#include "logic/Logic.h"
#include "obsws/ObsWsClient.h"
#include "other/Const.h"

namespace fs = std::filesystem;

namespace {

const char* kSource = "capture";  // the harness's image source
const ObsWsTimeouts kTimeouts = scaledTimeouts({3000, 3000, 5000, 2000});

struct Screen {
    std::string name;
    cv::Mat picture;
};

struct RealObsMatch : ::testing::Test {
    RealObs& obs = sharedRealObs();
    WorkTree tree;
    ErrorLog errors;
    std::unique_ptr<ObsWsClient> client;  // the test's own link, beside the tool's
    std::unique_ptr<Logic> logic;
    std::map<std::string, std::string> files;  // screen name -> JPEG file shown by OBS

    void SetUp() override {
        ASSERT_TRUE(obs.running()) << obs.logTail();
        tree.writeRegions(DemoScreens::regions());
        DemoScreens::writeTemplates(tree.root());
        client = std::make_unique<ObsWsClient>(obs.url(), obs.password(), kTimeouts);
        client->connect();
        ASSERT_TRUE(client->waitIdentified()) << obs.logTail();
        logic = std::make_unique<Logic>(errors.sink(), tree.folders());
        logic->passPause = std::chrono::milliseconds(20);
        logic->battleEndPause = std::chrono::milliseconds(20);
        logic->timeouts = kTimeouts;
    }
    void TearDown() override {
        logic.reset();
        // Back to the harness's own picture before the tree (and the files
        // OBS shows) goes away; wait until OBS renders it, so that later
        // tests see the grey picture they expect.
        if (client && obs.running()) {
            setFile(obs.imageFile());
            cv::Mat grey(1080, 1920, CV_8UC3, cv::Scalar::all(128));
            EXPECT_TRUE(waitUntil([&] { return blockDifference(obsScreenshot(), grey) < kSameScreen; }, 10000));
        }
    }

    // Writes `picture` as a JPEG of quality 100 into the tree, once per name.
    const std::string& fileOf(const Screen& s) {
        auto it = files.find(s.name);
        if (it != files.end()) return it->second;
        std::string path = tree.path("screens/" + s.name + ".jpg");
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_TRUE(cv::imwrite(path, s.picture, {cv::IMWRITE_JPEG_QUALITY, 100}));
        return files[s.name] = path;
    }
    void setFile(const std::string& path) {
        nlohmann::ordered_json d;
        d["inputName"] = kSource;
        d["inputSettings"] = {{"file", path}};
        ObsResponse r = client->request("SetInputSettings", d);
        ASSERT_TRUE(r.result) << r.code << " " << r.comment;
    }
    cv::Mat obsScreenshot() {
        ObsResponse r = client->request("GetSourceScreenshot", screenshotRequest(kSource));
        if (!r.result || !r.hasImageData) return {};
        std::string b64(FrameGrab::dataUriBase64(r.imageData).value_or(""));
        QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(b64));
        return cv::imdecode(std::vector<uchar>(bytes.begin(), bytes.end()), cv::IMREAD_COLOR);
    }
    // Shows `s` in OBS and waits until OBS's own screenshot shows it.
    cv::Mat obsShows(const Screen& s) {
        setFile(fileOf(s));
        cv::Mat shot;
        waitUntil([&] { return blockDifference(shot = obsScreenshot(), s.picture) < kSameScreen; }, 10000);
        return shot;
    }
    std::string timeText() {
        ObsResponse r = client->request("GetInputSettings", {{"inputName", "time"}});
        if (!r.result) return "<GetInputSettings failed>";
        return r.data.at("inputSettings").value("text", "<no text>");
    }
    void setTimeText(const std::string& text) {
        ASSERT_TRUE(client->request("SetInputSettings", setTextRequest("time", text)).result);
    }

    void startRun() {
        logic->connectObs({{Const::keyPort, std::to_string(obs.port())},
                           {Const::keyPassword, obs.password()},
                           {Const::keySource, kSource},
                           {Const::keyMatchTime, "20"}});
        logic->startWorker();
    }
    // Waits (bounded) until the loop has stored a frame other than `before`.
    cv::Mat nextFrame(const cv::Mat& before) {
        cv::Mat now;
        waitUntil(
            [&] {
                now = logic->recognition().getImg();
                return !now.empty() && now.data != before.data;
            },
            10000);
        return now;
    }
    // Shows `s` in OBS and waits until the loop has stored a frame of it and
    // then one frame more: the pass that saw the screen has finished its step.
    void show(const Screen& s) {
        setFile(fileOf(s));
        cv::Mat seen;
        bool ok = waitUntil(
            [&] {
                seen = logic->recognition().getImg();
                return blockDifference(seen, s.picture) < kSameScreen;
            },
            10000);
        ASSERT_TRUE(ok) << "the loop never stored a frame of " << s.name << " (block difference "
                        << blockDifference(seen, s.picture) << ")";
        cv::Mat after = nextFrame(seen);
        ASSERT_NE(after.data, seen.data) << "the loop stopped after " << s.name;
        ASSERT_TRUE(errors.messages().empty()) << errors.messages()[0].second;
    }
    std::string out(const char* name) { return tree.path(std::string("outputImg/") + name); }
    cv::Mat strip() { return cv::imread(out("outputSensyutu.jpg")); }
};

// The mean colour of a plain part of a strip tile (right of the name, above
// the level text), against the slot's base colour.
void expectTileColour(const cv::Mat& strip, int tile, int slot) {
    cv::Scalar want = DemoScreens::tileColour(slot);
    cv::Scalar got = cv::mean(strip(cv::Rect(570 * tile + 460, 5, 100, 50)));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 12) << "tile " << tile << " channel " << c;
}

}  // namespace

// The demo templates were cut from screens after one JPEG round trip; OBS
// decodes the file, renders it and encodes its screenshot anew. Every test
// of the tool must still give on OBS's screenshot what it gives on the round
// trip, and its score (the tool's own template test) must stay on the same
// side of the test's accuracy by a margin, so that a small change in how OBS
// renders cannot flip it. The scores are printed for a look at the margins.
TEST_F(RealObsMatch, TemplatesGiveTheSameResultsOnObsScreenshots) {
    const std::vector<Screen> screens = {
        {"menu", DemoScreens::menu()},
        {"selection0", DemoScreens::selection({})},
        {"selection4", DemoScreens::selection({2, 0, 5, 3})},
        {"selection2nd", DemoScreens::selection({1}, true)},
        {"selectionEnd", DemoScreens::selectionEnd()},
        {"battleStart", DemoScreens::battleStart()},
        {"battle", DemoScreens::battle()},
        {"result", DemoScreens::result()},
        {"surrender", DemoScreens::surrender()},
    };
    using ScreenStep::Test;
    std::vector<const TemplateCatalogue::TemplateTest*> tests;
    for (const Test t : {Test::Sensyutu, Test::Sensyutu2, Test::SensyutuOwari, Test::Aitewomiru, Test::Katimake,
                         Test::Kousan})
        tests.push_back(&TemplateCatalogue::screen(t));
    // How far OBS's score may lie from the round trip's, and how far from the
    // accuracy every score must stay.
    constexpr double kScoreDrift = 0.05;
    constexpr double kMargin = 0.05;
    ImageRecognition recog(tree.folders());
    TemplateReader templates;
    // The tool's own test of a template in its first region of a frame.
    auto judge = [&](const cv::Mat& frame, const TemplateCatalogue::TemplateTest& t) {
        return TemplateScore::judge(frame, recog.coords, t, t.regions.front(),
                                    templates.grey(TemplateCatalogue::path(t, tree.folders())));
    };
    // Everything the tool decides on a frame, as one line.
    auto decisions = [&](const cv::Mat& frame) {
        recog.setImg(frame);
        std::string s;
        for (const auto* t : tests) s += recog.isExistTemplate(*t, t->regions.front()) ? '1' : '0';
        s += " picks";
        for (int k = 0; k < ScreenLayout::pickCount; ++k) s += " " + std::to_string(recog.sensyutuNumRecognition(k));
        s += recog.recognizeBanmeUmu() ? " dialog" : " -";
        return s;
    };

    std::ostringstream table;
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        cv::Mat shot = obsShows(s);
        ASSERT_LT(blockDifference(shot, s.picture), kSameScreen) << "OBS never showed " << s.name;
        cv::Mat roundTrip = DemoScreens::jpegRoundTrip(s.picture);
        EXPECT_EQ(decisions(shot), decisions(roundTrip));
        // Against the drawn picture: the mean difference per channel (a colour
        // shift shows here), and the mean absolute one of OBS and of the round trip.
        cv::Mat_<cv::Vec3s> obsDiff = cv::Mat_<cv::Vec3s>(shot) - cv::Mat_<cv::Vec3s>(s.picture);
        cv::Mat_<cv::Vec3s> rtDiff = cv::Mat_<cv::Vec3s>(roundTrip) - cv::Mat_<cv::Vec3s>(s.picture);
        cv::Scalar bias = cv::mean(obsDiff), obsAbs = cv::mean(cv::abs(obsDiff)), rtAbs = cv::mean(cv::abs(rtDiff));
        char line[300];
        std::snprintf(line, sizeof line,
                      "%-13s BGR shift %+.2f %+.2f %+.2f, |diff| OBS %.2f %.2f %.2f round trip %.2f %.2f %.2f, "
                      "block %.1f:",
                      s.name.c_str(), bias[0], bias[1], bias[2], obsAbs[0], obsAbs[1], obsAbs[2], rtAbs[0], rtAbs[1],
                      rtAbs[2], blockDifference(shot, s.picture));
        table << line;
        for (const auto* t : tests) {
            const TemplateScore::Judgement obs = judge(shot, *t), trip = judge(roundTrip, *t);
            ASSERT_TRUE(obs.scoreKnown && trip.scoreKnown) << t->file;
            EXPECT_NEAR(obs.score, trip.score, kScoreDrift) << t->file;
            EXPECT_GT(std::abs(obs.score - t->accuracy), kMargin) << t->file << " score " << obs.score;
            std::snprintf(line, sizeof line, " %s %.3f/%.3f", t->file.c_str(), obs.score, trip.score);
            table << line;
        }
        table << "\n";
    }
    std::printf("template scores, OBS screenshot / JPEG round trip:\n%s", table.str().c_str());
}

TEST_F(RealObsMatch, WholeMatchThroughObs) {
    const Screen menu{"menu", DemoScreens::menu()};
    const Screen selectionEnd{"selectionEnd", DemoScreens::selectionEnd()};
    const Screen battleStart{"battleStart", DemoScreens::battleStart()};
    const Screen battle{"battle", DemoScreens::battle()};
    const Screen result{"result", DemoScreens::result()};
    const Screen surrender{"surrender", DemoScreens::surrender()};

    setTimeText("--");
    obsShows(menu);
    startRun();
    show(menu);
    EXPECT_FALSE(fs::exists(out("opoPokemon.jpg")));
    EXPECT_FALSE(fs::exists(out("outputSensyutu.jpg")));

    // Selection: both parties captured, the strip reset to 1 x 1.
    show({"selection0", DemoScreens::selection({})});
    cv::Mat opo = cv::imread(out("opoPokemon.jpg")), mine = cv::imread(out("myPokemon.jpg"));
    auto regions = DemoScreens::regions();
    auto size = [&](const char* region) {
        const auto& r = regions[region];
        return cv::Size(r["right"].get<int>() - r["left"].get<int>(), r["bottom"].get<int>() - r["top"].get<int>());
    };
    EXPECT_EQ(opo.size(), size("opoPokemon"));
    EXPECT_EQ(mine.size(), size("myPokemon"));
    EXPECT_EQ(strip().size(), cv::Size(1, 1));

    // Picks 1..4: the strip grows to the right in pick order.
    const std::vector<int> picks = {2, 0, 5, 3};
    const int widths[] = {576, 1151, 1726, 2301};
    for (int n = 1; n <= 4; ++n) {
        std::vector<int> shown(picks.begin(), picks.begin() + n);
        show({"selection" + std::to_string(n), DemoScreens::selection(shown)});
        cv::Mat s = strip();
        ASSERT_EQ(s.size(), cv::Size(widths[n - 1], 106)) << n << " picks";
        for (int t = 0; t < n; ++t) expectTileColour(s, t, picks[t]);
    }

    // Selection over: no countdown yet. Battle start: the countdown goes to "time".
    show(selectionEnd);
    EXPECT_EQ(timeText(), "--");
    show(battleStart);
    std::string text;
    EXPECT_TRUE(waitUntil([&] { return isFirstCountdownText(text = timeText()); }, 10000)) << text;
    show(battle);
    EXPECT_EQ(timeText().rfind("19：", 0), 0u);  // still counting down from 20 minutes

    // Result: the countdown stops and "time" keeps its last text.
    show(result);
    const std::string afterResult = timeText();
    EXPECT_EQ(afterResult.rfind("19：", 0), 0u) << afterResult;
    show(menu);
    cv::Mat f = logic->recognition().getImg();
    for (int i = 0; i < 3; ++i) f = nextFrame(f);
    EXPECT_EQ(timeText(), afterResult);
    EXPECT_EQ(strip().cols, 2301);  // the strip keeps the last selection meanwhile

    // Next selection (second banner form) resets the strip; a surrender ends it.
    fs::remove(out("opoPokemon.jpg"));
    show({"selection2nd0", DemoScreens::selection({}, true)});
    EXPECT_TRUE(fs::exists(out("opoPokemon.jpg")));
    EXPECT_EQ(strip().size(), cv::Size(1, 1));
    show({"selection2nd1", DemoScreens::selection({4}, true)});
    ASSERT_EQ(strip().size(), cv::Size(576, 106));
    expectTileColour(strip(), 0, 4);
    show(selectionEnd);
    setTimeText("--");
    show(battleStart);
    EXPECT_TRUE(waitUntil([&] { return isFirstCountdownText(text = timeText()); }, 10000)) << text;
    show(surrender);
    const std::string afterSurrender = timeText();
    show(menu);
    EXPECT_EQ(timeText(), afterSurrender);

    logic->disconnectOBS();
    EXPECT_EQ(logic->step().state.situation, Situation::MATCHING);
    EXPECT_EQ(logic->step().state.sensyutuPoke, (std::array<int, 4>{4, -1, -1, -1}));
    EXPECT_TRUE(errors.messages().empty());
}


// OBS's image source looks at a file it shows once a second and reloads it
// only when the file's modification time in whole seconds differs from the
// one of the version it loaded. Each round shows a version whose time is a
// second a little ahead (as the last of the tool's rewrites within that
// second has); once the clock is in that second, the tool writes the next
// version, and OBS shows that one too.
TEST_F(RealObsMatch, EveryRewriteOfAShownOutputFileReachesTheScene) {
    const std::string path = tree.path("outputImg/outputSensyutu.jpg");
    auto version = [](int k) {  // dark and bright in turn, a square that moves
        cv::Mat m(1080, 1920, CV_8UC3, cv::Scalar::all(k % 2 ? 200 : 40));
        cv::rectangle(m, cv::Rect(100 + 160 * k, 400, 200, 200), cv::Scalar(40, 220, 120), cv::FILLED);
        return m;
    };
    auto shown = [&](const cv::Mat& picture) {
        return waitUntil([&] { return blockDifference(obsScreenshot(), picture) < kSameScreen; });
    };
    using Clock = std::chrono::system_clock;
    auto secondOf = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    };
    ImageFile::writeJpeg(path, version(0), ImageFile::jpegQuality);
    setFile(path);
    ASSERT_TRUE(shown(version(0)));
    int inTheSameSecond = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const cv::Mat first = version(2 * round + 1), next = version(2 * round + 2);
        // The first version, replaced whole with its time set ahead by more
        // than OBS takes to show it (about a second; scaled).
        const long long second = secondOf(Clock::now()) + 1 + (TestTime::ms(2000) + 999) / 1000;
        const std::string staged = tree.path("outputImg/staged.jpg");
        ASSERT_TRUE(cv::imwrite(staged, first, {cv::IMWRITE_JPEG_QUALITY, ImageFile::jpegQuality}));
        {
            QFile f(QString::fromStdString(staged));
            ASSERT_TRUE(f.open(QIODevice::Append));
            ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(second, Qt::UTC), QFileDevice::FileModificationTime));
        }
        fs::rename(staged, path);
        ASSERT_TRUE(shown(first));
        std::this_thread::sleep_until(Clock::time_point(std::chrono::seconds(second)) + std::chrono::milliseconds(20));
        const auto nextAt = Clock::now();
        ImageFile::writeJpeg(path, next, ImageFile::jpegQuality);
        if (secondOf(nextAt) == second) ++inTheSameSecond;
        EXPECT_TRUE(shown(next)) << (secondOf(nextAt) == second ? "written in the second of the one before"
                                                                : "written a second later or more");
    }
    // The case the rounds are for came (OBS showed the first version before
    // the clock reached its second).
    EXPECT_GT(inTheSameSecond, 0);
}
