#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "DemoScreens.h"
#include "WorkTree.h"
#include "logic/ImageRecognition.h"
#include "logic/Logic.h"
#include "logic/RecognitionStep.h"

namespace fs = std::filesystem;

namespace {

// A work tree with the demo screens' region file and templates.
class DemoScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The region table has to be on disk before the recogniser is built, because its
        // constructor reads it and throws when banme1 is missing.
        tree.writeRegions(DemoScreens::regions());
        DemoScreens::writeTemplates(tree.root());
        ir = std::make_unique<ImageRecognition>(tree.folders());
    }

    // Stores the screen as the OBS link delivers it: a JPEG of quality 100.
    void show(const cv::Mat& screen) { ir->setImg(DemoScreens::jpegRoundTrip(screen, 100)); }

    // Entry k is the slot (0 to 5) carrying pick number k + 1, or -1 when no slot shows that
    // number.
    std::vector<int> readPicks() {
        std::vector<int> picks;
        for (int k = 0; k < 4; ++k) picks.push_back(ir->sensyutuNumRecognition(k));
        return picks;
    }

    // A template of the screen tests in the tree.
    std::string situ(const char* name) const { return tree.folders().situationTemplates() + "/" + name; }

    // Declared before the recogniser, so it is destroyed after it.
    WorkTree tree;
    std::unique_ptr<ImageRecognition> ir;
};

}  // namespace

TEST_F(DemoScreensTest, EachTemplateMatchesItsOwnScreenOnly) {
    struct Screen {
        const char* name;
        cv::Mat image;
        std::vector<int> matches;  // indices into `tests`
    };
    struct Probe {
        const char* templ;
        const char* region;
        bool thresholded;
    };
    const Probe tests[] = {
        {"sensyutu.jpg", "sensyutu", false},   {"sensyutu2.jpg", "sensyutu", false},
        {"sensyutuowari.jpg", "sensyutuowari", false}, {"aitewomiru.jpg", "aitewomiru", false},
        {"katimake.jpg", "syoubuni", true},    {"kousan.jpg", "kousan", true},
        {"kati.jpg", "kati", false},           {"make.jpg", "make", false},
    };
    const Screen screens[] = {
        {"menu", DemoScreens::menu(), {}},
        {"selection", DemoScreens::selection({}), {0, 2}},
        {"selection, second form", DemoScreens::selection({}, true), {1, 2}},
        {"selection with picks", DemoScreens::selection({2, 0, 5, 1}), {0, 2}},
        {"selection end", DemoScreens::selectionEnd(), {}},
        {"battle start", DemoScreens::battleStart(), {3}},
        {"battle", DemoScreens::battle(), {}},
        {"result", DemoScreens::result(), {4}},
        {"surrender", DemoScreens::surrender(), {5}},
        {"win", DemoScreens::win(), {6}},
        {"loss", DemoScreens::loss(), {7}},
    };
    std::ostringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    for (const auto& s : screens) {
        show(s.image);
        for (int t = 0; t < static_cast<int>(std::size(tests)); ++t) {
            const Probe& p = tests[t];
            bool own = std::find(s.matches.begin(), s.matches.end(), t) != s.matches.end();
            // Own screen: a clear match; any other: false even at a far lower bar.
            double accuracy = own ? 0.9 : 0.6;
            bool got = p.thresholded ? ir->isExistImageNitika(situ(p.templ), accuracy, p.region)
                                     : ir->isExistImage(situ(p.templ), accuracy, p.region);
            EXPECT_EQ(got, own) << s.name << " / " << p.templ;
        }
    }
    std::cout.rdbuf(old);
    EXPECT_EQ(sink.str(), "");  // every template was there
}

TEST_F(DemoScreensTest, PickMarksReadBackInOrder) {
    struct Case {
        std::vector<int> picked;
        std::vector<int> want;
    };
    // Slots are listed in pick order: {5, 4} marks slot 5 first and slot 4 second, and the two
    // open picks read as -1.
    const Case cases[] = {
        {{}, {-1, -1, -1, -1}},
        {{3}, {3, -1, -1, -1}},
        {{5, 4}, {5, 4, -1, -1}},
        {{2, 0, 5, 1}, {2, 0, 5, 1}},
        {{0, 1, 2, 3}, {0, 1, 2, 3}},
        {{4, 3, 1, 2}, {4, 3, 1, 2}},
    };
    for (const auto& c : cases) {
        show(DemoScreens::selection(c.picked));
        // The pick marks alone must stay under the 24 near-white pixels that make a probe window
        // count.
        EXPECT_FALSE(ir->recognizeBanmeUmu());
        EXPECT_EQ(readPicks(), c.want) << ::testing::PrintToString(c.picked);
    }
    // The confirmation box covers the probe window of slot 2.
    show(DemoScreens::selection({2, 0}, false, true));
    EXPECT_TRUE(ir->recognizeBanmeUmu());
}

