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

// A frame number before any frame of the recording.
constexpr int kLongAgo = -1000000000;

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

bool Recorder::heldChange(const Signature& signature) const {
    if (!comparable(last_, signature) || movedAt_.size() != signature.size()) return false;
    cv::Mat d;
    cv::absdiff(last_, signature, d);
    cv::Mat held(d.size(), CV_8U, cv::Scalar(0)), beat(d.size(), CV_8U, cv::Scalar(0));
    int anyHeld = 0;
    for (int r = 0; r < d.rows; ++r) {
        const float* diff = d.ptr<float>(r);
        const int* moved = movedAt_.ptr<int>(r);
        const int* movedBefore = movedBefore_.ptr<int>(r);
        const int* began = changeAt_.ptr<int>(r);
        const int* before = changeBefore_.ptr<int>(r);
        uchar* h = held.ptr<uchar>(r);
        uchar* b = beat.ptr<uchar>(r);
        for (int c = 0; c < d.cols; ++c) {
            h[c] = diff[c] > blockChange && frame_ - moved[c] >= limits_.holdFrames;
            anyHeld += h[c];
            const int gap = began[c] - before[c];
            const bool ticking = frame_ - began[c] <= limits_.beatMost && gap >= limits_.beatLeast &&
                                 gap <= limits_.beatMost;
            // At a frame a second or two, a beat moves in nearly every frame.
            const bool restless = frame_ - movedBefore[c] <= 2;
            b[c] = ticking || restless;
        }
    }
    if (anyHeld < heldBlocks) return false;
    // What holds still beside a beat, directly or through other blocks
    // that hold still, belongs to the beat.
    cv::Mat near, labels;
    cv::dilate(held | beat, near, cv::Mat::ones(2 * beside + 1, 2 * beside + 1, CV_8U));
    const int groups = cv::connectedComponents(near, labels, 8, CV_32S);
    std::vector<uchar> beside(size_t(groups), 0);
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < d.cols; ++c)
            if (beat.at<uchar>(r, c)) beside[size_t(labels.at<int>(r, c))] = 1;
    int count = 0;
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < d.cols; ++c)
            if (held.at<uchar>(r, c) && !beside[size_t(labels.at<int>(r, c))]) ++count;
    return count >= heldBlocks;
}

void Recorder::noteMotion(const cv::Mat& moved, bool whole) {
    for (int r = 0; r < moved.rows; ++r) {
        const uchar* m = moved.ptr<uchar>(r);
        int* last = movedAt_.ptr<int>(r);
        int* lastBefore = movedBefore_.ptr<int>(r);
        int* began = changeAt_.ptr<int>(r);
        int* before = changeBefore_.ptr<int>(r);
        for (int c = 0; c < moved.cols; ++c) {
            if (!m[c]) continue;
            if (whole) {
                // A new screen: no beat carries over.
                began[c] = before[c] = lastBefore[c] = kLongAgo;
            } else {
                // A change begins when the block moves after a frame of rest.
                if (frame_ - last[c] > 1) {
                    before[c] = began[c];
                    began[c] = frame_;
                }
                lastBefore[c] = last[c];
            }
            last[c] = frame_;
        }
    }
}

Decision Recorder::offer(const Signature& signature, std::chrono::steady_clock::time_point now) {
    if (full()) return Decision::Full;
    if (saved_ == 0 && previous_.empty()) savedAt_ = now;  // the recording began: a moving screen waits from here
    ++frame_;
    // When each block moved: every block at the first frame, and at a frame
    // of another size.
    if (!comparable(previous_, signature) || movedAt_.size() != signature.size()) {
        movedAt_ = cv::Mat(signature.size(), CV_32S, cv::Scalar(frame_));
        // What came before the first frame is not known.
        movedBefore_ = cv::Mat(signature.size(), CV_32S, cv::Scalar(kLongAgo));
        changeAt_ = movedBefore_.clone();
        changeBefore_ = movedBefore_.clone();
    }
    const bool settled = !previous_.empty() && !compare(previous_, signature).newScreen;
    movingRun_ = settled ? 0 : movingRun_ + 1;
    if (comparable(previous_, signature)) {
        cv::Mat d;
        cv::absdiff(previous_, signature, d);
        noteMotion(d > blockChange, !settled);
    }
    previous_ = signature;
    const bool whole = last_.empty() || compare(last_, signature).newScreen;
    if (!whole && !heldChange(signature)) return Decision::Same;
    if (saved_ > 0 && now - savedAt_ < limits_.minGap) return Decision::TooSoon;
    if (whole) {
        if (settled) {
            movingGap_ = limits_.movingGap;
        } else {
            if (movingRun_ < limits_.movingFrames || now - savedAt_ < movingGap_) return Decision::Moving;
            movingGap_ = std::min(movingGap_ * 2, limits_.maxMovingGap);
        }
    }
    last_ = signature;
    savedAt_ = now;
    ++saved_;
    return Decision::Save;
}

}  // namespace ScreenChange
