#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

// The largest mean absolute difference, over blocks of 32 x 32 pixels, between
// two frames: at most about 10 levels between a demo screen and OBS's
// screenshot of its JPEG, above 60 between any two different demo screens
// (a single added pick mark included). 255 for frames of another size or type.
inline double blockDifference(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return 255;
    cv::Mat diff, grey, blocks;
    cv::absdiff(a, b, diff);
    cv::cvtColor(diff, grey, cv::COLOR_BGR2GRAY);
    cv::resize(grey, blocks, cv::Size(a.cols / 32, a.rows / 32), 0, 0, cv::INTER_AREA);
    double worst = 0;
    cv::minMaxLoc(blocks, nullptr, &worst);
    return worst;
}

// Below this, two frames show the same demo screen.
constexpr double kSameScreen = 25;
