#pragma once

#include <cstddef>

#include <opencv2/core.hpp>

// Pictures in formats other than JPEG (PNG, BMP, ...), decoded by Qt's image
// readers into 8-bit blue-green-red: a template or a screenshot that is a
// lossless picture. OpenCV's image codecs are not needed for them, and a
// program does not load those codecs and the libraries they pull in.
namespace OtherPicture {

// The picture in `size` bytes at `data`, alpha dropped, grey as three equal
// channels; empty when no image reader takes the bytes.
cv::Mat decode(const unsigned char* data, std::size_t size);

}  // namespace OtherPicture
