// The region overlay: outlines of every region on a screenshot, and the
// warnings about regions that cannot work.

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "Calibration.h"
#include "CalibrationTree.h"
#include "DemoScreens.h"
#include "RegionOverlay.h"

namespace fs = std::filesystem;

namespace {

cv::Vec3b bgr(const cv::Scalar& s) {
    return cv::Vec3b(static_cast<uchar>(s[0]), static_cast<uchar>(s[1]), static_cast<uchar>(s[2]));
}

TEST_F(CalibrationTest, OverlayOutlinesEveryRegionAtItsPixels) {
    const std::string path = shot("selection", DemoScreens::selection({2, 0}));
    const cv::Mat screenshot = cv::imread(path, cv::IMREAD_COLOR);
    RegionOverlay overlay(tree.work());
    EXPECT_TRUE(overlay.check(screenshot.rows, screenshot.cols).empty());

    const std::string out = tree.path("overlay.png");
    Calibration::writeImage(out, overlay.draw(screenshot));
    const cv::Mat img = cv::imread(out, cv::IMREAD_COLOR);
    ASSERT_EQ(img.size(), screenshot.size());
    ASSERT_EQ(RegionOverlay::lineWidth(1.0), 2);

    // Two-pixel lines just inside each region, nothing just outside it or
    // further in; checked on the left, right and bottom edges.
    struct Case {
        const char* region;
        cv::Scalar colour;
    };
    for (const Case& c : {Case{"sensyutu", RegionOverlay::fileColour}, Case{"kousan", RegionOverlay::fileColour},
                          Case{"banme1", RegionOverlay::fileColour}, Case{"banme4", RegionOverlay::derivedColour},
                          Case{"banme6", RegionOverlay::derivedColour}}) {
        const cv::Rect r = regionRect(c.region);
        // Away from the label in the upper left corner and from crossing lines.
        const int midY = r.y + r.height * 2 / 5, midX = r.x + r.width / 2;
        const cv::Vec3b on = bgr(c.colour);
        for (cv::Point p : {cv::Point(r.x, midY), cv::Point(r.x + 1, midY), cv::Point(r.x + r.width - 1, midY),
                            cv::Point(r.x + r.width - 2, midY), cv::Point(midX, r.y + r.height - 1)})
            EXPECT_EQ(img.at<cv::Vec3b>(p), on) << c.region << " at " << p;
        for (cv::Point p : {cv::Point(r.x - 1, midY), cv::Point(r.x + 2, midY), cv::Point(r.x + r.width, midY),
                            cv::Point(midX, r.y + r.height)})
            EXPECT_EQ(img.at<cv::Vec3b>(p), screenshot.at<cv::Vec3b>(p)) << c.region << " at " << p;
    }
    // banme4 is banme1 moved down 3 x 115 rows.
    EXPECT_EQ(regionRect("banme4"), regionRect("banme1") + cv::Point(0, 345));

    // The probe windows: one-pixel outlines of 9 x 10 pixels.
    const cv::Vec3b probe = bgr(RegionOverlay::probeColour);
    for (int n = 0; n < 6; ++n) {
        const int top = 165 + 115 * n;
        EXPECT_EQ(img.at<cv::Vec3b>(top, 1144), probe) << n;
        EXPECT_EQ(img.at<cv::Vec3b>(top + 9, 1152), probe) << n;
        EXPECT_EQ(img.at<cv::Vec3b>(top + 5, 1148), screenshot.at<cv::Vec3b>(top + 5, 1148)) << n;
        EXPECT_EQ(img.at<cv::Vec3b>(top + 5, 1153), screenshot.at<cv::Vec3b>(top + 5, 1153)) << n;
    }

    // Scaled to half size: the picture and the lines scale with it.
    const cv::Mat half = overlay.draw(screenshot, 0.5);
    EXPECT_EQ(half.size(), cv::Size(960, 540));
    const cv::Rect s = regionRect("sensyutu");
    EXPECT_EQ(half.at<cv::Vec3b>(s.y / 2 + s.height / 4, s.x / 2), bgr(RegionOverlay::fileColour));
}

TEST_F(CalibrationTest, OverlayWarnsAboutRegionsThatCannotWork) {
    auto regions = DemoScreens::regions();
    auto r = [](int top, int bottom, int left, int right) {
        return nlohmann::ordered_json{{"top", top}, {"bottom", bottom}, {"left", left}, {"right", right}};
    };
    regions["kousan"] = r(600, 780, 300, 2100);          // reaches past the right edge
    regions["syoubuni"] = r(500, 500, 400, 1520);        // no rows
    regions["aitewomiru"] = r(300, 400, 660, 760);       // 100 x 100 for a 300 x 300 template
    regions["mySensyutu"] = r(150, 550, 560, 1130);      // 570 x 400
    regions["myPokemon"] = r(-100, 1080, -600, -10);     // negative bounds count from the far edge: fine
    regions["banme1"] = r(700, 794, 1156, 1250);         // banme4 is cut, banme5 and banme6 fall off
    regions.erase("opoPokemon");
    tree.writeRegions(regions);
    fs::remove(situ(tree.root(), "sensyutu2.jpg"));

    RegionOverlay overlay(tree.work());
    using P = RegionOverlay::Problem;
    std::set<std::pair<P, std::string>> got;
    for (const auto& w : overlay.check(1080, 1920)) {
        got.insert({w.problem, w.region});
        EXPECT_FALSE(w.message.empty());
        EXPECT_EQ(w.message.find('\n'), std::string::npos);
    }
    const std::set<std::pair<P, std::string>> want = {
        {P::OutsideFrame, "kousan"},
        {P::Empty, "syoubuni"},
        {P::TemplateTooLarge, "aitewomiru"},
        {P::PartyTooSmall, "mySensyutu"},
        {P::OutsideFrame, "banme4"},
        {P::TemplateTooLarge, "banme4"},  // 35 rows left for the 72-row pick marks
        {P::OutsideFrame, "banme5"},
        {P::Empty, "banme5"},
        {P::OutsideFrame, "banme6"},
        {P::Empty, "banme6"},
        {P::MissingRegion, "opoPokemon"},
        {P::TemplateMissing, "sensyutu"},
    };
    EXPECT_EQ(got, want);

    // A screenshot of another size is reported, and every region is checked
    // against that size.
    bool frameSize = false;
    for (const auto& w : overlay.check(720, 1280)) frameSize |= w.problem == P::FrameSize;
    EXPECT_TRUE(frameSize);

    // Drawing copes with empty and cut regions.
    const cv::Mat img = overlay.draw(DemoScreens::selection({}));
    EXPECT_EQ(img.size(), cv::Size(1920, 1080));
}

TEST_F(CalibrationTest, OverlayNeedsAUsableRegionFile) {
    tree.writeFile("work/json/coordinate.json", "{\"sensyutu\": {\"top\": 1}}");
    EXPECT_THROW(RegionOverlay(tree.work()), Calibration::Error);
    fs::remove(tree.path("work/json/coordinate.json"));
    EXPECT_THROW(RegionOverlay(tree.work()), Calibration::Error);
}

}  // namespace
