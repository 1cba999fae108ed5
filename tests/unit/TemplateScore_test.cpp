// The two template tests' scores, and the tool's tests on drawn screens.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "DemoScreens.h"
#include "WorkTree.h"
#include "logic/ImageRecognition.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateScore.h"

namespace {

// The grey codes the two tests use, fixed by images whose score flips sign
// when the wrong code is used.
TEST(TemplateScoreTest, GreyCodesOfBothTests) {
    // Plain: crop of pure blue and pure red columns; RGB2GRAY makes blue 76 and
    // red 29, so a grey template of 76/29 matches perfectly (BGR2GRAY would
    // swap the two values and give -1).
    cv::Mat crop(8, 8, CV_8UC3), templ(8, 8, CV_8UC3);
    for (int x = 0; x < 8; ++x) {
        bool blue = x % 2 == 0;
        crop.col(x).setTo(blue ? cv::Scalar(255, 0, 0) : cv::Scalar(0, 0, 255));
        templ.col(x).setTo(cv::Scalar::all(blue ? 76 : 29));
    }
    EXPECT_NEAR(TemplateScore::plain(crop, templ), 1.0, 1e-6);

    // Thresholded: (255,255,200) is grey 239 under BGR2GRAY and drops to 0;
    // (200,255,255) is 249 and stays. The template, white where the crop
    // stays bright, is converted without threshold.
    cv::Mat crop2(8, 8, CV_8UC3), templ2(8, 8, CV_8UC3);
    for (int x = 0; x < 8; ++x) {
        bool bright = x % 3 == 0;
        crop2.col(x).setTo(bright ? cv::Scalar(200, 255, 255) : cv::Scalar(255, 255, 200));
        templ2.col(x).setTo(cv::Scalar::all(bright ? 255 : 0));
    }
    EXPECT_NEAR(TemplateScore::nitika(crop2, templ2), 1.0, 1e-6);
    // The plain test's code gives the two colours each other's grey value
    // (239 and 249), so the same images are perfectly anti-correlated.
    EXPECT_NEAR(TemplateScore::plain(crop2, templ2), -1.0, 1e-6);

    // OpenCV refuses an empty crop and a template larger along one side only.
    EXPECT_THROW(TemplateScore::plain(cv::Mat(), templ), cv::Exception);
    EXPECT_THROW(TemplateScore::nitika(crop, cv::Mat(4, 16, CV_8UC3, cv::Scalar::all(9))), cv::Exception);
}

// The tool's screen tests at the catalogue's accuracies, on the screens of
// the demo's layout and of a layout unlike it, each with its own regions and
// templates: every screen template is found on the screens that show it and
// on none of the others.
TEST(TemplateScoreTest, TheToolsScreenTestsFindEachTemplateOnlyWhereItIsShown) {
    using ScreenStep::Test;
    const Test steps[] = {Test::Sensyutu,   Test::Sensyutu2, Test::SensyutuOwari,
                          Test::Aitewomiru, Test::Katimake,  Test::Kousan};
    for (const DemoScreens::Layout* layout : {&DemoScreens::Layout::demo(), &DemoScreens::Layout::unseen()}) {
        WorkTree tree;
        tree.writeRegions(DemoScreens::regions(*layout));
        DemoScreens::writeTemplates(*layout, tree.root());
        ImageRecognition ir(tree.folders());
        struct Screen {
            const char* name;
            cv::Mat picture;
            std::vector<Test> shows;
        };
        const Screen screens[] = {
            {"menu", DemoScreens::menu(), {}},
            {"selection", DemoScreens::selection(*layout, {1}), {Test::Sensyutu, Test::SensyutuOwari}},
            {"selection, second form", DemoScreens::selection(*layout, {1}, true),
             {Test::Sensyutu2, Test::SensyutuOwari}},
            {"selection end", DemoScreens::selectionEnd(*layout), {}},
            {"battle start", DemoScreens::battleStart(*layout), {Test::Aitewomiru}},
            {"battle", DemoScreens::battle(), {}},
            {"result", DemoScreens::result(*layout), {Test::Katimake}},
            {"surrender", DemoScreens::surrender(*layout), {Test::Kousan}},
        };
        for (const Screen& screen : screens) {
            ir.setImg(DemoScreens::jpegRoundTrip(screen.picture));
            for (const Test t : steps) {
                const auto& c = TemplateCatalogue::screen(t);
                const bool shown = std::find(screen.shows.begin(), screen.shows.end(), t) != screen.shows.end();
                EXPECT_EQ(ir.isExistTemplate(c, c.regions.front()), shown)
                    << (layout == &DemoScreens::Layout::demo() ? "demo" : "unseen") << ", " << screen.name << ": "
                    << c.file;
            }
        }
    }
}

// A score passes at its own value and fails just above it.
TEST(TemplateScoreTest, AScorePassesAtItsOwnValueOnly) {
    cv::Mat crop(12, 12, CV_8UC3), templ(6, 6, CV_8UC1);
    cv::randu(crop, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::randu(templ, cv::Scalar::all(0), cv::Scalar::all(255));
    for (const bool thresholded : {false, true}) {
        const TemplateScore::Judgement j = TemplateScore::judge(crop, templ, thresholded);
        ASSERT_TRUE(j.scoreKnown);
        EXPECT_TRUE(j.passes(j.score)) << thresholded;
        EXPECT_FALSE(j.passes(std::nextafter(j.score, 2.0))) << thresholded;
    }
}

// What the one test meets first, for the cases it cannot score: the plain
// test looks at the template before the crop, the thresholded test after;
// what OpenCV refused is kept and raised again unchanged.
TEST(TemplateScoreJudge, StatusOrderAndFailuresTable) {
    const cv::Mat crop(10, 20, CV_8UC3, cv::Scalar(10, 200, 30));
    const cv::Mat fits(4, 8, CV_8UC1, cv::Scalar(90));
    const cv::Mat wide(4, 30, CV_8UC1, cv::Scalar(90));    // larger along one side only
    const cv::Mat bigger(12, 30, CV_8UC1, cv::Scalar(90));  // larger on both sides
    using S = TemplateScore::Status;
    struct Case {
        const char* name;
        cv::Mat crop, templ;
        bool thresholded;
        S status;
        bool scoreKnown, failure;
    };
    const Case cases[] = {
        {"plain, empty crop, no template", cv::Mat(), cv::Mat(), false, S::Missing, false, false},
        {"thresholded, empty crop, no template", cv::Mat(), cv::Mat(), true, S::EmptyRegion, false, true},
        {"plain, empty crop", cv::Mat(), fits, false, S::EmptyRegion, false, true},
        {"thresholded, no template", crop, cv::Mat(), true, S::Missing, false, false},
        {"plain, larger along one side", crop, wide, false, S::TooLarge, false, true},
        {"thresholded, larger on both sides", crop, bigger, true, S::TooLarge, true, false},
        {"plain, fits", crop, fits, false, S::Scored, true, false},
    };
    for (const Case& c : cases) {
        const TemplateScore::Judgement j = TemplateScore::judge(c.crop, c.templ, c.thresholded);
        EXPECT_EQ(j.status, c.status) << c.name;
        EXPECT_EQ(j.scoreKnown, c.scoreKnown) << c.name;
        EXPECT_EQ(bool(j.failure), c.failure) << c.name;
        if (j.failure) EXPECT_THROW(std::rethrow_exception(j.failure), cv::Exception) << c.name;
        EXPECT_EQ(j.passes(-1.0), c.scoreKnown) << c.name;
        EXPECT_EQ(j.matched(-1.0), c.scoreKnown && c.status == S::Scored) << c.name;
    }
}

}  // namespace
