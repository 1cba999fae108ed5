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

// ---- Whether the picture was scaled up from a smaller capture.
//
// The tool asks OBS for 1920 x 1080 pictures. A capture device set to
// 1280 x 720 (or less) delivers a smaller picture, which OBS scales up: the
// frame has the right size but none of the detail that lies above what the
// smaller picture can hold (above a third of a cycle per pixel for 720 rows,
// a quarter for 540). The thresholded tests suffer first: the soft edges of
// white letters fall below their threshold.
//
// The measure: the picture is cut into tiles of 64 x 64 pixels, and each
// tile's spectrum is split into rings. The energy above a third of a cycle
// per pixel (what a 1280 x 720 picture cannot hold) is compared with the
// energy of the coarse detail every size holds. Scaling filters leak a
// little above their limit and JPEG adds a little, so an upscaled picture
// keeps a few percent; a sharp one keeps tens of percent. Only tiles with
// enough coarse detail count (flat areas, gradients and faint noise say
// nothing), and the picture is judged by its sharpest tenth of them, so that
// a sharp picture with a soft background still counts as sharp.
enum class Sharpness {
    Sharp,     // detail above what 1280 x 720 holds
    Upscaled,  // no detail above what 1280 x 720 holds: scaled up from it or from less
    Unknown,   // too little detail to tell (a flat or nearly flat picture)
};
// "sharp", "upscaled", "unknown".
const char* sharpnessName(Sharpness s);

// A tile counts when its coarse detail has at least this mean square (grey
// levels squared, after the tile's window).
inline constexpr double busyTileEnergy = 9;
// At least this many tiles (of 64 x 64 pixels; 480 in a frame) must count.
inline constexpr int leastBusyTiles = 8;
// The fine share at or below which a picture holds no more than a 1280 x 720
// one. Measured on screens drawn by the tests and saved as JPEG of quality
// 95: sharp ones 0.087 to 0.84 (the demo screens 0.13 to 0.36), scaled up
// from 1280 x 720 (bilinear, bicubic, Lanczos) 0.004 to 0.030, from
// 960 x 540 at most 0.003.
inline constexpr double fineShareLimit = 0.06;

struct Detail {
    int busyTiles = 0;  // tiles with enough coarse detail to tell
    // Over the sharpest tenth of the busy tiles: the energy of the detail
    // that a 1280 x 720 picture cannot hold, as a share of the coarse detail's.
    double fineShare = 0;
    Sharpness sharpness = Sharpness::Unknown;
};
// The detail of a blue-green-red picture (any size; meant for frames).
Detail detailOf(const cv::Mat& bgr);
// The sharpness of a folder: Sharp when one picture is (a capture that
// delivers fine detail at all is not scaled up), Upscaled when none is but
// one is Upscaled, Unknown otherwise.
Sharpness folderSharpness(const std::vector<Sharpness>& pictures);

struct Health {
    Levels levels;  // of the whole picture
    Range range = Range::Unknown;
    Detail detail;  // whether the picture was scaled up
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
