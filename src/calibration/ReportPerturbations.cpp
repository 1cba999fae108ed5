#include "calibration/ReportPerturbations.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "calibration/CaptureHealth.h"
#include "files/JpegCodec.h"
#include "logic/Crop.h"

namespace RobustnessReport {

namespace Perturb {

cv::Mat brightness(const cv::Mat& bgr, double gain) {
    cv::Mat out;
    bgr.convertTo(out, -1, gain, 0);
    return out;
}

cv::Mat contrast(const cv::Mat& bgr, double gain) {
    cv::Mat out;
    bgr.convertTo(out, -1, gain, 128.0 * (1.0 - gain));
    return out;
}

cv::Mat shift(const cv::Mat& bgr, int dx, int dy) {
    // Whole-pixel moves with nearest-neighbour sampling copy pixels exactly.
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::Mat out;
    cv::warpAffine(bgr, out, move, bgr.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
    return out;
}

cv::Mat blur(const cv::Mat& bgr) {
    cv::Mat out;
    cv::GaussianBlur(bgr, out, cv::Size(3, 3), 0.8);
    return out;
}

cv::Mat jpeg(const cv::Mat& bgr, int quality) {
    std::vector<uchar> bytes;
    cv::Mat decoded;
    if (!JpegCodec::encode(bgr, quality, bytes) || !JpegCodec::decode(bytes.data(), bytes.size(), decoded))
        return cv::Mat();
    return decoded;
}

}  // namespace Perturb

const std::vector<Perturbation>& perturbations() {
    static const std::vector<Perturbation> list = [] {
        // A few percent of brightness and contrast is what two capture cards,
        // or one card on two evenings, differ by; a pixel or two of shift is
        // a capture that is not quite aligned; the blur and the JPEG are a
        // scaler and a stronger compression on the way.
        std::vector<Perturbation> l = {
            {"brightness+5%", [](const cv::Mat& m) { return Perturb::brightness(m, 1.05); }},
            {"brightness-5%", [](const cv::Mat& m) { return Perturb::brightness(m, 0.95); }},
            {"contrast+5%", [](const cv::Mat& m) { return Perturb::contrast(m, 1.05); }},
            {"contrast-5%", [](const cv::Mat& m) { return Perturb::contrast(m, 0.95); }},
        };
        for (int px = 1; px <= largestShift; ++px) {
            const std::string n = std::to_string(px) + "px";
            l.push_back({"shift-right-" + n, [px](const cv::Mat& m) { return Perturb::shift(m, px, 0); }});
            l.push_back({"shift-left-" + n, [px](const cv::Mat& m) { return Perturb::shift(m, -px, 0); }});
            l.push_back({"shift-down-" + n, [px](const cv::Mat& m) { return Perturb::shift(m, 0, px); }});
            l.push_back({"shift-up-" + n, [px](const cv::Mat& m) { return Perturb::shift(m, 0, -px); }});
        }
        l.push_back({"blur", [](const cv::Mat& m) { return Perturb::blur(m); }});
        l.push_back({"jpeg70", [](const cv::Mat& m) { return Perturb::jpeg(m, 70); }});
        return l;
    }();
    return list;
}

const Perturbation& limitedRange() {
    static const Perturbation p{"limited-range", [](const cv::Mat& m) { return CaptureHealth::toLimited(m); }};
    return p;
}

const Perturbation& fullRange() {
    static const Perturbation p{"full-range", [](const cv::Mat& m) { return CaptureHealth::toFull(m); }};
    return p;
}

namespace {

// The part of the frame that a perturbation must change so that the pixels
// of the region come out as they would on the whole changed frame: the
// region widened by 16 pixels on every side, out to the 16-pixel grid, within
// the frame. The margin covers the reach of the blur (1 pixel), of the shifts
// (2) and of the JPEG decoder's chroma smoothing; on the grid, the JPEG's
// 16 x 16 blocks are the same blocks as in the whole frame.
cv::Rect perturbationWindow(const cv::Rect& region, const cv::Size& frame) {
    constexpr int grid = 16;
    auto down = [](int v) { return std::max(0, (v - grid) / grid * grid); };
    auto up = [](int v, int limit) { return std::min(limit, (v + grid + grid - 1) / grid * grid); };
    const int left = down(region.x), top = down(region.y);
    return cv::Rect(left, top, up(region.x + region.width, frame.width) - left,
                    up(region.y + region.height, frame.height) - top);
}

}  // namespace

TemplateScore::Judgement judgePerturbed(const cv::Mat& frame, const ConfCoordinate& table,
                                        const TemplateCatalogue::TemplateTest& test, const std::string& region,
                                        const cv::Mat& greyTemplate, const Perturbation& perturbation) {
    const auto it = table.dicCoord.find(region);
    const cv::Rect r = it == table.dicCoord.end() ? cv::Rect() : Crop::rect(it->second, frame.rows, frame.cols);
    // Without pixels to score, the judgement does not depend on them.
    if (r.empty()) return TemplateScore::judge(frame, table, test, region, greyTemplate);
    const cv::Rect w = perturbationWindow(r, frame.size());
    // A copy of its own: OpenCV's blur takes another path for a view into a
    // larger picture, which rounds a few pixels the other way.
    const cv::Mat changed = perturbation.apply(frame(w).clone());
    ConfCoordinate inWindow = table;
    inWindow.dicCoord[region] = Coordinate{r.y - w.y, r.y - w.y + r.height, r.x - w.x, r.x - w.x + r.width};
    return TemplateScore::judge(changed, inWindow, test, region, greyTemplate);
}

PerturbedLowest lowestPerturbed(const cv::Mat& frame, const ConfCoordinate& table,
                                const TemplateCatalogue::TemplateTest& test, const std::string& region,
                                const cv::Mat& greyTemplate) {
    const auto& changes = perturbations();
    PerturbedLowest lowest;
    for (size_t p = 0; p < changes.size(); ++p) {
        const TemplateScore::Judgement j = judgePerturbed(frame, table, test, region, greyTemplate, changes[p]);
        if (!j.scoreKnown || j.status != TemplateScore::Status::Scored) continue;
        if (lowest.perturbation < 0 || j.score < lowest.score) {
            lowest.score = j.score;
            lowest.perturbation = static_cast<int>(p);
        }
    }
    return lowest;
}

}  // namespace RobustnessReport
