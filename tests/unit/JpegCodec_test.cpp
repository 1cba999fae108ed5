#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <jpeglib.h>

#include "files/JpegCodec.h"
#include "logic/FrameGrab.h"
#include "logic/FramePool.h"
#include "program/Failure.h"
#include "DrawnJpeg.h"

// The decoder and encoder against OpenCV's own image codecs, which the tool
// used before: the same pixels decoded (or the same refusal) and the same
// bytes encoded, on pictures drawn here.

namespace {

using Bytes = std::vector<unsigned char>;

using DrawnJpeg::drawn;

Bytes cvJpeg(const cv::Mat& m, std::vector<int> params) {
    Bytes out;
    EXPECT_TRUE(cv::imencode(".jpg", m, out, params));
    return out;
}

// `jpeg` with an Exif APP1 segment declaring `orientation` right after the
// start-of-image marker (big- or little-endian TIFF).
Bytes withOrientation(const Bytes& jpeg, int orientation, bool intel) {
    auto u16 = [intel](unsigned v) {
        return intel ? Bytes{uchar(v), uchar(v >> 8)} : Bytes{uchar(v >> 8), uchar(v)};
    };
    auto u32 = [intel](unsigned long v) {
        return intel ? Bytes{uchar(v), uchar(v >> 8), uchar(v >> 16), uchar(v >> 24)}
                     : Bytes{uchar(v >> 24), uchar(v >> 16), uchar(v >> 8), uchar(v)};
    };
    Bytes tiff = intel ? Bytes{'I', 'I'} : Bytes{'M', 'M'};
    for (const Bytes& part : {u16(42), Bytes(u32(8)), u16(1), u16(0x0112), u16(3), Bytes(u32(1)), u16(orientation),
                              u16(0), Bytes(u32(0))})
        tiff.insert(tiff.end(), part.begin(), part.end());
    Bytes app1 = {0xFF, 0xE1};
    const std::size_t length = 2 + 6 + tiff.size();
    app1.push_back(uchar(length >> 8));
    app1.push_back(uchar(length));
    for (char c : std::string("Exif\0\0", 6)) app1.push_back(uchar(c));
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A CMYK JPEG, written with libjpeg directly (OpenCV writes none).
Bytes cmykJpeg(int width, int height) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &data, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(std::size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 4; ++x) row[std::size_t(x)] = uchar((x * 7 + y * 13) % 256);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(data, data + size);
    std::free(data);
    return out;
}

Bytes cut(Bytes b, double fraction) {
    b.resize(std::size_t(double(b.size()) * fraction));
    return b;
}

Bytes spoiled(Bytes b, std::size_t at, std::size_t count, unsigned char value) {
    for (std::size_t i = at; i < at + count && i < b.size(); ++i) b[i] = value;
    return b;
}

}  // namespace

// Every case decodes as cv::imdecode(IMREAD_COLOR), and as grey as
// cv::imdecode(IMREAD_GRAYSCALE), decodes it: refused where
// it refuses, otherwise the same size and every pixel the same.
TEST(JpegCodec, DecodesAsOpenCvDoes) {
    const cv::Mat frame = drawn(1920, 1080, 1);
    const Bytes q100 = cvJpeg(frame, {cv::IMWRITE_JPEG_QUALITY, 100});
    const Bytes q95 = cvJpeg(frame, {cv::IMWRITE_JPEG_QUALITY, 95});
    cv::Mat grey;
    cv::cvtColor(drawn(641, 359, 2), grey, cv::COLOR_BGR2GRAY);
    struct Case {
        std::string name;
        Bytes data;
    };
    std::vector<Case> cases = {
        {"frame, quality 100", q100},
        {"frame, quality 95", q95},
        {"odd size, quality 50", cvJpeg(drawn(37, 23, 3), {cv::IMWRITE_JPEG_QUALITY, 50})},
        {"one pixel", cvJpeg(drawn(1, 1, 4), {})},
        {"grey", cvJpeg(grey, {cv::IMWRITE_JPEG_QUALITY, 90})},
        {"progressive", cvJpeg(drawn(300, 200, 5), {cv::IMWRITE_JPEG_PROGRESSIVE, 1})},
        {"optimised tables", cvJpeg(drawn(300, 200, 6), {cv::IMWRITE_JPEG_OPTIMIZE, 1})},
        {"restart markers", cvJpeg(drawn(300, 200, 7), {cv::IMWRITE_JPEG_RST_INTERVAL, 3})},
        {"CMYK", cmykJpeg(64, 48)},
        {"cut in the tables", cut(q100, 0.0001)},
        {"cut after a tenth of the scan", cut(q100, 0.1)},
        {"cut in the middle", cut(q100, 0.5)},
        {"cut before the end marker", Bytes(q100.begin(), q100.end() - 2)},
        {"a run of 0xFF mid-scan", spoiled(q100, q100.size() / 2, 100, 0xFF)},
        {"zeros mid-scan", spoiled(q100, q100.size() / 3, 5000, 0x00)},
        {"wrong frame header", spoiled(q95, 2, 40, 0x55)},
        {"zero bytes", Bytes(4096, 0)},
        {"start marker only", Bytes{0xFF, 0xD8}},
        {"empty", {}},
    };
    for (int orientation = 1; orientation <= 9; ++orientation)
        for (const bool intel : {true, false})
            cases.push_back({"Exif orientation " + std::to_string(orientation) + (intel ? " II" : " MM"),
                             withOrientation(cvJpeg(drawn(40, 24, 8), {}), orientation, intel)});
    for (const bool grey : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (grey ? " (grey)" : " (colour)"));
            const int mode = grey ? cv::IMREAD_GRAYSCALE : cv::IMREAD_COLOR;
            const cv::Mat expected = c.data.empty() ? cv::Mat() : cv::imdecode(c.data, mode);
            cv::Mat got;
            std::string why;
            const bool ok = grey ? JpegCodec::decodeGrey(c.data.data(), c.data.size(), got, &why)
                                 : JpegCodec::decode(c.data.data(), c.data.size(), got, &why);
            ASSERT_EQ(ok, !expected.empty()) << why;
            if (!ok) {
                EXPECT_FALSE(why.empty());
                continue;
            }
            ASSERT_EQ(got.size(), expected.size());
            ASSERT_EQ(got.type(), grey ? CV_8UC1 : CV_8UC3);
            EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0.0);
        }
}

