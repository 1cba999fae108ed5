#pragma once

#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "other/Coordinate.h"

// Draws the region table over a screenshot so that a streamer can see where
// the tool looks, and checks the table against the screenshot's size and the
// template pictures.
//
// The table is the one the tool itself builds: the region file read by
// ImageRecognition, with banme2..banme6 derived from banme1.
class RegionOverlay {
public:
    enum class Problem {
        FrameSize,         // the screenshot is not 1920 x 1080
        MissingRegion,     // a region the tool asks for is not in the file
        OutsideFrame,      // part of the region lies beyond the frame and is cut off
        Empty,             // the crop rule cuts the region to nothing
        TemplateMissing,   // a template file tested in the region is missing or unreadable
        TemplateTooLarge,  // a template is wider or higher than the region's crop
        PartyTooSmall,     // "mySensyutu" is smaller than the six slots (570 x 680)
    };
    struct Warning {
        Problem problem;
        std::string region;  // the region concerned ("" for the frame size)
        std::string message; // one line, English / Japanese
    };

    // Region colours (blue, green, red).
    static const cv::Scalar fileColour;     // regions from the region file
    static const cv::Scalar derivedColour;  // banme2..banme6
    static const cv::Scalar probeColour;    // the near-white probe windows

    // Reads workDir/json/coordinate.json and derives banme2..banme6 as the tool
    // does. Templates are looked up in workDir/../recogImg. Throws
    // Calibration::Error when the region file is missing or unusable.
    explicit RegionOverlay(const std::string& workDir);

    // The region table, derived regions included.
    const std::map<std::string, Coordinate>& regions() const { return regions_; }
    static bool isDerived(const std::string& name);

    // Problems of the table for a screenshot of rows x cols pixels.
    std::vector<Warning> check(int rows, int cols) const;

    // The screenshot, scaled by `scale`, with every region outlined (lines of
    // `lineWidth(scale)` pixels drawn just inside the region's crop) and
    // labelled, and a legend in the lower left corner.
    cv::Mat draw(const cv::Mat& screenshot, double scale = 1.0) const;
    static int lineWidth(double scale);

private:
    std::string workDir_;
    std::map<std::string, Coordinate> regions_;
};
