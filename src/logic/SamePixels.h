#pragma once

#include <cstddef>
#include <cstring>

#include <opencv2/core.hpp>

// Whether two pictures hold the same pixels: the same size and type, and
// every row byte for byte (views into larger frames are compared row by row,
// their gaps left out). What a still scene's kept results are keyed on.
inline bool samePixels(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return false;
    const std::size_t rowBytes = std::size_t(a.cols) * a.elemSize();
    for (int y = 0; y < a.rows; ++y)
        if (std::memcmp(a.ptr(y), b.ptr(y), rowBytes) != 0) return false;
    return true;
}
