#include "files/JpegHeader.h"

namespace JpegHeader {

namespace {
constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kSoi = 0xD8;
constexpr unsigned char kEoi = 0xD9;
constexpr unsigned char kSos = 0xDA;
constexpr unsigned char kTem = 0x01;

// SOF0 to SOF15 except DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool isFrameHeader(unsigned char m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }
// Markers without a length field.
bool standsAlone(unsigned char m) { return m == kTem || (m >= 0xD0 && m <= 0xD7); }

int be16(const unsigned char* p) { return (p[0] << 8) | p[1]; }
}  // namespace

std::optional<Size> frameSize(const unsigned char* data, std::size_t size) {
    if (size < 4 || data[0] != kMarker || data[1] != kSoi) return std::nullopt;
    std::size_t i = 2;
    while (i < size) {
        if (data[i] != kMarker) return std::nullopt;  // segments follow one another
        // Any number of fill bytes (0xFF) may come before a marker code.
        while (i < size && data[i] == kMarker) ++i;
        if (i >= size) return std::nullopt;
        const unsigned char m = data[i++];
        if (m == 0x00) return std::nullopt;  // a stuffed byte outside a scan
        if (standsAlone(m)) continue;
        if (m == kSoi || m == kEoi || m == kSos) return std::nullopt;  // no frame header before these
        if (size - i < 2) return std::nullopt;
        const std::size_t length = std::size_t(be16(data + i));
        if (length < 2 || length > size - i) return std::nullopt;
        if (isFrameHeader(m)) {
            // Length, precision (1 byte), height, width, component count.
            if (length < 8) return std::nullopt;
            Size s;
            s.height = be16(data + i + 3);
            s.width = be16(data + i + 5);
            s.components = data[i + 7];
            return s;
        }
        i += length;
    }
    return std::nullopt;
}

}  // namespace JpegHeader
