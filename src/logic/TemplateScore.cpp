#include "logic/TemplateScore.h"

#include <opencv2/imgproc.hpp>

namespace TemplateScore {

namespace {

// Grey values at or below this become 0 in the thresholded test's crop.
constexpr double kBrightThreshold = 240;

double bestScore(const cv::Mat& grey, const cv::Mat& greyTemplate) {
    cv::Mat scores;
    cv::matchTemplate(grey, greyTemplate, scores, cv::TM_CCOEFF_NORMED);
    double best = 0;
    cv::minMaxLoc(scores, nullptr, &best);
    return best;
}

}  // namespace

double plain(const cv::Mat& bgrCrop, const cv::Mat& bgrTemplate) {
    cv::Mat greyCrop, greyTemplate;
    cv::cvtColor(bgrCrop, greyCrop, cv::COLOR_RGB2GRAY);
    cv::cvtColor(bgrTemplate, greyTemplate, cv::COLOR_RGB2GRAY);
    return bestScore(greyCrop, greyTemplate);
}

double nitika(const cv::Mat& bgrCrop, const cv::Mat& bgrTemplate) {
    cv::Mat greyCrop;
    cv::cvtColor(bgrCrop, greyCrop, cv::COLOR_BGR2GRAY);
    cv::threshold(greyCrop, greyCrop, kBrightThreshold, 255, cv::THRESH_TOZERO);
    cv::Mat greyTemplate;
    cv::cvtColor(bgrTemplate, greyTemplate, cv::COLOR_RGB2GRAY);
    return bestScore(greyCrop, greyTemplate);
}

}  // namespace TemplateScore
