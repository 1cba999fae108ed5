#pragma once

#include <opencv2/core.hpp>

#include "other/Coordinate.h"

// The crop rule, used by every cut of a region from a frame:
// a negative bound counts from the far edge (clamped at 0), a bound past the
// edge is the edge, and a second bound at or before the first gives an empty
// axis.
namespace Crop {
// Resolves one bound against an axis of `length` pixels: a negative bound
// counts from the far edge (clamped at 0), a bound past the edge is the edge.
int resolveBound(int b, int length);
// Resolves one axis: returns [first, second) with second >= first.
std::pair<int, int> resolveAxis(int from, int to, int length);
// The rectangle of `c` inside an image of rows x cols (possibly empty).
cv::Rect rect(const Coordinate& c, int rows, int cols);
// A read-only view of `frame` (no copy); may be empty.
cv::Mat cut(const cv::Mat& frame, const Coordinate& c);
}  // namespace Crop
