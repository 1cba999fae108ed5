#include "logic/TemplateScore.h"

#include <opencv2/imgproc.hpp>

#include "logic/Crop.h"

namespace TemplateScore {

cv::Mat plainGrey(const cv::Mat& bgr) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_RGB2GRAY);
    return grey;
}

cv::Mat nitikaGrey(const cv::Mat& bgr) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

cv::Mat nitikaCrop(const cv::Mat& bgrCrop) {
    cv::Mat grey = nitikaGrey(bgrCrop);
    cv::threshold(grey, grey, brightThreshold, 255, cv::THRESH_TOZERO);
    return grey;
}

cv::Mat greyCrop(const cv::Mat& bgrCrop, bool thresholded) {
    return thresholded ? nitikaCrop(bgrCrop) : plainGrey(bgrCrop);
}

double best(const cv::Mat& grey, const cv::Mat& greyTemplate, cv::Point* at) {
    cv::Mat scores;
    cv::matchTemplate(grey, greyTemplate, scores, cv::TM_CCOEFF_NORMED);
    double top = 0;
    cv::minMaxLoc(scores, nullptr, &top, nullptr, at);
    return top;
}

double plain(const cv::Mat& bgrCrop, const cv::Mat& bgrTemplate) {
    return best(plainGrey(bgrCrop), plainGrey(bgrTemplate));
}

double nitika(const cv::Mat& bgrCrop, const cv::Mat& bgrTemplate) {
    cv::Mat crop = nitikaCrop(bgrCrop);
    return best(crop, plainGrey(bgrTemplate));
}

namespace {

// The judgement of `crop` against `greyTemplate`, its score given by
// `score` (the grey crop -> the best score). The thresholded test converts
// the crop before it looks at the template; the plain test reads the
// template first, so a missing template is told even when the crop is empty.
template <typename Score>
Judgement judgeBy(const cv::Mat& crop, const cv::Mat& greyTemplate, bool thresholded, Score score) {
    Judgement j;
    try {
        cv::Mat grey;
        if (thresholded) grey = greyCrop(crop, true);
        if (greyTemplate.empty()) {
            j.status = Status::Missing;
            return j;
        }
        if (!thresholded) grey = greyCrop(crop, false);
        j.status = (greyTemplate.cols > crop.cols || greyTemplate.rows > crop.rows) ? Status::TooLarge : Status::Scored;
        j.score = score(grey);
        j.scoreKnown = true;
    } catch (const cv::Exception&) {
        // An empty crop, or a template larger than the crop along one side
        // only (OpenCV accepts one larger on both sides and swaps the two).
        if (crop.empty()) j.status = Status::EmptyRegion;
        j.failure = std::current_exception();
    }
    return j;
}

}  // namespace

Judgement judge(const cv::Mat& crop, const cv::Mat& greyTemplate, bool thresholded) {
    return judgeBy(crop, greyTemplate, thresholded, [&](const cv::Mat& grey) { return best(grey, greyTemplate); });
}

Judgement judge(const cv::Mat& crop, MatchScores::Template& templ, bool thresholded, MatchScores::CropSpectra& spectra,
                const std::string& cropName) {
    const cv::Mat& greyTemplate = templ.grey();
    return judgeBy(crop, greyTemplate, thresholded, [&](const cv::Mat& grey) {
        if (!MatchScores::covered(grey, greyTemplate)) return best(grey, greyTemplate);
        cv::Mat scores;
        MatchScores::scores(grey, templ, scores, &spectra, cropName);
        double top = 0;
        cv::minMaxLoc(scores, nullptr, &top);
        return top;
    });
}

Judgement judge(const cv::Mat& frame, const ConfCoordinate& table, const TemplateCatalogue::TemplateTest& test,
                const std::string& region, const cv::Mat& greyTemplate) {
    auto it = table.dicCoord.find(region);
    if (it == table.dicCoord.end()) {
        Judgement j;
        j.status = Status::NoRegion;
        return j;
    }
    return judge(Crop::cut(frame, it->second), greyTemplate, test.thresholded);
}

}  // namespace TemplateScore
