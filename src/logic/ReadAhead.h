#pragma once

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "logic/PassFrame.h"

// Readies each frame with the rectangles that the pass before read: a frame
// decoded by areas then decodes them in one go from the top, instead of
// starting again from the top for a region above the last one read. Passes in
// the same screen read the same regions; a pass that reads others only reads
// them as it asks for them. One pass at a time, on one thread; the frames
// handed out may be read (whole) on any thread.
class ReadAhead {
public:
    // At most this many rectangles are remembered from a pass.
    static constexpr std::size_t kMaxRects = 64;

    // `frame`, readied with `first` (the rectangles the step reads first) and
    // those read from the frame last handed out; what the pass reads from the
    // frame returned is remembered for the next. Throws what prepare throws.
    PassFrame next(const PassFrame& frame, const std::vector<cv::Rect>& first);

    // The rectangles read so far from the frame last handed out, each once,
    // in the order first read.
    std::vector<cv::Rect> lastRead() const;

    // What a frame handed out records (opaque outside ReadAhead.cpp).
    struct Reads;

private:
    std::shared_ptr<Reads> reads_;
};