TEST_F(DemoScreensTest, ScreensAreFullHdDeterministicAndCaptureSized) {
    const cv::Mat a = DemoScreens::selection({1, 4});
    const cv::Mat b = DemoScreens::selection({1, 4});
    ASSERT_EQ(a.size(), cv::Size(1920, 1080));
    ASSERT_EQ(a.type(), CV_8UC3);
    EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0);
    for (const cv::Mat& m : {DemoScreens::menu(), DemoScreens::battle(), a}) {
        size_t bytes = DemoScreens::toJpeg(m, 100).size();
        EXPECT_GT(bytes, 1400u * 1000);
        EXPECT_LT(bytes, 2200u * 1000);
    }
    // The six tiles lie whole inside "mySensyutu".
    show(a);
    const cv::Mat party = ir->tests(PassFrame(ir->getImg())).cut("mySensyutu");
    ASSERT_GE(party.cols, 570);
    ASSERT_GE(party.rows, 680);
    for (int s = 0; s < 6; ++s) {
        cv::Scalar m = cv::mean(party(cv::Rect(200, 115 * s + 55, 300, 8)));
        cv::Scalar want = DemoScreens::tileColour(s);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(m[ch], want[ch], 20) << "slot " << s;
    }
}

// The pick reader end to end: picks read from the screen become the strip;
// a strip that cannot be written leaves the stored picks as they were.
TEST_F(DemoScreensTest, PickReaderStoresOnlyAfterTheStripIsWritten) {
    Logic logic([](const Failure&) {}, tree.folders());
    ImageRecognition& r = logic.recognition();
    r.setImg(DemoScreens::jpegRoundTrip(DemoScreens::selection({})));
    logic.step().state.myPartyImg = r.tests(PassFrame(r.getImg())).cut("mySensyutu");
    r.initMyPokeImage();
    r.setImg(DemoScreens::jpegRoundTrip(DemoScreens::selection({1, 4})));
    logic.recognizeBanme();
    EXPECT_EQ(logic.step().state.sensyutuPoke, (std::array<int, 4>{1, 4, -1, -1}));
    EXPECT_EQ(logic.step().state.beforeBanmeCount, 2);
    cv::Mat strip = cv::imread(tree.path("outputImg/outputSensyutu.jpg"));
    ASSERT_EQ(strip.size(), cv::Size(1151, 106));

    fs::remove_all(tree.path("outputImg"));
    r.setImg(DemoScreens::jpegRoundTrip(DemoScreens::selection({1, 4, 2})));
    EXPECT_THROW(logic.recognizeBanme(), std::runtime_error);
    EXPECT_EQ(logic.step().state.sensyutuPoke, (std::array<int, 4>{1, 4, -1, -1}));
    EXPECT_EQ(logic.step().state.beforeBanmeCount, 2);
}

namespace {

// A work tree calibrated for `layout` by its own answer key: its regions and
// the templates cut where the layout says.
struct LayoutTree {
    explicit LayoutTree(const DemoScreens::Layout& layout) {
        tree.writeRegions(DemoScreens::regions(layout));
        DemoScreens::writeTemplates(layout, tree.root());
    }
    // The state and the picks after each screen of `match`, screen by screen,
    // as the tool's step makes them from pictures of quality 100.
    std::vector<std::pair<Situation, std::array<int, 4>>> play(const std::vector<DemoScreens::MatchScreen>& match) {
        ImageRecognition recog(tree.folders());
        RecognitionStep step(recog);
        std::vector<std::pair<Situation, std::array<int, 4>>> out;
        std::ostringstream sink;
        std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
        for (const auto& screen : match) {
            step.run(DemoScreens::jpegRoundTrip(screen.picture, 100));
            out.emplace_back(step.state.situation, step.state.sensyutuPoke);
        }
        std::cout.rdbuf(old);
        return out;
    }
    WorkTree tree;
};

}  // namespace

// Each layout's answer key is what the tool makes of its match with the
// layout's own calibration; the unseen layout is unseen indeed: the demo's
// calibration recognises none of its screens, and none of its regions lies
// where the demo's does.
TEST(DemoLayouts, TheMatchGivesTheAnswerKeyWithTheLayoutsOwnCalibrationOnly) {
    using Layout = DemoScreens::Layout;
    for (const Layout* layout : {&Layout::demo(), &Layout::unseen()}) {
        SCOPED_TRACE(layout == &Layout::demo() ? "demo" : "unseen");
        const auto match = DemoScreens::match(*layout);
        LayoutTree own(*layout);
        const auto played = own.play(match);
        ASSERT_EQ(played.size(), match.size());
        for (size_t i = 0; i < match.size(); ++i) {
            EXPECT_EQ(played[i].first, match[i].after) << i << " " << match[i].name;
            EXPECT_EQ(played[i].second, match[i].picks) << i << " " << match[i].name;
        }
        EXPECT_EQ(match.back().picks, (std::array<int, 4>{2, 0, 5, 3}));
    }
    LayoutTree demo(Layout::demo());
    for (const auto& [state, picks] : demo.play(DemoScreens::match(Layout::unseen()))) {
        EXPECT_EQ(state, Situation::FLAT);
        EXPECT_EQ(picks, (std::array<int, 4>{-1, -1, -1, -1}));
    }
    const auto demoRegions = DemoScreens::regions(Layout::demo());
    const auto unseenRegions = DemoScreens::regions(Layout::unseen());
    ASSERT_EQ(unseenRegions.size(), demoRegions.size());
    for (const auto& [name, bounds] : demoRegions.items()) {
        const auto& other = unseenRegions.at(name);
        for (const char* side : {"top", "bottom", "left", "right"})
            EXPECT_NE(other.at(side), bounds.at(side)) << name << " " << side;
    }
}
