// The two template tests' scores, and that they decide as the tool does.

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "CalibrationTree.h"
#include "DemoScreens.h"
#include "logic/ImageRecognition.h"
#include "logic/TemplateScore.h"
#include "logic/Crop.h"

namespace fs = std::filesystem;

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

// The scores decide exactly as the tool's tests do: each test is true at an
// accuracy equal to the score and false just above it.
TEST_F(CalibrationTest, ScoresDecideLikeTheToolsTests) {
    ImageRecognition ir(tree.folders());
    struct Case {
        cv::Mat screen;
        const char* templ;
        const char* region;
        bool thresholded;
    };
    const Case cases[] = {
        {DemoScreens::selection({1}), "sensyutu.jpg", "sensyutu", false},
        {DemoScreens::selection({1}), "sensyutu2.jpg", "sensyutu", false},
        {DemoScreens::battleStart(), "aitewomiru.jpg", "aitewomiru", false},
        {DemoScreens::menu(), "sensyutuowari.jpg", "sensyutuowari", false},
        {DemoScreens::result(), "katimake.jpg", "syoubuni", true},
        {DemoScreens::battle(), "kousan.jpg", "kousan", true},
        {DemoScreens::surrender(), "kousan.jpg", "kousan", true},
    };
    for (const auto& c : cases) {
        const cv::Mat frame = DemoScreens::jpegRoundTrip(c.screen);
        ir.setImg(frame);
        const std::string path = situ(tree.root(), c.templ);
        const cv::Mat crop = Crop::cut(frame, ir.coords.at(c.region));
        const cv::Mat templ = cv::imread(path, cv::IMREAD_COLOR);
        const double s = c.thresholded ? TemplateScore::nitika(crop, templ) : TemplateScore::plain(crop, templ);
        auto test = [&](double acc) {
            return c.thresholded ? ir.isExistImageNitika(path, acc, c.region) : ir.isExistImage(path, acc, c.region);
        };
        EXPECT_TRUE(test(s)) << c.templ << " score " << s;
        EXPECT_FALSE(test(std::nextafter(s, 2.0))) << c.templ << " score " << s;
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
