#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "logic/TemplateCatalogue.h"
#include "other/ConfCoordinate.h"

// Whether a capture's colour range lets every test of the recognition fire.
//
// Many capture cards send limited-range video: black at 16, white at 235.
// When OBS's video capture device is set to the wrong range, the frame keeps
// those levels, so its brightest white is about 235. The thresholded tests
// keep only grey values above TemplateScore::brightThreshold (240): on such a
// frame their crop is black and they never match, whatever template is cut.
// The plain tests do not notice, since their score ignores a gain in
// brightness.
//
// JPEG lifts a few pixels of a limited-range frame above 240 where white
// meets dark. Limited-range demo screens saved at quality 95 hold 22 to 45
// such pixels out of 2 073 600, and a whole frame of small white text on
// black 481 (at most 245). The levels here leave out the brightest and the
// darkest ringingShare-th of the pixels looked at (1037 pixels of a frame):
// about twice the worst ringing measured, and a fourteenth of the white of
// the smallest white message of the demo screens (14 356 pixels).
namespace CaptureHealth {

// The levels of limited-range video.
inline constexpr int limitedBlack = 16;
inline constexpr int limitedWhite = 235;
// One pixel in this many of those looked at may be JPEG ringing.
inline constexpr long long ringingShare = 2000;
constexpr long long ringingAllowance(long long pixels) { return pixels / ringingShare; }
// A picture without white above the threshold whose brightest level reaches
// this looks like limited-range white (235, a level lower for rounding).
inline constexpr int nearLimitedWhite = limitedWhite - 1;

// The grey levels (COLOR_BGR2GRAY, as the thresholded tests see them) of a
// picture or a region.
struct Levels {
    long long pixels = 0;
    // The lowest and highest grey level, leaving out the ringing allowance
    // of the darkest and of the brightest pixels. 0 for no pixels.
    int darkest = 0;
    int brightest = 0;
    // Pixels the thresholded test keeps: grey above its threshold.
    long long aboveThreshold = 0;

    // More pixels above the threshold than ringing explains.
    bool thresholdReached() const { return aboveThreshold > ringingAllowance(pixels); }
};
Levels levels(const cv::Mat& bgr);

// The colour range that a picture's levels show.
enum class Range {
    Full,     // white above the threshold: thresholdReached()
    Limited,  // no white above the threshold, but white near limitedWhite
    Unknown,  // nothing near white: a dark picture tells nothing
};
Range rangeOf(const Levels& levels);
// "full", "limited", "unknown".
const char* rangeName(Range range);

// A thresholded test's region on a picture.
struct RegionLight {
    const TemplateCatalogue::TemplateTest* test = nullptr;
    std::string region;
    bool present = false;  // in the table and cut to at least a pixel by the crop rule
    Levels levels;         // of the region's crop
    // Whether the test could match here: more of the region's pixels than
    // ringing explains survive its threshold.
    bool canFire() const { return present && levels.thresholdReached(); }
};

struct Health {
    Levels levels;  // of the whole picture
    Range range = Range::Unknown;
    // Each thresholded test of the catalogue in each of its regions, in
    // catalogue order.
    std::vector<RegionLight> thresholded;
};
// The health of a blue-green-red picture with the regions of `table`.
Health measure(const cv::Mat& bgr, const ConfCoordinate& table);

// The picture as a limited-range capture shows it: each channel value v
// becomes 16 + v x 219 / 255, rounded.
cv::Mat toLimited(const cv::Mat& bgr);
// The other way: 16..235 stretched to 0..255 (saturated), as the right
// setting of the colour range shows a limited-range capture.
cv::Mat toFull(const cv::Mat& bgr);

// The colour range of a folder of pictures: Full when one of them is Full
// (a capture that delivers white above the threshold at all is set right),
// Limited when none is but one looks Limited, Unknown otherwise.
Range folderRange(const std::vector<Range>& pictures);

}  // namespace CaptureHealth
