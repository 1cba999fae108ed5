#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

// Cuts a template picture out of a screenshot: a rectangle given in frame
// pixels, written as a JPEG of quality 95 either to a file of the caller's
// choice or, by template name, into the folder where the tool looks for it.
class TemplateCutter {
public:
    // The rectangle left, top, width, height of `picture`, copied. Throws
    // Calibration::Error when it is empty or not wholly inside the picture.
    static cv::Mat cut(const cv::Mat& picture, long long left, long long top, long long width, long long height);

    // What the thresholded test keeps of a crop, for the templates of the
    // thresholded tests: pixels whose grey value (COLOR_BGR2GRAY) is above
    // 240 keep their colour, all others become black.
    static cv::Mat whiteOnBlack(const cv::Mat& image);

    // Where the tool reads the template named `name` (its file name, with or
    // without ".jpg"): WORKDIR/../recogImg/situation/<name>.jpg for a screen
    // template, WORKDIR/../recogImg/sensyutu/banme/<name>.jpg for a pick mark.
    // Throws Calibration::UsageError for a name the tool does not use.
    static std::string destination(const std::string& workDir, const std::string& name);

    // Checks a template cut at `rect` of a picture of `pictureSize` against
    // the regions it is tested in (WORKDIR/json/coordinate.json): one line per
    // problem (larger than a region, or outside every region it is searched
    // in). Gives a single note when the region file cannot be read.
    static std::vector<std::string> checkAgainstRegions(const std::string& workDir, const std::string& name,
                                                        const cv::Rect& rect, const cv::Size& pictureSize);

    // Reads `picturePath`, cuts the rectangle, optionally keeps it white on
    // black, and writes it to `outPath` (JPEG quality 95), making the folder
    // of `outPath` when `makeFolder` is set. Throws Calibration::Error.
    static cv::Mat cutFile(const std::string& picturePath, long long left, long long top, long long width,
                           long long height, const std::string& outPath, bool keepWhiteOnBlack, bool makeFolder);
};
