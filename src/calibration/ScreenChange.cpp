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

bool comparable(const Signature& a, const Signature& b) {
    return !a.empty() && !b.empty() && a.size() == b.size() && a.type() == b.type();
}

}  // namespace

Difference compare(const Signature& a, const Signature& b) {
    Difference out;
    if (!comparable(a, b)) {
        out.changedCells = screenCells;
        out.newScreen = true;
        return out;
    }
    cv::Mat d;
    cv::absdiff(a, b, d);
    for (int r = 0; r < d.rows; r += cellBlocks)
        for (int c = 0; c < d.cols; c += cellBlocks)
            if (meanOver(d, r, r + cellBlocks, c, c + cellBlocks) > cellChange) ++out.changedCells;
    out.newScreen = out.changedCells >= screenCells;
    return out;
}

Recorder::Recorder(Limits limits) : limits_(limits), movingGap_(limits.movingGap) {}

bool Recorder::heldChange(const Signature& signature, double now) const {
    if (!comparable(last_, signature) || movedAt_.size() != signature.size()) return false;
    const double hold = std::chrono::duration<double>(limits_.holdStill()).count();
    cv::Mat d;
    cv::absdiff(last_, signature, d);
    int held = 0;
    for (int r = 0; r < d.rows; ++r) {
        const float* diff = d.ptr<float>(r);
        const double* moved = movedAt_.ptr<double>(r);
        const uchar* tick = withTick_.ptr<uchar>(r);
        for (int c = 0; c < d.cols; ++c)
            if (diff[c] > blockChange && now - moved[c] >= hold && !tick[c]) ++held;
    }
    return held >= heldBlocks;
}

void Recorder::noteMotion(const cv::Mat& moved, double now, double frameGap) {
    auto aboutASecond = [](double t) { return t >= tickLeast && t <= tickMost; };
    // A block's change begins when it moves after a frame of rest; it ticks
    // when its last three changes began about a second apart each.
    cv::Mat ticking(moved.size(), CV_8U, cv::Scalar(0));
    std::vector<double> tickBefore;  // when the ticks of this frame ticked before
    for (int r = 0; r < moved.rows; ++r) {
        const uchar* m = moved.ptr<uchar>(r);
        double* last = movedAt_.ptr<double>(r);
        double* began = changeAt_.ptr<double>(r);
        double* before = changeBefore_.ptr<double>(r);
        double* earlier = changeEarlier_.ptr<double>(r);
        uchar* tick = ticking.ptr<uchar>(r);
        for (int c = 0; c < moved.cols; ++c) {
            if (!m[c]) continue;
            if (now - last[c] > frameGap * 1.5) {
                earlier[c] = before[c];
                before[c] = began[c];
                began[c] = now;
                tick[c] = aboutASecond(began[c] - before[c]) && aboutASecond(before[c] - earlier[c]);
                if (tick[c] && std::find(tickBefore.begin(), tickBefore.end(), before[c]) == tickBefore.end())
                    tickBefore.push_back(before[c]);
            }
            last[c] = now;
        }
    }
    // What changed with a tick: what moves in this frame beside it, and what
    // began to change beside it at its tick before (a countdown's tens of
    // seconds turn at its first tick, before the seconds show their beat).
    cv::Mat with = moved.clone();
    for (int r = 0; r < moved.rows; ++r) {
        const double* began = changeAt_.ptr<double>(r);
        uchar* w = with.ptr<uchar>(r);
        for (int c = 0; c < moved.cols; ++c)
            if (std::find(tickBefore.begin(), tickBefore.end(), began[c]) != tickBefore.end()) w[c] = 1;
    }
    cv::Mat near, labels;
    cv::dilate(with, near, cv::Mat::ones(2 * beside + 1, 2 * beside + 1, CV_8U));
    const int groups = cv::connectedComponents(near, labels, 8, CV_32S);
    std::vector<uchar> tickIn(size_t(groups), 0);
    for (int r = 0; r < moved.rows; ++r)
        for (int c = 0; c < moved.cols; ++c)
            if (ticking.at<uchar>(r, c)) tickIn[size_t(labels.at<int>(r, c))] = 1;
    for (int r = 0; r < moved.rows; ++r)
        for (int c = 0; c < moved.cols; ++c) {
            const uchar t = tickIn[size_t(labels.at<int>(r, c))];
            if (moved.at<uchar>(r, c))
                withTick_.at<uchar>(r, c) = t;
            else if (with.at<uchar>(r, c) && t)
                withTick_.at<uchar>(r, c) = 1;
        }
}

Decision Recorder::offer(const Signature& signature, std::chrono::steady_clock::time_point now) {
    if (full()) return Decision::Full;
    if (saved_ == 0 && previous_.empty()) {
        savedAt_ = now;  // the recording began: a moving screen waits from here
        begun_ = now;
    }
    const double seconds = std::chrono::duration<double>(now - begun_).count();
    // When each block moved: every block at the first frame, and at a frame
    // of another size.
    if (!comparable(previous_, signature) || movedAt_.size() != signature.size()) {
        movedAt_ = cv::Mat(signature.size(), CV_64F, cv::Scalar(seconds));
        // What came before the first frame is not known.
        changeAt_ = cv::Mat(signature.size(), CV_64F, cv::Scalar(-1e9));
        changeBefore_ = changeAt_.clone();
        changeEarlier_ = changeAt_.clone();
        withTick_ = cv::Mat(signature.size(), CV_8U, cv::Scalar(0));
    } else {
        cv::Mat d;
        cv::absdiff(previous_, signature, d);
        noteMotion(d > blockChange, seconds, seconds - previousAt_);
    }
    previousAt_ = seconds;
    const bool settled = !previous_.empty() && !compare(previous_, signature).newScreen;
    previous_ = signature;
    const bool whole = last_.empty() || compare(last_, signature).newScreen;
    if (!whole && !heldChange(signature, seconds)) return Decision::Same;
    if (saved_ > 0 && now - savedAt_ < limits_.minGap) return Decision::TooSoon;
    if (whole) {
        if (settled) {
            movingGap_ = limits_.movingGap;
        } else {
            if (now - savedAt_ < movingGap_) return Decision::Moving;
            movingGap_ = std::min(movingGap_ * 2, limits_.maxMovingGap);
        }
    }
    last_ = signature;
    savedAt_ = now;
    ++saved_;
    return Decision::Save;
}

}  // namespace ScreenChange
