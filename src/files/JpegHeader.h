#pragma once

#include <cstddef>
#include <optional>

// The picture size that a JPEG file declares in its frame header (the SOF
// marker segment), read without decoding anything, so that a caller can
// refuse a picture of the wrong size before any pixel buffer exists.
namespace JpegHeader {

struct Size {
    int width = 0;
    int height = 0;
    int components = 0;  // colour components: 1 grey, 3 colour, 4 CMYK
};

// Walks the marker segments from the start-of-image marker to the first
// frame header. Empty when the bytes do not start with a JPEG start-of-image
// marker, a segment runs past the end, or the scan starts (or the image ends)
// before any frame header. Reads each byte at most once.
std::optional<Size> frameSize(const unsigned char* data, std::size_t size);

}  // namespace JpegHeader
