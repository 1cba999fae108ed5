#include "logic/TemplateScore.h"

#include <opencv2/imgproc.hpp>

namespace TemplateScore {

namespace {
// Grey values at or below this become 0 in the thresholded test's crop.
constexpr double kBrightThreshold = 240;
}  // namespace

cv::Mat plainGrey(const cv::Mat& bgr) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_RGB2GRAY);
    return grey;
}

cv::Mat nitikaCrop(const cv::Mat& bgrCrop) {
    cv::Mat grey;
    cv::cvtColor(bgrCrop, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, grey, kBrightThreshold, 255, cv::THRESH_TOZERO);
    return grey;
}

double best(const cv::Mat& grey, const cv::Mat& greyTemplate) {
    cv::Mat scores;
    cv::matchTemplate(grey, greyTemplate, scores, cv::TM_CCOEFF_NORMED);
    double top = 0;
    cv::minMaxLoc(scores, nullptr, &top);
    return top;
}

double plain(const cv::Mat& bgrCrop, const cv::Mat& bgrTemplate) {
    return best(plainGrey(bgrCrop), plainGrey(bgrTemplate));
}

double nitika(const cv::Mat& bgrCrop, const cv::Mat& bgrTemplate) {
    cv::Mat crop = nitikaCrop(bgrCrop);
    return best(crop, plainGrey(bgrTemplate));
}

}  // namespace TemplateScore
