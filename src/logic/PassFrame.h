#pragma once

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "other/Coordinate.h"

// The picture that one pass reads. The template tests, the captures and the
// pick reader take their pixels from it region by region; only the
// screenshot and the studio ask for the whole picture. It is backed either by
// a decoded frame, or by a Source that produces the pixels of a rectangle on
// demand (for example the bytes of a frame, decoded only as far as it is
// read). Copies share the same pixels.
class PassFrame {
public:
    // What backs a frame that is not decoded whole up front. Its areas are
    // asked from the thread that runs the pass and its whole picture from any
    // thread, so an implementation that decodes lazily locks inside.
    class Source {
    public:
        virtual ~Source() = default;
        // The picture's size (known without decoding it).
        virtual cv::Size size() const = 0;
        // The pixels of `r` (inside size(), not empty), 8-bit blue-green-red:
        // exactly the pixels that the whole picture holds there. The result
        // stays valid as long as the caller holds it.
        virtual cv::Mat area(const cv::Rect& r) const = 0;
        // The whole picture, 8-bit blue-green-red.
        virtual cv::Mat whole() const = 0;
        // Told the rectangles that the pass is about to read, so that it can
        // produce them in one go; nothing by default. May throw what area()
        // throws.
        virtual void prepare(const std::vector<cv::Rect>& rects) const { (void)rects; }
    };

    PassFrame() = default;
    // A decoded picture (may be empty: no frame).
    explicit PassFrame(cv::Mat decoded);
    explicit PassFrame(std::shared_ptr<const Source> source);

    bool empty() const;
    cv::Size size() const;
    int rows() const { return size().height; }
    int cols() const { return size().width; }

    // The pixels of `r`, which must lie inside the picture; empty for an
    // empty rectangle.
    cv::Mat area(const cv::Rect& r) const;
    // The region `c` by the crop rule (Crop::rect); empty when it cuts
    // nothing.
    cv::Mat cut(const Coordinate& c) const;
    // The whole picture (empty for no frame).
    cv::Mat whole() const;
    // Tells the source the rectangles about to be read (Source::prepare);
    // nothing for a decoded picture.
    void prepare(const std::vector<cv::Rect>& rects) const;

private:
    cv::Mat decoded_;
    std::shared_ptr<const Source> source_;
};
