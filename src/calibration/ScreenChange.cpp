#include "calibration/ScreenChange.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace ScreenChange {

Signature signatureOf(const cv::Mat& bgrFrame) {
    if (bgrFrame.empty()) return Signature();
    cv::Mat grey;
    if (bgrFrame.channels() == 3)
        cv::cvtColor(bgrFrame, grey, cv::COLOR_BGR2GRAY);
    else
        grey = bgrFrame;
    const cv::Size blocks(std::max(1, grey.cols / block), std::max(1, grey.rows / block));
    cv::Mat small;
    cv::resize(grey, small, blocks, 0, 0, cv::INTER_AREA);
    Signature out;
    small.convertTo(out, CV_32F);
    return out;
}

namespace {

// The mean of `d` over rows r0..r1-1 and columns c0..c1-1, clipped to it;
// -1 when nothing is left.
double meanOver(const cv::Mat& d, int r0, int r1, int c0, int c1) {
    r0 = std::max(r0, 0);
    c0 = std::max(c0, 0);
    r1 = std::min(r1, d.rows);
    c1 = std::min(c1, d.cols);
    if (r0 >= r1 || c0 >= c1) return -1;
    return cv::mean(d(cv::Range(r0, r1), cv::Range(c0, c1)))[0];
}

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

Difference compare(const Signature& a, const Signature& b, const std::vector<Coordinate>& watched) {
    Difference out;
    if (a.empty() || b.empty() || a.size() != b.size() || a.type() != b.type()) {
        out.changedCells = screenCells;
        out.newScreen = true;
        return out;
    }
    cv::Mat d;
    cv::absdiff(a, b, d);
    for (int r = 0; r < d.rows; r += cellBlocks)
        for (int c = 0; c < d.cols; c += cellBlocks)
            if (meanOver(d, r, r + cellBlocks, c, c + cellBlocks) > cellChange) ++out.changedCells;
    for (const Coordinate& w : watched) {
        // Every block that the rectangle touches.
        const double m = meanOver(d, floorDiv(w.top, block), floorDiv(w.bottom + block - 1, block),
                                  floorDiv(w.left, block), floorDiv(w.right + block - 1, block));
        if (m > watchedChange) ++out.changedWatched;
    }
    out.newScreen = out.changedCells >= screenCells || out.changedWatched > 0;
    return out;
}

Recorder::Recorder(Limits limits, std::vector<Coordinate> watched)
    : limits_(limits), watched_(std::move(watched)), movingGap_(limits.movingGap) {}

Decision Recorder::offer(const Signature& signature, std::chrono::steady_clock::time_point now) {
    if (full()) return Decision::Full;
    if (saved_ == 0 && previous_.empty()) savedAt_ = now;  // the recording began: a moving screen waits from here
    const bool settled = !previous_.empty() && !compare(previous_, signature, watched_).newScreen;
    previous_ = signature;
    if (!last_.empty() && !compare(last_, signature, watched_).newScreen) return Decision::Same;
    if (saved_ > 0 && now - savedAt_ < limits_.minGap) return Decision::TooSoon;
    if (settled) {
        movingGap_ = limits_.movingGap;
    } else {
        if (now - savedAt_ < movingGap_) return Decision::Moving;
        movingGap_ = std::min(movingGap_ * 2, limits_.maxMovingGap);
    }
    last_ = signature;
    savedAt_ = now;
    ++saved_;
    return Decision::Save;
}

}  // namespace ScreenChange
