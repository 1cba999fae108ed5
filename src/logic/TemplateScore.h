#pragma once

#include <string>

#include <opencv2/core.hpp>

#include "logic/TemplateCatalogue.h"
#include "other/ConfCoordinate.h"

// The best scores of the two template tests, as pure functions on images in
// memory. Both give the highest TM_CCOEFF_NORMED score over every placement
// of the template wholly inside the crop (-1 to 1).
//
// Both throw cv::Exception where OpenCV refuses the images: an empty crop or
// template, or a template wider or higher than the crop.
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

// The steps the two tests are made of, for callers that must order them
// around reading the template.
cv::Mat plainGrey(const cv::Mat& bgr);       // COLOR_RGB2GRAY
cv::Mat nitikaCrop(const cv::Mat& bgrCrop);  // COLOR_BGR2GRAY, then THRESH_TOZERO at 240
double best(const cv::Mat& grey, const cv::Mat& greyTemplate);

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
    // Whether the tool's test passes: a score at or above `accuracy`.
    bool matched(double accuracy) const { return scoreKnown && status == Status::Scored && score >= accuracy; }
};

// The best score of the template test `test` in `region` of `frame`, with the
// region looked up in `table` and cut by the crop rule, and the template as
// TemplateReader gives it (grey; empty when missing). Never throws for a
// missing template or region, an empty crop or a template larger than the
// crop: the status says which the tool's test would meet first.
Judgement judge(const cv::Mat& frame, const ConfCoordinate& table, const TemplateCatalogue::TemplateTest& test,
                const std::string& region, const cv::Mat& greyTemplate);

}  // namespace TemplateScore
