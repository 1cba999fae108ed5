#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "logic/PassFrame.h"

namespace JpegCodec {
class AreaReader;
}

// A frame kept as its JPEG bytes and decoded only as far as it is read: the
// rows (and, where libjpeg allows, the columns) of the areas asked for, each
// pixel exactly as a whole decode gives it. An area below what the current
// decode has passed continues it; one above, or wider than its columns,
// starts a new decode from the bytes. prepare() decodes a known set of areas
// in one decode from the top. The rest of the picture is decoded when the
// whole picture is asked for.
//
// Pixels once decoded are never written again, so that an area handed out
// may be read on one thread while another thread decodes more. Data that
// libjpeg warns about, or that cannot be decoded by areas (progressive,
// arithmetic-coded, CMYK, turned by Exif, cut short), is decoded whole, with
// the result of a whole decode. When that fails, area() and prepare() throw a
// Failure (FrameNotJpeg) and whole() is empty: the pixels of a frame that
// fails are never handed on.
//
// Bounds: the picture's storage (given: a frame of the pool, which it holds as
// long as it lives), the shared bytes, one reader with rows for 16 lines of
// the columns read, and two ints a row.
class JpegFrame final : public PassFrame::Source {
public:
    // `jpeg` holds a JPEG whose header declares `size`; `storage` is a
    // picture of that size, 8-bit blue-green-red, that no one else writes
    // into (its pixels need not be anything).
    JpegFrame(std::shared_ptr<const std::vector<unsigned char>> jpeg, cv::Size size, cv::Mat storage);
    // A frame of the same bytes as `same`: what `same` has decoded so far is
    // copied into `storage` (a still scene costs a copy, not a decode), the
    // rest decoded as it is read.
    JpegFrame(const JpegFrame& same, cv::Mat storage);
    ~JpegFrame() override;

    cv::Size size() const override { return size_; }
    cv::Mat area(const cv::Rect& r) const override;
    cv::Mat whole() const override;

    // Decodes every rectangle of `rects` (clipped to the picture; empty ones
    // are left out), in one decode from the top where they lie below what has
    // been decoded. Throws as area(); with no rectangles, only says whether
    // the frame has failed (bytes that are decoded whole are decoded when
    // the frame is made).
    void prepare(const std::vector<cv::Rect>& rects) const override;

    // Whether every pixel has been decoded (by areas or whole).
    bool decodedWhole() const;

    // The bytes it decodes from.
    const std::shared_ptr<const std::vector<unsigned char>>& jpeg() const { return jpeg_; }

private:
    // Rows [first, second) of `columns`.
    using Band = std::pair<int, int>;
    bool covers(const cv::Rect& r) const;
    // Decodes `bands` (sorted, disjoint) over `columns`; false when the
    // picture cannot be decoded at all.
    bool decode(std::vector<Band> bands, cv::Range columns) const;
    bool decodeWhole() const;
    void copyRow(int y, const unsigned char* pixels, int left, int right) const;
    void throwIfFailed() const;

    const std::shared_ptr<const std::vector<unsigned char>> jpeg_;
    const cv::Size size_;
    const cv::Mat storage_;

    mutable std::mutex m_;
    // Under m_: the columns [first, second) of each row that hold decoded
    // pixels, the current decode and the columns it was asked for, whether
    // everything is decoded, and whether decoding failed.
    mutable std::vector<std::pair<int, int>> done_;
    mutable std::unique_ptr<JpegCodec::AreaReader> reader_;
    mutable cv::Range asked_{0, 0};
    mutable bool whole_ = false;
    mutable bool failed_ = false;
    mutable cv::Size decodedSize_;  // when the whole decode gave another size
};
