/*
 * Turns the signed bounds of a Coordinate into pixel rectangles and views, each axis resolved on
 * its own before the two are combined.
 */
#include "logic/Crop.h"

#include <algorithm>

namespace Crop {

int resolveBound(int b, int length) {
    if (b < 0) {
        // Widen before adding so that INT_MIN cannot overflow.
        long long v = static_cast<long long>(length) + b;
        return v < 0 ? 0 : static_cast<int>(v);
    }
    return std::min(b, length);
}

std::pair<int, int> resolveAxis(int from, int to, int length) {
    int a = resolveBound(from, length);
    int b = resolveBound(to, length);
    // Bounds -100 and 50 on a length of 1080 become 980 and 50, so b is raised to 980: an extent
    // of 0, never negative.
    if (b <= a) b = a;
    return {a, b};
}

cv::Rect rect(const Coordinate& c, int rows, int cols) {
    auto [top, bottom] = resolveAxis(c.top, c.bottom, rows);
    auto [left, right] = resolveAxis(c.left, c.right, cols);
    return cv::Rect(left, top, right - left, bottom - top);
}

cv::Mat cut(const cv::Mat& frame, const Coordinate& c) {
    cv::Rect r = rect(c, frame.rows, frame.cols);
    if (r.width == 0 || r.height == 0) return cv::Mat();
    return frame(r);
}

}  // namespace Crop
