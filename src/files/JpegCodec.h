#pragma once

#include <cstddef>
#include <functional>
#include <memory>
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

// Decodes a JPEG a band of rows at a time, from the top down, and only the
// columns asked for: the pixels it gives are exactly those that decode()
// gives there. It decodes each band from a whole row of 8 x 8 blocks (16 rows
// for 4:2:0) above it and a block column either side, so that the chroma
// upsampling at the band's edges sees the neighbours a full decode sees.
//
// It reads only what it can read exactly: a sequential Huffman-coded JPEG of
// one or three components, upright (no Exif turn), that ends with its end
// marker. Anything else, and any data that libjpeg warns about while
// decoding (corrupt or cut short), makes it give up; the caller then decodes
// the whole picture with decode(), which decides what the picture is or why
// it is none. The bytes must outlive the reader. One thread at a time.
class AreaReader {
public:
    // A row of the band, `pixels` holding columns [left(), right()) as 8-bit
    // blue-green-red.
    using RowSink = std::function<void(int y, const unsigned char* pixels)>;

    AreaReader(const unsigned char* data, std::size_t size);
    ~AreaReader();
    AreaReader(const AreaReader&) = delete;
    AreaReader& operator=(const AreaReader&) = delete;

    // Reads the header and readies the decode. False when the picture cannot
    // be read by areas (see above) or libjpeg refuses the header or warns.
    bool open();
    // Starts the decode of columns [left, right) (widened as needed; inside
    // the picture, not empty), opening first when not yet open; once only.
    // False as open(), or for columns outside the picture.
    bool start(int left, int right);
    bool opened() const { return opened_; }
    bool started() const { return started_; }
    // The picture's size (after open).
    cv::Size size() const;
    // The columns each row gives (after a successful start).
    int left() const { return left_; }
    int right() const { return right_; }
    // The first row that read() can still give: a band above it needs a new
    // reader.
    int nextRow() const { return next_; }

    // Gives rows [top, bottom) (nextRow() <= top < bottom <= the height) to
    // `sink`, in order. False when libjpeg fails or warns on the way: the
    // rows given before are exact, the rest is not given; the reader is
    // done then.
    bool read(int top, int bottom, const RowSink& sink);

private:
    struct State;
    std::unique_ptr<State> s_;
    int left_ = 0, right_ = 0, next_ = 0;
    bool usable_ = false;
    bool opened_ = false, started_ = false;
};

}  // namespace JpegCodec
