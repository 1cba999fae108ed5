#pragma once

#include <array>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

// The frames that a loop decodes its screenshots into, used again once every
// holder has let go of them, so that a pass does not allocate (and fault in)
// six megabytes anew. A frame handed out is shared by no other cv::Mat but
// the pool's own: a frame that the current frame store, a screenshot being
// written or a crop view still holds is never written into.
//
// The pool also keeps the JPEG bytes of the last frame decoded with that
// frame: the same bytes again (a still scene) decode to the same pixels, and
// the frame's pixels are copied instead of being decoded anew.
//
// Bounds: kKept frames of 1920 x 1080 x 3 bytes (about 6.2 MB each), of which
// the last decoded is one; when all are held, take() gives a frame of its own
// that is freed with its last holder. The last frame's bytes: one copy, at
// most kKeptJpegBytes (a larger frame is not remembered); of the frames
// decoded by areas, the last one (its frame and its bytes). kKept byte buffers
// for the frames decoded by areas, which keep their JPEG bytes as long as
// they live; a buffer grown past kKeptJpegBytes is freed when let go of. One thread takes frames and buffers; holders may let go on
// any thread.
class JpegFrame;

class FramePool {
public:
    static constexpr int kKept = 3;
    static constexpr std::size_t kKeptJpegBytes = 16u << 20;

    // A 1920 x 1080 blue-green-red frame that no one else holds; its pixels
    // are whatever the frame held before.
    cv::Mat take();

    // The last frame remembered, when `jpeg` is byte for byte what it was
    // decoded from; empty otherwise.
    cv::Mat sameAsLast(const std::vector<unsigned char>& jpeg) const;
    // Remembers `frame` as decoded from `jpeg`.
    void remember(const std::vector<unsigned char>& jpeg, const cv::Mat& frame);
    // Forgets the last frame (a decode failed: nothing is handed on again).
    void forget();

    // The last frame decoded by areas, when `jpeg` is byte for byte what it
    // decodes; null otherwise. Kept as long as it is the last.
    std::shared_ptr<const JpegFrame> sameAsLastByAreas(const std::vector<unsigned char>& jpeg) const;
    void rememberByAreas(std::shared_ptr<const JpegFrame> frame);

    // A buffer for a frame's JPEG bytes that no one else holds (its bytes
    // are whatever it held before).
    std::shared_ptr<std::vector<unsigned char>> takeBytes();

private:
    std::array<cv::Mat, kKept> frames_;
    std::vector<unsigned char> lastJpeg_;
    cv::Mat last_;
    // The byte buffers let go of, for the next frames: shared with every
    // buffer handed out, whose last holder puts it back on any thread.
    std::shared_ptr<const JpegFrame> lastByAreas_;
    struct Shelf;
    std::shared_ptr<Shelf> shelf_;
};
