// Any bytes as a frame's JPEG: the whole decode and the decode by areas never
// fault, and wherever the area decode gives pixels they are the whole
// decode's; where the whole decode refuses the bytes, the frame decoded by
// areas gives none.
#include "FuzzTargets.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "files/JpegCodec.h"
#include "files/JpegHeader.h"
#include "logic/JpegFrame.h"
#include "program/Failure.h"

namespace {

// Pictures larger than this are left out: the fuzzer is after faults, not
// after the time and memory a large picture takes.
constexpr long long kMaxPixels = 1 << 18;

bool same(const cv::Mat& a, const cv::Mat& b) { return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0.0; }

// Rectangles inside `s`, drawn from the input's bytes so that each input
// always asks for the same ones.
std::vector<cv::Rect> rectsFor(const std::uint8_t* data, std::size_t size, cv::Size s) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; i += 1 + size / 64) h = (h ^ data[i]) * 16777619u;
    cv::RNG rng(h);
    std::vector<cv::Rect> out;
    for (int i = 0; i < 4; ++i) {
        const int x = rng.uniform(0, s.width), y = rng.uniform(0, s.height);
        out.push_back(cv::Rect(x, y, rng.uniform(1, s.width - x + 1), rng.uniform(1, s.height - y + 1)));
    }
    return out;
}

}  // namespace

int FuzzTargets::jpeg(const std::uint8_t* data, std::size_t size) {
    // The size is checked from the header first, as the tool checks a
    // frame's: a few bytes may claim a picture of gigabytes.
    const auto header = JpegHeader::frameSize(data, size);
    if (!header || header->width <= 0 || header->height <= 0 ||
        (long long)header->width * header->height > kMaxPixels)
        return 0;
    cv::Mat full;
    const bool decoded = JpegCodec::decode(data, size, full);
    cv::Mat grey;
    JpegCodec::decodeGrey(data, size, grey);
    const cv::Size s(header->width, header->height);
    const std::vector<cv::Rect> rects = rectsFor(data, size, s);

    // The reader alone: what it gives is the whole decode's, and it gives
    // nothing for bytes that the whole decode refuses.
    for (const cv::Rect& r : rects) {
        JpegCodec::AreaReader reader(data, size);
        if (!reader.start(r.x, r.x + r.width)) continue;
        if (reader.size() != s || reader.left() > r.x || reader.right() < r.x + r.width) std::abort();
        cv::Mat got(s, CV_8UC3, cv::Scalar::all(0));
        const bool read = reader.read(r.y, r.y + r.height, [&](int y, const unsigned char* pixels) {
            std::copy(pixels, pixels + (reader.right() - reader.left()) * 3, got.ptr<unsigned char>(y) + reader.left() * 3);
        });
        if (!read) continue;
        if (!decoded || full.size() != s) std::abort();
        const cv::Rect given(reader.left(), r.y, reader.right() - reader.left(), r.height);
        if (!same(got(given), full(given))) std::abort();
    }

    // The frame: prepared, asked, then whole.
    const JpegFrame frame(std::make_shared<const std::vector<unsigned char>>(data, data + size), s,
                          cv::Mat(s, CV_8UC3, cv::Scalar::all(7)));
    const bool wholeIsFrame = decoded && full.size() == s;
    try {
        frame.prepare({rects[0], rects[1]});
        for (const cv::Rect& r : rects)
            if (!wholeIsFrame || !same(frame.area(r), full(r))) std::abort();
    } catch (const Failure&) {
        if (wholeIsFrame) std::abort();
    }
    const cv::Mat whole = frame.whole();
    if (wholeIsFrame ? !same(whole, full) : !whole.empty()) std::abort();
    return 0;
}
