#pragma once

#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "logic/TemplateCatalogue.h"
#include "logic/TemplateScore.h"
#include "other/ConfCoordinate.h"

// The small changes by which capture set-ups differ, applied to a picture
// before a template is scored on it again: the robustness report keeps the
// lowest score of every match under them.
namespace RobustnessReport {

// ---- Perturbations: pure functions on a blue-green-red picture; each gives
// a new picture of the same size and type.
namespace Perturb {
// Every channel value times `gain`, rounded and saturated (0.95: 5 % darker).
cv::Mat brightness(const cv::Mat& bgr, double gain);
// Every channel value's distance from mid grey (128) times `gain`, rounded
// and saturated.
cv::Mat contrast(const cv::Mat& bgr, double gain);
// The content moved `dx` columns right and `dy` rows down (negative: left,
// up); the uncovered edge repeats the picture's border pixels.
cv::Mat shift(const cv::Mat& bgr, int dx, int dy);
// A slight Gaussian blur: 3 x 3 kernel, sigma 0.8.
cv::Mat blur(const cv::Mat& bgr);
// Encoded as JPEG of `quality` (OpenCV's scale) and decoded again.
cv::Mat jpeg(const cv::Mat& bgr, int quality);
}  // namespace Perturb

struct Perturbation {
    std::string name;  // ASCII, no comma: "brightness-5%", "shift-left-2px", "jpeg70"
    std::function<cv::Mat(const cv::Mat&)> apply;
};
// The largest shift among the perturbations, in pixels: a region that holds
// its template with this much room on every side still holds it on every
// shifted picture.
inline constexpr int largestShift = 2;
// The perturbations of the report: brightness and contrast 5 % up and down,
// shifts of 1 to largestShift pixels in each of the four directions, the
// blur, JPEG of quality 70.
const std::vector<Perturbation>& perturbations();

// The capture's colour range set the other way, which is no small change and
// not among the perturbations: the picture as a limited-range capture shows it
// (CaptureHealth::toLimited, "limited-range"), and a limited-range picture
// stretched back to full range (CaptureHealth::toFull, "full-range").
const Perturbation& limitedRange();
const Perturbation& fullRange();

// The tool's score of `test` in `region` of the frame changed by
// `perturbation`: the same as TemplateScore::judge on perturbation.apply(frame),
// but only the part of the frame around the region is changed, which costs a
// fraction of the whole frame.
TemplateScore::Judgement judgePerturbed(const cv::Mat& frame, const ConfCoordinate& table,
                                        const TemplateCatalogue::TemplateTest& test, const std::string& region,
                                        const cv::Mat& greyTemplate, const Perturbation& perturbation);

// The lowest score of `test` in `region` under every perturbation, and the
// index of the perturbation that gave it (the first of equal scores), or none
// when no perturbed picture could be scored.
struct PerturbedLowest {
    double score = 0;
    int perturbation = -1;
};
PerturbedLowest lowestPerturbed(const cv::Mat& frame, const ConfCoordinate& table,
                                const TemplateCatalogue::TemplateTest& test, const std::string& region,
                                const cv::Mat& greyTemplate);

}  // namespace RobustnessReport
