#pragma once

#include <opencv2/core.hpp>

// The best scores of the two template tests, as pure functions on images in
// memory. Both give the highest TM_CCOEFF_NORMED score over every placement
// of the template wholly inside the crop (-1 to 1).
//
// Both throw cv::Exception where OpenCV refuses the images: an empty crop or
// template, or a template wider or higher than the crop.
namespace TemplateScore {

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

}  // namespace TemplateScore
