#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

// JPEG decoding and encoding through libjpeg(-turbo)'s own interface, with
// the settings that OpenCV's image codecs use, so that the pixels decoded and
// the bytes encoded are the ones cv::imdecode(IMREAD_COLOR) and
// cv::imencode(".jpg", IMWRITE_JPEG_QUALITY) give:
// - decoding: every row is written, also for data cut short (the rest comes
//   out as libjpeg fills it after a missing end, as OpenCV's reader does); a
//   grey picture becomes three equal channels, CMYK is converted as OpenCV
//   converts it, and the Exif orientation is applied as OpenCV applies it;
// - encoding: libjpeg's defaults (4:2:0, Huffman tables not optimised, no
//   restart markers) at the given quality with baseline tables.
// Nothing here throws: each call says whether it worked, and why not.
namespace JpegCodec {

// Decodes `size` bytes at `data` into `out` as 8-bit blue-green-red. `out`
// keeps its storage when it already has the picture's size and type (and no
// other cv::Mat shares it: the caller sees to that), otherwise it is
// reallocated. False, with `why` set, when the bytes are no JPEG libjpeg can
// read; `out` holds no usable picture then.
bool decode(const unsigned char* data, std::size_t size, cv::Mat& out, std::string* why = nullptr);

// The same as one 8-bit grey channel, as cv::imdecode(IMREAD_GRAYSCALE)
// gives it: libjpeg's own grey for a colour JPEG (its luma), CMYK converted
// and weighed as OpenCV does.
bool decodeGrey(const unsigned char* data, std::size_t size, cv::Mat& out, std::string* why = nullptr);

// Encodes an 8-bit grey (one channel), blue-green-red (three) or
// blue-green-red-alpha (four, the alpha dropped) picture at `quality`
// (0 to 100, clamped) into `out`. False, with `why` set, for any other
// picture or when libjpeg refuses it.
bool encode(const cv::Mat& image, int quality, std::vector<unsigned char>& out, std::string* why = nullptr);

}  // namespace JpegCodec
