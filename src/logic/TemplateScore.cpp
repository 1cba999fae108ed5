/*
 * Scores how well a grey template matches one region of a frame. Judging looks the region up, cuts
 * it out, prepares the crop as the chosen test wants and slides the template over it. Nothing is
 * kept between calls, so the outcome depends on the arguments alone.
 */
#include "logic/TemplateScore.h"

#include <opencv2/imgproc.hpp>

#include "other/Crop.h"

namespace TemplateScore {

cv::Mat plainGrey(const cv::Mat& bgr) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_RGB2GRAY);
    return grey;
}

cv::Mat nitikaCrop(const cv::Mat& bgrCrop) {
    cv::Mat grey;
    cv::cvtColor(bgrCrop, grey, cv::COLOR_BGR2GRAY);
    // The bound itself is dropped: grey 240 becomes 0, while 241 stays 241.
    cv::threshold(grey, grey, brightThreshold, 255, cv::THRESH_TOZERO);
    return grey;
}

double best(const cv::Mat& grey, const cv::Mat& greyTemplate) {
    cv::Mat scores;
    // One score per placement: a 100 x 50 crop and a 20 x 10 template give 81 x 41 scores.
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

Judgement judge(const cv::Mat& frame, const ConfCoordinate& table, const TemplateCatalogue::TemplateTest& test,
                const std::string& region, const cv::Mat& greyTemplate) {
    Judgement j;
    auto it = table.dicCoord.find(region);
    if (it == table.dicCoord.end()) {
        j.status = Status::NoRegion;
        return j;
    }
    const cv::Mat crop = Crop::cut(frame, it->second);
    // The plain test reads the template before it looks at the crop, the
    // thresholded test the other way round: report what the tool meets first.
    if (test.thresholded && crop.empty()) {
        j.status = Status::EmptyRegion;
        return j;
    }
    if (greyTemplate.empty()) {
        j.status = Status::Missing;
        return j;
    }
    // When both images are empty, the plain test has already answered Missing and the thresholded
    // one EmptyRegion.
    if (crop.empty()) {
        j.status = Status::EmptyRegion;
        return j;
    }
    // Set before scoring so that it stands even if OpenCV throws; matched() ignores a score that
    // comes with TooLarge.
    j.status = (greyTemplate.cols > crop.cols || greyTemplate.rows > crop.rows) ? Status::TooLarge : Status::Scored;
    try {
        j.score = best(test.thresholded ? nitikaCrop(crop) : plainGrey(crop), greyTemplate);
        j.scoreKnown = true;
    } catch (const cv::Exception&) {
        // OpenCV refuses a template that is larger along one side only.
    }
    return j;
}

}  // namespace TemplateScore
