#include "files/JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <opencv2/core.hpp>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace JpegCodec {

namespace {

// The largest picture decoded: OpenCV's own limits for a decoded image.
constexpr long long kMaxSide = 1 << 20;
constexpr long long kMaxPixels = 1LL << 30;
// Rows handed to libjpeg per call (more than any sampling factor needs).
constexpr int kRowsPerCall = 16;

// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back to the call that set `jump`, with the message kept.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr c) {
    auto* e = reinterpret_cast<ErrorManager*>(c->err);
    c->err->format_message(c, e->message);
    std::longjmp(e->jump, 1);
}

// The bytes in memory. Past their end the source has nothing more, and
// libjpeg suspends (as with OpenCV's reader): a header cut short is refused,
// and rows after a cut in the scan are not decoded (readRows).
void noop(j_decompress_ptr) {}

boolean nothingMore(j_decompress_ptr) { return FALSE; }

void skipBytes(j_decompress_ptr c, long count) {
    if (count <= 0) return;
    if (static_cast<unsigned long>(count) > c->src->bytes_in_buffer) {
        c->src->next_input_byte += c->src->bytes_in_buffer;
        c->src->bytes_in_buffer = 0;
        return;
    }
    c->src->next_input_byte += count;
    c->src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

unsigned readU16(const unsigned char* p, bool intel) { return intel ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1]; }
unsigned long readU32(const unsigned char* p, bool intel) {
    return intel ? p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24)
                 : (static_cast<unsigned long>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The orientation tag (0x0112) of the first directory of a TIFF block, the
// payload of an Exif APP1 segment after its six-byte name; 1 when absent.
int orientationOfTiff(const unsigned char* t, std::size_t n) {
    if (n < 8) return 1;
    bool intel;
    if (t[0] == 'I' && t[1] == 'I') intel = true;
    else if (t[0] == 'M' && t[1] == 'M') intel = false;
    else return 1;
    const unsigned long ifd = readU32(t + 4, intel);
    if (ifd > n - 2) return 1;
    const unsigned entries = readU16(t + ifd, intel);
    for (unsigned i = 0; i < entries; ++i) {
        const unsigned long at = ifd + 2 + 12ul * i;
        if (at + 12 > n) return 1;
        if (readU16(t + at, intel) == 0x0112) return int(readU16(t + at + 8, intel));
    }
    return 1;
}

// The Exif orientation of a picture whose header has been read with its APP1
// segments saved: that of the first APP1 segment, 1 when there is none.
int orientationOf(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        if (m->data_length > 6) return orientationOfTiff(m->data + 6, m->data_length - 6);
        return 1;  // only the first APP1 segment counts
    }
    return 1;
}

bool tooLarge(long long width, long long height) {
    return width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels;
}

// Turns a decoded picture as OpenCV turns one for its Exif orientation.
void applyOrientation(int orientation, cv::Mat& m) {
    switch (orientation) {
        case 2: cv::flip(m, m, 1); break;
        case 3: cv::flip(m, m, -1); break;
        case 4: cv::flip(m, m, 0); break;
        case 5: cv::transpose(m, m); break;
        case 6: cv::transpose(m, m); cv::flip(m, m, 1); break;
        case 7: cv::transpose(m, m); cv::flip(m, m, -1); break;
        case 8: cv::transpose(m, m); cv::flip(m, m, 0); break;
        default: break;
    }
}

// CMYK as libjpeg gives it (Adobe's inverted values) to blue-green-red, by
// OpenCV's formula.
void cmykRowToBgr(const unsigned char* cmyk, unsigned char* bgr, int width) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        bgr[2] = static_cast<unsigned char>(k - ((255 - c) * k >> 8));
        bgr[1] = static_cast<unsigned char>(k - ((255 - m) * k >> 8));
        bgr[0] = static_cast<unsigned char>(k - ((255 - y) * k >> 8));
    }
}

// The same, then to grey as OpenCV's reader does (its fixed-point weights).
void cmykRowToGrey(const unsigned char* cmyk, unsigned char* grey, int width) {
    for (int x = 0; x < width; ++x, cmyk += 4) {
        unsigned char bgr[3];
        cmykRowToBgr(cmyk, bgr, 1);
        grey[x] = static_cast<unsigned char>((bgr[0] * 1868 + bgr[1] * 9617 + bgr[2] * 4899 + (1 << 13)) >> 14);
    }
}

