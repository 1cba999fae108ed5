#pragma once

#include <array>

#include <opencv2/core.hpp>

// The frames that a loop decodes its screenshots into, used again once every
// holder has let go of them, so that a pass does not allocate (and fault in)
// six megabytes anew. A frame handed out is shared by no other cv::Mat but
// the pool's own: a frame that the current frame store, a screenshot being
// written or a crop view still holds is never written into.
//
// Bound: kKept frames of 1920 x 1080 x 3 bytes (about 6.2 MB each) are kept.
// When all are held, take() gives a frame of its own that is freed with its
// last holder. One thread takes frames; holders may let go on any thread.
class FramePool {
public:
    static constexpr int kKept = 3;

    // A 1920 x 1080 blue-green-red frame that no one else holds; its pixels
    // are whatever the frame held before.
    cv::Mat take();

private:
    std::array<cv::Mat, kKept> frames_;
};
