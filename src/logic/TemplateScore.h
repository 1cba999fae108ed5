#pragma once

#include <exception>
#include <string>

#include <opencv2/core.hpp>

#include "logic/MatchScores.h"
#include "logic/TemplateCatalogue.h"
#include "other/ConfCoordinate.h"

// The template test, in one place. `judge` is the test the tool, the
// calibration studio, the robustness report and the benchmark all run: a crop
// of the frame against a grey template, the highest TM_CCOEFF_NORMED score
// over every placement of the template wholly inside the crop (-1 to 1), or
// why there is none. The grey conversions and the threshold live here only.
//
// plain and nitika give the bare score and throw cv::Exception where OpenCV
// refuses the images: an empty crop or template, or a template wider or
// higher than the crop.
namespace TemplateScore {

// The thresholded test keeps only the grey values above this one (THRESH_TOZERO).
inline constexpr int brightThreshold = 240;

// Plain test: crop and template both converted with COLOR_RGB2GRAY (the
// red-first code on blue-first data, the same weights on both sides).
double plain(const cv::Mat& bgrCrop, const cv::Mat& bgrTemplate);

// Thresholded test: the crop converted with COLOR_BGR2GRAY and thresholded at
// 240 with THRESH_TOZERO (only pixels brighter than 240 keep their value);
// the template converted with COLOR_RGB2GRAY and not thresholded. The crop is
// converted before the template is looked at.
double nitika(const cv::Mat& bgrCrop, const cv::Mat& bgrTemplate);

// The steps the tests are made of: the conversions (a template is made grey
// with plainGrey, as TemplateReader does) and the best score, with where it
// lies when `at` is given.
cv::Mat plainGrey(const cv::Mat& bgr);       // COLOR_RGB2GRAY
cv::Mat nitikaCrop(const cv::Mat& bgrCrop);  // nitikaGrey, then THRESH_TOZERO at 240
cv::Mat nitikaGrey(const cv::Mat& bgr);      // COLOR_BGR2GRAY: the grey the threshold is applied to
double best(const cv::Mat& grey, const cv::Mat& greyTemplate, cv::Point* at = nullptr);
// The crop as the test of its kind sees it: nitikaCrop or plainGrey.
cv::Mat greyCrop(const cv::Mat& bgrCrop, bool thresholded);

// What a template test meets in one region of a frame.
enum class Status {
    Scored,       // `score` holds the best score
    Missing,      // the template file is missing or not a picture
    TooLarge,     // the template is wider or higher than the crop
    EmptyRegion,  // the crop rule cuts the region to nothing
    NoRegion,     // the region is not in the table
};
struct Judgement {
    Status status = Status::Missing;
    double score = 0;  // Scored; for TooLarge, the score OpenCV gives when it accepts the sizes
    bool scoreKnown = false;
    // What OpenCV raised where the test could not be scored (an empty crop, a
    // template larger than the crop along one side only); null otherwise. The
    // tool's test raises it again, so its failure reads as it always has.
    std::exception_ptr failure;
    // Whether a scored test passes: a score at or above `accuracy`.
    bool matched(double accuracy) const { return scoreKnown && status == Status::Scored && score >= accuracy; }
    // The tool's answer: whatever score OpenCV gives (also for a template
    // larger than the crop on both sides) at or above `accuracy`.
    bool passes(double accuracy) const { return scoreKnown && score >= accuracy; }
};

// The template test on a crop (blue-green-red, as cut from the frame) and a
// template as TemplateReader gives it (grey; empty when missing). The status
// is what the tool's test meets first: the thresholded test converts the crop
// before it looks at the template, the plain test the other way round. Never
// throws: what OpenCV refused is kept in `failure`.
Judgement judge(const cv::Mat& crop, const cv::Mat& greyTemplate, bool thresholded);

// The same test, with the template's parts computed once (`templ`, as
// TemplateReader::prepared gives it) and the grey crop's tile spectra kept
// in `spectra` under `cropName` for the next template tested in the same
// crop: the same judgement as above, score for score (MatchScores).
Judgement judge(const cv::Mat& crop, MatchScores::Template& templ, bool thresholded, MatchScores::CropSpectra& spectra,
                const std::string& cropName);

// The template test `test` in `region` of `frame`: the region looked up in
// `table` (NoRegion when it is not there), cut by the crop rule, then judged
// as above.
Judgement judge(const cv::Mat& frame, const ConfCoordinate& table, const TemplateCatalogue::TemplateTest& test,
                const std::string& region, const cv::Mat& greyTemplate);

}  // namespace TemplateScore
