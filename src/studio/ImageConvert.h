#pragma once

#include <QImage>
#include <opencv2/core.hpp>

// The picture of a cv::Mat as a QImage that owns its pixels (a deep copy):
// 8-bit grey (CV_8UC1) as Format_Grayscale8, 8-bit blue-green-red (CV_8UC3)
// as Format_RGB888. A null QImage for an empty picture or any other type.
QImage toQImage(const cv::Mat& mat);