// The decode proper. Only plain C data lives between setjmp and longjmp;
// the picture's storage is made before and handed in.
struct DecodeState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_source_mgr src;
};

// Reads the header; false (message in state.err) when libjpeg refuses it.
bool readHeader(DecodeState& s, const unsigned char* data, std::size_t size, bool grey) {
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = errorExit;
    s.err.message[0] = '\0';
    jpeg_create_decompress(&s.cinfo);
    s.src.init_source = noop;
    s.src.fill_input_buffer = nothingMore;
    s.src.skip_input_data = skipBytes;
    s.src.resync_to_restart = jpeg_resync_to_restart;
    s.src.term_source = noop;
    s.src.next_input_byte = data;
    s.src.bytes_in_buffer = size;
    s.cinfo.src = &s.src;
    if (setjmp(s.err.jump)) return false;
    jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&s.cinfo, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(s.err.message, sizeof s.err.message, "the data ends in the header");
        return false;
    }
    const bool cmyk = s.cinfo.num_components == 4;
    s.cinfo.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    s.cinfo.out_color_components = cmyk ? 4 : grey ? 1 : 3;
    return true;
}

// Decodes every row into `out` (already of the picture's size, 8UC3 or 8UC1);
// `cmykRow` is room for one row of four channels when the picture is CMYK.
// Data cut short in the scan: every row after the last one decoded is a copy
// of that row, which is what OpenCV's reader gives (it reads each row through
// one row buffer and does not look at the count read); cut before any row,
// the picture is refused. True once every row is written; what the end of the
// data then says is not looked at, as OpenCV does not look at it.
bool readRows(DecodeState& s, cv::Mat& out, unsigned char* cmykRow) {
    volatile bool rowsRead = false;
    if (setjmp(s.err.jump)) return rowsRead;
    jpeg_start_decompress(&s.cinfo);
    const int height = int(s.cinfo.output_height);
    const int width = int(s.cinfo.output_width);
    if (height != out.rows || width != out.cols) ERREXIT(&s.cinfo, JERR_IMAGE_TOO_BIG);
    JSAMPROW rows[kRowsPerCall];
    while (int(s.cinfo.output_scanline) < height) {
        const int at = int(s.cinfo.output_scanline);
        int got;
        if (cmykRow) {
            rows[0] = cmykRow;
            got = int(jpeg_read_scanlines(&s.cinfo, rows, 1));
            if (got == 1 && out.channels() == 3) cmykRowToBgr(cmykRow, out.ptr<unsigned char>(at), width);
            if (got == 1 && out.channels() == 1) cmykRowToGrey(cmykRow, out.ptr<unsigned char>(at), width);
        } else {
            const int want = std::min(kRowsPerCall, height - at);
            for (int i = 0; i < want; ++i) rows[i] = out.ptr<unsigned char>(at + i);
            got = int(jpeg_read_scanlines(&s.cinfo, rows, JDIMENSION(want)));
        }
        if (got > 0) continue;
        if (at == 0) ERREXIT(&s.cinfo, JERR_INPUT_EMPTY);
        for (int y = at; y < height; ++y)
            std::memcpy(out.ptr<unsigned char>(y), out.ptr<unsigned char>(at - 1), std::size_t(width) * out.elemSize());
        rowsRead = true;
        return true;  // the decompression is suspended: nothing to finish
    }
    rowsRead = true;
    jpeg_finish_decompress(&s.cinfo);
    return true;
}

}  // namespace

namespace {

bool decodeAs(const unsigned char* data, std::size_t size, cv::Mat& out, std::string* why, bool grey) {
    auto fail = [&](const char* message) {
        if (why) *why = message;
        return false;
    };
    if (!data || size == 0) return fail("no bytes");
    DecodeState s{};
    if (!readHeader(s, data, size, grey)) {
        jpeg_destroy_decompress(&s.cinfo);
        return fail(s.err.message);
    }
    const long long width = s.cinfo.image_width, height = s.cinfo.image_height;
    if (tooLarge(width, height)) {
        jpeg_destroy_decompress(&s.cinfo);
        return fail("the picture is too large");
    }
    const int orientation = orientationOf(s.cinfo);
    out.create(int(height), int(width), grey ? CV_8UC1 : CV_8UC3);
    std::vector<unsigned char> cmykRow(s.cinfo.num_components == 4 ? std::size_t(width) * 4 : 0);
    const bool ok = readRows(s, out, cmykRow.empty() ? nullptr : cmykRow.data());
    jpeg_destroy_decompress(&s.cinfo);
    if (!ok) return fail(s.err.message);
    applyOrientation(orientation, out);
    return true;
}

}  // namespace

