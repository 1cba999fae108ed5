// The template cutter: exact rectangles, named destinations in the template
// folders, and refusal of rectangles outside the picture.

#include <climits>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "Calibration.h"
#include "CalibrationTree.h"
#include "DemoScreens.h"
#include "TemplateCutter.h"
#include "logic/ImageRecognition.h"

namespace fs = std::filesystem;

namespace {

TEST_F(CalibrationTest, CutterCutsExactlyTheRectangle) {
    const std::string path = shot("start", DemoScreens::battleStart());
    // The expected pixels come from the file that cutFile is given, so a loss from storing the
    // shot does not count against the cut.
    const cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
    const std::string out = tree.path("cut.jpg");
    const cv::Rect rect(810, 390, 300, 200);
    TemplateCutter::cutFile(path, rect.x, rect.y, rect.width, rect.height, out, false, false);

    const cv::Mat got = cv::imread(out, cv::IMREAD_COLOR);
    // Stops here on a wrong size, because cv::norm needs two pictures of the same size.
    ASSERT_EQ(got.size(), rect.size());
    // Within JPEG tolerance of the rectangle, and clearly further from the
    // rectangle one pixel off (the screens are finely textured).
    const double values = static_cast<double>(got.total() * got.channels());
    // The mean difference per channel value: the sum of absolute differences over 300 * 200 * 3 =
    // 180000 values.
    const double exact = cv::norm(got, picture(rect), cv::NORM_L1) / values;
    const double shifted = cv::norm(got, picture(rect + cv::Point(1, 0)), cv::NORM_L1) / values;
    EXPECT_LT(exact, 3.0);
    // A fixed limit alone might accept a cut that is one pixel off. Requiring the shifted
    // rectangle to be more than twice as far away ties the result to the exact position.
    EXPECT_GT(shifted, 2 * exact);
    // The whole picture is a valid rectangle too.
    EXPECT_EQ(TemplateCutter::cut(picture, 0, 0, picture.cols, picture.rows).size(), picture.size());
}

TEST_F(CalibrationTest, CutterWritesIntoTheTemplateFolderByName) {
    struct Case {
        const char* name;
        const char* rel;
    };
    const Case cases[] = {
        {"aitewomiru", "recogImg/situation/aitewomiru.jpg"},
        {"sensyutu2.jpg", "recogImg/situation/sensyutu2.jpg"},
        {"kousan", "recogImg/situation/kousan.jpg"},
        {"banme3", "recogImg/sensyutu/banme/banme3.jpg"},
        {"banme1.jpg", "recogImg/sensyutu/banme/banme1.jpg"},
    };
    // Compares which file is meant, not how its path is spelled. fs::equivalent needs existing
    // files, so this loop runs before the template folder is removed below.
    for (const auto& c : cases)
        EXPECT_TRUE(fs::equivalent(TemplateCutter::destination(tree.work(), c.name), tree.path(c.rel))) << c.name;
    // Names must match exactly, including upper and lower case, and carry no folder. "banme5" is
    // refused because the pick templates end at banme4.
    for (const char* bad : {"banme5", "sensyutu3", "", "situation/kousan", "AITEWOMIRU"})
        EXPECT_THROW(TemplateCutter::destination(tree.work(), bad), Calibration::UsageError) << bad;

    // The folder is made when it is missing, and the tool then finds the new
    // template on its screen.
    fs::remove_all(tree.path("recogImg/sensyutu"));
    const std::string sel = shot("sel", DemoScreens::selection({4}));
    // Slots count from 0, so 4 is the fifth one. The cut starts 4 pixels before the mark on both
    // axes and is 8 larger, which leaves a margin of 4 on every side.
    const int markTop = DemoScreens::partyTop + 4 * DemoScreens::slotPitch + DemoScreens::markTopInTile;
    TemplateCutter::cutFile(sel, DemoScreens::markLeft - 4, markTop - 4, DemoScreens::markSize + 8,
                            DemoScreens::markSize + 8, TemplateCutter::destination(tree.work(), "banme1"), false, true);
    ImageRecognition ir(tree.folders());
    ir.setImg(cv::imread(sel, cv::IMREAD_COLOR));
    // Pick index 0 is read with banme1, the template just cut, and the answer is again a slot
    // counted from 0.
    EXPECT_EQ(ir.sensyutuNumRecognition(0), 4);

    // Checked against the region it is searched in.
    const cv::Size frame(1920, 1080);
    // The result is a list of objections, empty when the rectangle suits the test's search region.
    // One rectangle can earn more than one, as the kousan case shows with two.
    EXPECT_TRUE(TemplateCutter::checkAgainstRegions(tree.work(), "aitewomiru", {810, 390, 300, 300}, frame).empty());
    EXPECT_EQ(TemplateCutter::checkAgainstRegions(tree.work(), "aitewomiru", {0, 0, 300, 300}, frame).size(), 1u);
    EXPECT_EQ(TemplateCutter::checkAgainstRegions(tree.work(), "banme2", {1160, 510, 60, 60}, frame).size(), 0u);
    EXPECT_EQ(TemplateCutter::checkAgainstRegions(tree.work(), "kousan", {300, 600, 1320, 200}, frame).size(), 2u);
}

TEST_F(CalibrationTest, CutterRejectsRectanglesOutsideThePicture) {
    const std::string path = shot("menu", DemoScreens::menu());
    const std::string out = tree.path("never.jpg");
    struct Case {
        long long left, top, width, height;
    };
    // Each edge is crossed by a single pixel where possible: 1911 + 10 = 1921 is past the width
    // 1920, and 1071 + 10 = 1081 is past the height 1080. The INT_MAX row has sums that do not fit
    // an int; in long long they come to 4294967294.
    const Case cases[] = {
        {-1, 0, 10, 10},    {0, -1, 10, 10},    {1911, 0, 10, 10}, {0, 1071, 10, 10},
        {0, 0, 0, 10},      {0, 0, 10, -5},     {0, 0, 1921, 1},   {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(TemplateCutter::cutFile(path, c.left, c.top, c.width, c.height, out, false, false),
                     Calibration::Error)
            << c.left << "," << c.top << "," << c.width << "," << c.height;
        // The output path is shared by all cases, so the refusal must come before anything is
        // written there.
        EXPECT_FALSE(fs::exists(out));
    }
    // Missing file and a file that is not a picture.
    EXPECT_THROW(TemplateCutter::cutFile(tree.path("shots/none.jpg"), 0, 0, 1, 1, out, false, false),
                 Calibration::Error);
    // This file exists and can be opened but does not decode as a picture; it is refused with the
    // same error type as a missing one.
    tree.writeFile("shots/text.jpg", "hello");
    EXPECT_THROW(TemplateCutter::cutFile(tree.path("shots/text.jpg"), 0, 0, 1, 1, out, false, false),
                 Calibration::Error);
}

// A pixel stays when its grey value is above 240 and turns black otherwise, so 240 itself goes.
// Channels are in the order blue, green, red: {200, 255, 255} gives 0.114 * 200 + 0.587 * 255 +
// 0.299 * 255, about 249, while {255, 255, 200} gives about 239. A kept pixel holds its own colour
// and is not raised to pure white.
TEST(TemplateCutterTest, WhiteOnBlackKeepsWhatTheThresholdedTestSees) {
    cv::Mat m(1, 4, CV_8UC3);
    m.at<cv::Vec3b>(0, 0) = {241, 241, 241};
    m.at<cv::Vec3b>(0, 1) = {240, 240, 240};
    m.at<cv::Vec3b>(0, 2) = {200, 255, 255};  // grey 249
    m.at<cv::Vec3b>(0, 3) = {255, 255, 200};  // grey 239
    const cv::Mat w = TemplateCutter::whiteOnBlack(m);
    EXPECT_EQ(w.at<cv::Vec3b>(0, 0), cv::Vec3b(241, 241, 241));
    EXPECT_EQ(w.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(w.at<cv::Vec3b>(0, 2), cv::Vec3b(200, 255, 255));
    EXPECT_EQ(w.at<cv::Vec3b>(0, 3), cv::Vec3b(0, 0, 0));
}

}  // namespace
