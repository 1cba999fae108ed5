// The two template tests' scores, and that they decide as the tool does.

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "CalibrationTree.h"
#include "DemoScreens.h"
#include "logic/ImageRecognition.h"
#include "logic/TemplateScore.h"
#include "other/Crop.h"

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

}  // namespace