bool decode(const unsigned char* data, std::size_t size, cv::Mat& out, std::string* why) {
    return decodeAs(data, size, out, why, false);
}

bool decodeGrey(const unsigned char* data, std::size_t size, cv::Mat& out, std::string* why) {
    return decodeAs(data, size, out, why, true);
}

namespace {

struct EncodeState {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
};

bool compress(EncodeState& s, const cv::Mat& image, int quality) {
    if (setjmp(s.err.jump)) return false;
    jpeg_mem_dest(&s.cinfo, &s.bytes, &s.length);
    s.cinfo.image_width = JDIMENSION(image.cols);
    s.cinfo.image_height = JDIMENSION(image.rows);
    const int channels = image.channels();
    s.cinfo.input_components = channels == 1 ? 1 : channels;
    s.cinfo.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 3 ? JCS_EXT_BGR : JCS_EXT_BGRX;
    jpeg_set_defaults(&s.cinfo);
    s.cinfo.restart_interval = 0;
    jpeg_set_quality(&s.cinfo, quality, TRUE);
    jpeg_start_compress(&s.cinfo, TRUE);
    for (int y = 0; y < image.rows; ++y) {
        JSAMPROW row = const_cast<unsigned char*>(image.ptr<unsigned char>(y));
        jpeg_write_scanlines(&s.cinfo, &row, 1);
    }
    jpeg_finish_compress(&s.cinfo);
    return true;
}

}  // namespace

bool encode(const cv::Mat& image, int quality, std::vector<unsigned char>& out, std::string* why) {
    const int channels = image.channels();
    if (image.empty() || image.depth() != CV_8U || image.dims != 2 ||
        (channels != 1 && channels != 3 && channels != 4)) {
        if (why) *why = "the picture cannot be encoded";
        return false;
    }
    EncodeState s{};
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = errorExit;
    s.err.message[0] = '\0';
    jpeg_create_compress(&s.cinfo);
    const bool ok = compress(s, image, std::clamp(quality, 0, 100));
    jpeg_destroy_compress(&s.cinfo);
    if (ok) out.assign(s.bytes, s.bytes + s.length);
    std::free(s.bytes);
    if (!ok && why) *why = s.err.message;
    return ok;
}

// The reader's libjpeg state. Its source never suspends (libjpeg cannot skip
// rows with one that does): past the end of the bytes it hands libjpeg an end
// marker, with the warning that libjpeg's own memory source gives, so that
// data cut short is seen as a warning and the reader gives up.
struct AreaReader::State {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_source_mgr src;
    bool created = false;
    int rowsPerBlockRow = 8;  // output rows per row of blocks (iMCU row)
    int cropLeft = 0, cropWidth = 0;  // the columns libjpeg decodes
    std::vector<unsigned char> scratch;
};

namespace {

const JOCTET kEndMarker[2] = {0xFF, JPEG_EOI};

boolean endOfBytes(j_decompress_ptr c) {
    WARNMS(c, JWRN_JPEG_EOF);
    c->src->next_input_byte = kEndMarker;
    c->src->bytes_in_buffer = 2;
    return TRUE;
}

// Warnings are counted, not printed.
void countWarning(j_common_ptr c, int level) {
    if (level < 0) c->err->num_warnings++;
}

bool endsWithEndMarker(const unsigned char* data, std::size_t size) {
    return size >= 4 && data[size - 2] == 0xFF && data[size - 1] == JPEG_EOI;
}

}  // namespace

AreaReader::AreaReader(const unsigned char* data, std::size_t size) : s_(std::make_unique<State>()) {
    State& s = *s_;
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = errorExit;
    s.err.pub.emit_message = countWarning;
    s.err.message[0] = '\0';
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    s.src.init_source = noop;
    s.src.fill_input_buffer = endOfBytes;
    s.src.skip_input_data = skipBytes;
    s.src.resync_to_restart = jpeg_resync_to_restart;
    s.src.term_source = noop;
    s.src.next_input_byte = data;
    s.src.bytes_in_buffer = data ? size : 0;
    s.cinfo.src = &s.src;
    usable_ = data && endsWithEndMarker(data, size);
}

AreaReader::~AreaReader() {
    if (s_->created) jpeg_destroy_decompress(&s_->cinfo);
}

cv::Size AreaReader::size() const { return cv::Size(int(s_->cinfo.image_width), int(s_->cinfo.image_height)); }