// The bytes written are the ones cv::imencode writes at the same quality, for
// every kind of picture the tool and the studio write (frames, crops that are
// views into a frame, the 1 x 1 strip, grey templates, pictures with alpha).
TEST(JpegCodec, EncodesTheBytesOpenCvEncodes) {
    const cv::Mat frame = drawn(1920, 1080, 11);
    cv::Mat grey, bgra;
    cv::cvtColor(drawn(250, 90, 12), grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(drawn(33, 65, 13), bgra, cv::COLOR_BGR2BGRA);
    struct Case {
        const char* name;
        cv::Mat picture;
    };
    const Case cases[] = {
        {"frame", frame},
        {"crop view into the frame", frame(cv::Rect(1300, 140, 580, 700))},
        {"odd crop view", frame(cv::Rect(3, 5, 97, 41))},
        {"black 1 x 1", cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(0))},
        {"grey", grey},
        {"with alpha", bgra},
    };
    for (const Case& c : cases)
        for (const int quality : {95, 100, 70, 1, 0}) {
            SCOPED_TRACE(std::string(c.name) + ", quality " + std::to_string(quality));
            Bytes got;
            ASSERT_TRUE(JpegCodec::encode(c.picture, quality, got));
            EXPECT_TRUE(got == cvJpeg(c.picture, {cv::IMWRITE_JPEG_QUALITY, quality}));
        }
    Bytes out;
    std::string why;
    EXPECT_FALSE(JpegCodec::encode(cv::Mat(), 95, out, &why));
    EXPECT_FALSE(JpegCodec::encode(cv::Mat(4, 4, CV_16UC3, cv::Scalar::all(0)), 95, out, &why));
    EXPECT_FALSE(why.empty());
}

// The pool hands out only frames that nobody else holds, and a frame that
// fails to decode is handed on to no one: the picture before is never passed
// on as a new one, however the bad frame is broken.
TEST(FramePool, NeverHandsOnAHeldOrFailedFrame) {
    FramePool pool;
    const cv::Mat first = drawn(1920, 1080, 21), second = drawn(1920, 1080, 22);
    const Bytes a = cvJpeg(first, {cv::IMWRITE_JPEG_QUALITY, 100});
    const Bytes b = cvJpeg(second, {cv::IMWRITE_JPEG_QUALITY, 100});

    // Held frames are never handed out again while held.
    std::vector<cv::Mat> held;
    for (int i = 0; i < FramePool::kKept + 2; ++i) {
        held.push_back(FrameGrab::decode(i % 2 ? b : a, pool));
        for (std::size_t j = 0; j + 1 < held.size(); ++j) EXPECT_NE(held[j].data, held.back().data);
    }
    // Every frame still shows its own picture.
    for (std::size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(cv::norm(held[i], cv::imdecode(i % 2 ? b : a, cv::IMREAD_COLOR), cv::NORM_INF), 0.0);
    // Once let go, the kept frames are used again (and no more than those).
    const std::vector<uchar*> kept = {held[0].data, held[1].data, held[2].data};
    held.clear();
    const cv::Mat again = FrameGrab::decode(b, pool);
    EXPECT_NE(std::find(kept.begin(), kept.end(), again.data), kept.end());
    // The same bytes again are the same picture, in a frame of its own.
    const cv::Mat same = FrameGrab::decode(b, pool);
    EXPECT_NE(same.data, again.data);
    EXPECT_EQ(cv::norm(same, again, cv::NORM_INF), 0.0);

    struct Case {
        const char* name;
        Bytes data;
        FailureKind kind;
    };
    const Case broken[] = {
        {"zero bytes", Bytes(b.size(), 0), FailureKind::FrameNotJpeg},
        {"wrong header", spoiled(b, 2, 60, 0x55), FailureKind::FrameNotJpeg},
        {"cut in the tables", cut(b, 0.0001), FailureKind::FrameNotJpeg},
        {"empty", {}, FailureKind::FrameNotJpeg},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.name);
        cv::Mat got;
        try {
            got = FrameGrab::decode(c.data, pool);
            ADD_FAILURE() << "decoded";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), c.kind);
        }
        EXPECT_TRUE(got.empty());
    }
    // A frame cut short mid-scan decodes as OpenCV decoded it (libjpeg's
    // fill below the cut), never with the rows of the picture before it.
    const cv::Mat shown = FrameGrab::decode(a, pool);
    const Bytes half = cut(b, 0.5);
    const cv::Mat cutFrame = FrameGrab::decode(half, pool);
    EXPECT_EQ(cv::norm(cutFrame, cv::imdecode(half, cv::IMREAD_COLOR), cv::NORM_INF), 0.0);
    EXPECT_GT(cv::norm(cutFrame.rowRange(1000, 1080), shown.rowRange(1000, 1080), cv::NORM_INF), 0.0);
}
