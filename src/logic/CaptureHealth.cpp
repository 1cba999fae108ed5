/*
 * Reduces a picture to a grey histogram and judges from it whether white gets past the
 * recognition's threshold. The levels drawn from that histogram decide the colour range of the
 * whole picture, and the same measurement is repeated on the crop of each thresholded test's
 * region. Separate helpers convert pictures between the two ranges and merge the verdicts of
 * several pictures into one. No state is kept between calls.
 */
#include "logic/CaptureHealth.h"

#include <algorithm>
#include <array>

#include <opencv2/imgproc.hpp>

#include "logic/TemplateScore.h"
#include "other/Crop.h"

namespace CaptureHealth {

namespace {

using Histogram = std::array<long long, 256>;

Histogram histogramOf(const cv::Mat& grey) {
    Histogram h{};
    for (int y = 0; y < grey.rows; ++y) {
        const uchar* row = grey.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x) ++h[row[x]];
    }
    return h;
}

}  // namespace

Levels levels(const cv::Mat& bgr) {
    Levels l;
    if (bgr.empty()) return l;
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    const Histogram h = histogramOf(grey);
    l.pixels = static_cast<long long>(grey.total());
    // Integer division: 2,073,600 pixels give 1036, so the 1037th pixel from each end sets the
    // level. Below 2000 pixels it is 0, leaving the plain minimum and maximum.
    const long long skip = ringingAllowance(l.pixels);
    // The first level from each end past which more than `skip` pixels lie.
    long long seen = 0;
    for (int v = 0; v < 256; ++v)
        if ((seen += h[v]) > skip) {
            l.darkest = v;
            break;
        }
    seen = 0;
    for (int v = 255; v >= 0; --v)
        if ((seen += h[v]) > skip) {
            l.brightest = v;
            break;
        }
    for (int v = TemplateScore::brightThreshold + 1; v < 256; ++v) l.aboveThreshold += h[v];
    return l;
}

Range rangeOf(const Levels& l) {
    if (l.pixels == 0) return Range::Unknown;
    // Must come before the brightest check, since a full-range picture also reaches
    // nearLimitedWhite.
    if (l.thresholdReached()) return Range::Full;
    return l.brightest >= nearLimitedWhite ? Range::Limited : Range::Unknown;
}

const char* rangeName(Range range) {
    switch (range) {
    case Range::Full: return "full";
    case Range::Limited: return "limited";
    case Range::Unknown: return "unknown";
    }
    return "";
}

Health measure(const cv::Mat& bgr, const ConfCoordinate& table) {
    Health h;
    h.levels = levels(bgr);
    h.range = rangeOf(h.levels);
    for (const auto& test : TemplateCatalogue::all()) {
        if (!test.thresholded) continue;
        for (const auto& region : test.regions) {
            RegionLight light;
            light.test = &test;
            light.region = region;
            const auto it = table.dicCoord.find(region);
            if (it != table.dicCoord.end() && !bgr.empty()) {
                const cv::Mat crop = Crop::cut(bgr, it->second);
                light.present = !crop.empty();
                light.levels = levels(crop);
            }
            // Added even when the region is missing or cuts nothing; `present` then stays false
            // and the levels zero.
            h.thresholded.push_back(light);
        }
    }
    return h;
}

cv::Mat toLimited(const cv::Mat& bgr) {
    cv::Mat out;
    const double span = limitedWhite - limitedBlack;
    bgr.convertTo(out, -1, span / 255.0, limitedBlack);
    return out;
}

cv::Mat toFull(const cv::Mat& bgr) {
    cv::Mat out;
    const double gain = 255.0 / (limitedWhite - limitedBlack);
    // Equals (v - 16) x gain: 16 gives 0, 235 gives 255, and values outside saturate.
    bgr.convertTo(out, -1, gain, -limitedBlack * gain);
    return out;
}

Range folderRange(const std::vector<Range>& pictures) {
    // One Full picture outweighs any number of Limited ones.
    if (std::find(pictures.begin(), pictures.end(), Range::Full) != pictures.end()) return Range::Full;
    if (std::find(pictures.begin(), pictures.end(), Range::Limited) != pictures.end()) return Range::Limited;
    return Range::Unknown;
}

}  // namespace CaptureHealth