bool AreaReader::open() {
    if (opened_) return usable_;
    if (!usable_) return false;
    usable_ = false;
    State& s = *s_;
    if (setjmp(s.err.jump)) return false;
    jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&s.cinfo, TRUE) != JPEG_HEADER_OK) return false;
    const jpeg_decompress_struct& c = s.cinfo;
    if (tooLarge(c.image_width, c.image_height) || c.progressive_mode || c.arith_code ||
        (c.num_components != 1 && c.num_components != 3) || orientationOf(c) != 1)
        return false;
    s.cinfo.out_color_space = JCS_EXT_BGR;
    s.cinfo.out_color_components = 3;
    jpeg_start_decompress(&s.cinfo);
    if (c.output_width != c.image_width || c.output_height != c.image_height || c.err->num_warnings > 0) return false;
    opened_ = true;
    usable_ = true;
    return true;
}

bool AreaReader::start(int left, int right) {
    if (started_ || !open()) return false;
    started_ = true;
    usable_ = false;
    State& s = *s_;
    const jpeg_decompress_struct& c = s.cinfo;
    const int width = int(c.image_width);
    if (left < 0 || right > width || left >= right) return false;
    if (setjmp(s.err.jump)) return false;
    // Columns aligned to block columns (iMCU columns), with one more on
    // either side: the chroma upsampling treats the crop's edges as the
    // picture's edges.
    const bool single = c.comps_in_scan == 1 && c.num_components == 1;
    const int blockWidth = c.min_DCT_scaled_size * (single ? 1 : c.max_h_samp_factor);
    const int from = std::max(0, (left / blockWidth - 1) * blockWidth);
    const int to = std::min(width, ((right + blockWidth - 1) / blockWidth + 1) * blockWidth);
    JDIMENSION xoffset = JDIMENSION(from), cropWidth = JDIMENSION(to - from);
    jpeg_crop_scanline(&s.cinfo, &xoffset, &cropWidth);
    if (int(xoffset) != from || int(cropWidth) != to - from) return false;
    // The block column on either side is only there for its neighbours:
    // the rows given leave it out, except at the picture's edges.
    s.cropLeft = from;
    s.cropWidth = to - from;
    left_ = from == 0 ? 0 : from + blockWidth;
    right_ = to == width ? width : to - blockWidth;
    s.rowsPerBlockRow = c.min_DCT_scaled_size * (single ? 1 : c.max_v_samp_factor);
    s.scratch.assign(std::size_t(kRowsPerCall) * std::size_t(s.cropWidth) * 3, 0);
    next_ = 0;
    usable_ = c.err->num_warnings == 0;
    return usable_;
}

bool AreaReader::read(int top, int bottom, const RowSink& sink) {
    State& s = *s_;
    const int height = int(s.cinfo.output_height);
    if (!usable_ || top < next_ || top >= bottom || bottom > height) return false;
    usable_ = false;
    if (setjmp(s.err.jump)) return false;
    // Rows skipped are still entropy-decoded, but neither transformed nor
    // upsampled; the row of blocks above the band is decoded, so that the
    // band's first rows are upsampled from the rows a full decode uses.
    const int blockRows = s.rowsPerBlockRow;
    const int from = std::max(next_, (top / blockRows - 1) * blockRows);
    if (from > int(s.cinfo.output_scanline)) jpeg_skip_scanlines(&s.cinfo, JDIMENSION(from - int(s.cinfo.output_scanline)));
    if (s.cinfo.err->num_warnings > 0) return false;
    const std::size_t stride = std::size_t(s.cropWidth) * 3;
    const std::size_t given = std::size_t(left_ - s.cropLeft) * 3;
    JSAMPROW rows[kRowsPerCall];
    while (int(s.cinfo.output_scanline) < bottom) {
        const int at = int(s.cinfo.output_scanline);
        const int want = std::min(kRowsPerCall, bottom - at);
        for (int i = 0; i < want; ++i) rows[i] = s.scratch.data() + std::size_t(i) * stride;
        const int got = int(jpeg_read_scanlines(&s.cinfo, rows, JDIMENSION(want)));
        if (got <= 0 || s.cinfo.err->num_warnings > 0) return false;
        for (int i = 0; i < got; ++i)
            if (at + i >= top) sink(at + i, rows[i] + given);
    }
    next_ = int(s.cinfo.output_scanline);
    usable_ = true;
    return true;
}

}  // namespace JpegCodec
