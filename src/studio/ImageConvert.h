#pragma once

#include <QImage>

#include <opencv2/core.hpp>

// An OpenCV picture for a widget: a deep copy, CV_8UC1 as 8-bit grey and
// CV_8UC3 as blue-green-red (the order of OpenCV's pictures). A null QImage
// for an empty picture or any other type.
QImage toQImage(const cv::Mat& image);
