#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "logic/FrameGrab.h"
#include "logic/FramePool.h"
#include "logic/Logic.h"
#include "program/Failure.h"
#include "files/JpegHeader.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes jpegOf(int width, int height, const std::vector<int>& params = {}) {
    Bytes out;
    cv::imencode(".jpg", cv::Mat(height, width, CV_8UC3, cv::Scalar(10, 200, 30)), out, params);
    return out;
}

// The offset of the first frame header (SOF0) in an encoder's output.
std::size_t sofAt(const Bytes& jpeg) {
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i;
    return 0;
}

// The same small file with another size in its frame header: a few hundred
// bytes that claim a picture of any size.
Bytes claiming(int width, int height) {
    Bytes b = jpegOf(8, 8);
    const std::size_t at = sofAt(b) + 5;
    b[at] = uchar(height >> 8);
    b[at + 1] = uchar(height);
    b[at + 2] = uchar(width >> 8);
    b[at + 3] = uchar(width);
    return b;
}

Bytes bytes(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }

FailureKind kindOf(const Bytes& jpeg) {
    try {
        Logic::decodeFrame(jpeg);
    } catch (const Failure& e) {
        return e.kind();
    }
    return FailureKind::Internal;  // stands for "no failure"
}

}  // namespace

TEST(JpegHeader, FrameSizeTable) {
    struct Case {
        const char* name;
        Bytes data;
        bool found;
        int width, height, components;
    };
    // SOI, APP0 with 2 bytes of data, fill bytes, SOF2 (progressive) 3 x 2 grey.
    const Bytes progressive = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xFF, 0xFF, 0xC2, 0x00,
                                     0x0B, 0x08, 0x00, 0x02, 0x00, 0x03, 0x01, 0x01, 0x11, 0x00});
    Bytes truncated = jpegOf(1920, 1080);
    truncated.resize(sofAt(truncated) + 6);
    const Case cases[] = {
        {"frame", jpegOf(1920, 1080), true, 1920, 1080, 3},
        {"progressive frame", jpegOf(1920, 1080, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}), true, 1920, 1080, 3},
        {"hand-made, fill bytes and SOF2", progressive, true, 3, 2, 1},
        {"claims 16384 x 16384", claiming(16384, 16384), true, 16384, 16384, 3},
        {"claims 0 x 0", claiming(0, 0), true, 0, 0, 3},
        {"empty", {}, false, 0, 0, 0},
        {"text", bytes({'J', 'F', 'I', 'F', 0, 0}), false, 0, 0, 0},
        {"SOI only", bytes({0xFF, 0xD8}), false, 0, 0, 0},
        {"SOI, EOI", bytes({0xFF, 0xD8, 0xFF, 0xD9}), false, 0, 0, 0},
        {"scan before any frame header", bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x00}), false, 0, 0, 0},
        {"segment longer than the file", bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 0x00}), false, 0, 0, 0},
        {"segment length below 2", bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xC0}), false, 0, 0, 0},
        {"frame header cut short", truncated, false, 0, 0, 0},
        {"garbage between segments", bytes({0xFF, 0xD8, 0x00, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 1, 0, 1, 1}), false, 0, 0,
         0},
    };
    for (const auto& c : cases) {
        const auto size = JpegHeader::frameSize(c.data.data(), c.data.size());
        ASSERT_EQ(size.has_value(), c.found) << c.name;
        if (!size) continue;
        EXPECT_EQ(size->width, c.width) << c.name;
        EXPECT_EQ(size->height, c.height) << c.name;
        EXPECT_EQ(size->components, c.components) << c.name;
    }
}

// A frame is a 1920 x 1080 JPEG; a file whose header claims another size is
// refused from its header alone, before a pixel buffer exists (a 16384 x
// 16384 claim would otherwise take about 800 MB).
TEST(FrameDecode, OnlyWholeFramesOf1920x1080) {
    const cv::Mat frame = Logic::decodeFrame(jpegOf(1920, 1080));
    EXPECT_EQ(frame.size(), cv::Size(1920, 1080));
    EXPECT_EQ(frame.type(), CV_8UC3);
    // A grey JPEG of the right size decodes to three channels.
    Bytes grey;
    cv::imencode(".jpg", cv::Mat(1080, 1920, CV_8UC1, cv::Scalar(90)), grey);
    EXPECT_EQ(Logic::decodeFrame(grey).type(), CV_8UC3);

    struct Case {
        const char* name;
        Bytes data;
        FailureKind kind;
    };
    Bytes cut = jpegOf(1920, 1080);
    cut.resize(sofAt(cut) + 40);
    const Case cases[] = {
        {"16384 x 16384", claiming(16384, 16384), FailureKind::FrameWrongSize},
        {"1280 x 720", jpegOf(1280, 720), FailureKind::FrameWrongSize},
        {"1080 x 1920", jpegOf(1080, 1920), FailureKind::FrameWrongSize},
        {"cut after the header", cut, FailureKind::FrameNotJpeg},
        {"text", bytes({'p', 'l', 'a', 'i', 'n'}), FailureKind::FrameNotJpeg},
        {"empty", {}, FailureKind::FrameNotJpeg},
    };
    for (const auto& c : cases) EXPECT_EQ(kindOf(c.data), c.kind) << c.name;
}

// The base64 text of a screenshot's data URI: after the first comma, up to a
// further comma; no comma is no data URI.
TEST(FrameDecode, DataUriBase64Table) {
    struct Case {
        const char* uri;
        std::optional<std::string_view> base64;
    };
    const Case cases[] = {
        {"data:image/jpg;base64,/9j/4AAQ", "/9j/4AAQ"},
        {"data:image/jpeg;base64,", ""},
        {"data:image/jpg;base64,/9j/,tail", "/9j/"},
        {",abc", "abc"},
        {"no comma at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FrameGrab::dataUriBase64(c.uri), c.base64) << c.uri;
}

// The screenshot name: local date and time to the second, then six digits of
// microseconds, as strftime's "%Y-%m-%d-%H%M%S" followed by the microseconds.
TEST(ScreenshotStamp, LocalTimeToTheMicrosecond) {
    using namespace std::chrono;
    const system_clock::time_point whole = system_clock::from_time_t(1714555815);  // 2024-05-01 09:30:15 UTC
    for (const auto micros : {0LL, 7LL, 123456LL, 999999LL}) {
        const auto when = whole + microseconds(micros);
        const std::time_t t = system_clock::to_time_t(whole);
        char expected[64];
        std::size_t n = std::strftime(expected, sizeof expected, "%Y-%m-%d-%H%M%S", std::localtime(&t));
        std::snprintf(expected + n, sizeof expected - n, "%06lld", micros);
        EXPECT_EQ(Logic::screenshotStamp(when), expected);
    }
}

// A still scene: the same bytes again give the same pixels in a frame of its
// own, so that each pass stores a new frame and none is shared with the last.
TEST(FrameDecode, TheSameBytesAgainGiveTheSamePicturesInAFrameOfItsOwn) {
    FramePool pool;
    cv::Mat picture(1080, 1920, CV_8UC3);
    cv::randu(picture, 0, 255);
    Bytes jpeg;
    cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95});
    const cv::Mat first = FrameGrab::decode(jpeg, pool);
    const cv::Mat second = FrameGrab::decode(jpeg, pool);
    EXPECT_NE(first.data, second.data);
    EXPECT_EQ(cv::norm(first, second, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(second, cv::imdecode(jpeg, cv::IMREAD_COLOR), cv::NORM_INF), 0.0);
}
