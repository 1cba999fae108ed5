#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "DrawnJpeg.h"
#include "files/JpegCodec.h"
#include "logic/FrameGrab.h"
#include "logic/FramePool.h"
#include "logic/JpegFrame.h"
#include "program/Failure.h"

// Decoding by areas against the whole decode: every pixel given is the one
// the whole decode gives there, at block edges, at the picture's edges, in
// every sampling, and any data the area decode cannot read exactly goes to
// the whole decode.

namespace {

using Bytes = std::vector<unsigned char>;
using DrawnJpeg::Coding;

cv::Mat wholeDecode(const Bytes& jpeg) {
    cv::Mat m;
    EXPECT_TRUE(JpegCodec::decode(jpeg.data(), jpeg.size(), m));
    return m;
}

// Rectangles at and around the block edges of 8 and 16, the first and last
// rows and columns, single pixels, thin bands and a few at random.
std::vector<cv::Rect> edgeRects(cv::Size s, int seed) {
    std::vector<cv::Rect> out;
    const int w = s.width, h = s.height;
    for (int x : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, w / 2, w - 17, w - 16, w - 9, w - 8, w - 1})
        for (int y : {0, 1, 7, 8, 15, 16, 17, h / 3, h - 17, h - 16, h - 8, h - 1})
            for (cv::Size a : {cv::Size(1, 1), cv::Size(17, 3), cv::Size(3, 33)}) {
                const cv::Rect r = cv::Rect(cv::Point(x, y), a) & cv::Rect(cv::Point(0, 0), s);
                if (x >= 0 && y >= 0 && !r.empty()) out.push_back(r);
            }
    out.push_back(cv::Rect(0, 0, w, 1));
    out.push_back(cv::Rect(0, h - 1, w, 1));
    out.push_back(cv::Rect(0, 0, w, h));
    cv::RNG rng(seed);
    for (int i = 0; i < 40; ++i) {
        const int x = rng.uniform(0, w), y = rng.uniform(0, h);
        out.push_back(cv::Rect(x, y, rng.uniform(1, w - x + 1), rng.uniform(1, h - y + 1)));
    }
    return out;
}

// One reader per rectangle: its pixels against the whole decode.
void expectAreasExact(const Bytes& jpeg, const cv::Mat& full, const std::vector<cv::Rect>& rects) {
    for (const cv::Rect& r : rects) {
        SCOPED_TRACE(testing::Message() << "rect " << r);
        JpegCodec::AreaReader reader(jpeg.data(), jpeg.size());
        ASSERT_TRUE(reader.start(r.x, r.x + r.width));
        ASSERT_LE(reader.left(), r.x);
        ASSERT_GE(reader.right(), r.x + r.width);
        cv::Mat got(full.size(), CV_8UC3, cv::Scalar::all(0));
        int expectedRow = r.y;
        ASSERT_TRUE(reader.read(r.y, r.y + r.height, [&](int y, const unsigned char* pixels) {
            EXPECT_EQ(y, expectedRow++);
            std::copy(pixels, pixels + (reader.right() - reader.left()) * 3, got.ptr<unsigned char>(y) + reader.left() * 3);
        }));
        ASSERT_EQ(expectedRow, r.y + r.height);
        // Every column given is exact, not only those asked for.
        const cv::Rect given(reader.left(), r.y, reader.right() - reader.left(), r.height);
        ASSERT_EQ(cv::norm(got(given), full(given), cv::NORM_INF), 0.0);
    }
}

}  // namespace

// Every sampling and size that a frame or a picture may come in: each area's
// pixels are the whole decode's.
TEST(JpegAreas, EveryAreaAsTheWholeDecode) {
    struct Case {
        const char* name;
        cv::Size size;
        Coding coding;
    };
    const Case cases[] = {
        {"frame 4:2:0, quality 100", {1920, 1080}, {}},
        {"4:4:4, quality 100", {1280, 720}, {100, 1, 1}},
        {"4:2:2, quality 90", {333, 201}, {90, 2, 1}},
        {"4:4:0, quality 80", {200, 333}, {80, 1, 2}},
        {"grey", {301, 177}, {95, 1, 1, true}},
        {"odd size 4:2:0", {37, 23}, {75}},
        {"one row", {97, 1}, {100}},
        {"one column", {1, 45}, {100}},
        {"restart markers every row", {640, 360}, {100, 2, 2, false, false, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes jpeg = DrawnJpeg::encode(DrawnJpeg::drawn(c.size.width, c.size.height, 7), c.coding);
        const cv::Mat full = wholeDecode(jpeg);
        ASSERT_EQ(cv::norm(full, cv::imdecode(jpeg, cv::IMREAD_COLOR), cv::NORM_INF), 0.0);
        expectAreasExact(jpeg, full, edgeRects(c.size, 11));
    }
}

// One reader, band after band down the picture (near each other, far apart,
// touching), gives each band as the whole decode does.
TEST(JpegAreas, BandsDownOneReader) {
    for (const Coding& coding : {Coding{}, Coding{100, 1, 1}, Coding{95, 1, 1, true}}) {
        const Bytes jpeg = DrawnJpeg::encode(DrawnJpeg::drawn(1920, 1080, 3), coding);
        const cv::Mat full = wholeDecode(jpeg);
        JpegCodec::AreaReader reader(jpeg.data(), jpeg.size());
        ASSERT_TRUE(reader.start(605, 1411));
        const std::vector<std::pair<int, int>> bands = {{3, 5},     {5, 40},    {47, 48},   {64, 80},
                                                        {81, 97},   {300, 333}, {334, 335}, {700, 1000},
                                                        {1063, 1080}};
        cv::Mat got(full.size(), CV_8UC3, cv::Scalar::all(0));
        for (const auto& b : bands) {
            ASSERT_LE(reader.nextRow(), b.first);
            ASSERT_TRUE(reader.read(b.first, b.second, [&](int y, const unsigned char* pixels) {
                std::copy(pixels, pixels + (reader.right() - reader.left()) * 3,
                          got.ptr<unsigned char>(y) + reader.left() * 3);
            }));
            const cv::Rect r(reader.left(), b.first, reader.right() - reader.left(), b.second - b.first);
            ASSERT_EQ(cv::norm(got(r), full(r), cv::NORM_INF), 0.0) << b.first;
        }
        EXPECT_FALSE(reader.read(10, 20, [](int, const unsigned char*) {})) << "a band above is refused";
    }
}

// What the area decode cannot read exactly it does not read: the caller goes
// to the whole decode.
TEST(JpegAreas, GivesUpWhereItCannotBeExact) {
    const cv::Mat picture = DrawnJpeg::drawn(320, 240, 5);
    const Bytes good = DrawnJpeg::encode(picture, {});
    Bytes spoilt = good;
    std::fill(spoilt.begin() + long(spoilt.size() / 2), spoilt.begin() + long(spoilt.size() / 2) + 40, 0xFF);
    Bytes cut(good.begin(), good.begin() + long(good.size() / 2));
    Bytes cutButEnded = cut;
    cutButEnded.insert(cutButEnded.end(), {0xFF, 0xD9});
    struct Case {
        const char* name;
        Bytes data;
        bool starts;
    };
    const Case cases[] = {
        {"progressive", DrawnJpeg::encode(picture, {100, 2, 2, false, true}), false},
        {"cut short", cut, false},
        {"no bytes", {}, false},
        {"zero bytes", Bytes(4096, 0), false},
        {"spoilt mid-scan", spoilt, true},
        {"cut mid-scan, then an end marker", cutButEnded, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegCodec::AreaReader reader(c.data.data(), c.data.size());
        ASSERT_EQ(reader.start(0, 320), c.starts);
        if (!c.starts) continue;
        EXPECT_FALSE(reader.read(0, 240, [](int, const unsigned char*) {}));
    }
}

namespace {

JpegFrame frameOf(const std::shared_ptr<const Bytes>& jpeg, cv::Size size) {
    return JpegFrame(jpeg, size, cv::Mat(size, CV_8UC3, cv::Scalar(1, 2, 3)));
}

}  // namespace

// The frame gives each area asked for, in any order (down, up, wider, inside
// one given), prepared or not, and then the whole picture, always with the
// whole decode's pixels; an area handed out keeps its pixels while more is
// decoded.
TEST(JpegFrame, AreasInAnyOrderThenWhole) {
    auto jpeg = std::make_shared<const Bytes>(DrawnJpeg::encode(DrawnJpeg::drawn(1920, 1080, 9), {}));
    const cv::Mat full = wholeDecode(*jpeg);
    const std::vector<cv::Rect> asks = {{700, 500, 40, 30}, {10, 1040, 300, 40}, {100, 20, 50, 50},
                                        {701, 505, 10, 10}, {0, 0, 1920, 2},     {1900, 1079, 20, 1},
                                        {650, 480, 200, 90}};
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared" : "asked one by one");
        const JpegFrame frame = frameOf(jpeg, {1920, 1080});
        if (prepared) frame.prepare({asks.begin(), asks.begin() + 3});
        std::vector<cv::Mat> given;
        for (const cv::Rect& r : asks) {
            given.push_back(frame.area(r));
            ASSERT_EQ(cv::norm(given.back(), full(r), cv::NORM_INF), 0.0) << r;
        }
        for (std::size_t i = 0; i < asks.size(); ++i)
            EXPECT_EQ(cv::norm(given[i], full(asks[i]), cv::NORM_INF), 0.0) << asks[i];
        EXPECT_EQ(cv::norm(frame.whole(), full, cv::NORM_INF), 0.0);
    }
}

// The whole picture asked on another thread while the pass's thread reads
// areas: every area and the whole picture are the whole decode's.
TEST(JpegFrame, WholeOnAnotherThreadWhileAreasAreRead) {
    auto jpeg = std::make_shared<const Bytes>(DrawnJpeg::encode(DrawnJpeg::drawn(1920, 1080, 10), {}));
    const cv::Mat full = wholeDecode(*jpeg);
    for (int round = 0; round < 4; ++round) {
        const JpegFrame frame = frameOf(jpeg, {1920, 1080});
        cv::Mat whole;
        std::thread other([&] { whole = frame.whole(); });
        for (int i = 0; i < 12; ++i) {
            const cv::Rect r(37 * i + round, 80 * i + 3, 160, 40);
            EXPECT_EQ(cv::norm(frame.area(r), full(r), cv::NORM_INF), 0.0);
        }
        other.join();
        EXPECT_EQ(cv::norm(whole, full, cv::NORM_INF), 0.0);
    }
}

// Data that is decoded whole: the frame's pixels are the whole decode's
// (corrupt mid-scan, progressive, cut short); data that cannot be decoded
// fails with the frame's failure and hands on no pixels, also for an area
// already asked; a frame of the pool that holds it is not handed out again.
TEST(JpegFrame, DecodedWholeOrFailsWithoutPixels) {
    const cv::Mat picture = DrawnJpeg::drawn(1920, 1080, 12);
    const Bytes good = DrawnJpeg::encode(picture, {});
    Bytes spoilt = good;
    std::fill(spoilt.begin() + long(spoilt.size() / 2), spoilt.begin() + long(spoilt.size() / 2) + 300, 0x00);
    Bytes cut(good.begin(), good.begin() + long(good.size() * 0.6));
    for (const Bytes& data : {spoilt, cut, DrawnJpeg::encode(picture, {100, 2, 2, false, true})}) {
        auto jpeg = std::make_shared<const Bytes>(data);
        const cv::Mat full = cv::imdecode(data, cv::IMREAD_COLOR);
        ASSERT_FALSE(full.empty());
        const JpegFrame frame = frameOf(jpeg, {1920, 1080});
        for (const cv::Rect& r : {cv::Rect(5, 5, 100, 100), cv::Rect(900, 1000, 300, 80), cv::Rect(0, 0, 1920, 1080)})
            EXPECT_EQ(cv::norm(frame.area(r), full(r), cv::NORM_INF), 0.0) << r;
    }
    // The frame header is whole, the scan header is cut short.
    const std::size_t scan = [&] {
        for (std::size_t i = 0; i + 1 < good.size(); ++i)
            if (good[i] == 0xFF && good[i + 1] == 0xDA) return i;
        return good.size();
    }();
    const Bytes noRows(good.begin(), good.begin() + long(scan + 6));
    ASSERT_TRUE(cv::imdecode(noRows, cv::IMREAD_COLOR).empty());
    FramePool pool;
    cv::Mat storage = pool.take();
    storage.setTo(cv::Scalar(9, 9, 9));
    {
        const JpegFrame frame(std::make_shared<const Bytes>(noRows), {1920, 1080}, storage);
        for (int i = 0; i < FramePool::kKept; ++i) EXPECT_NE(pool.take().data, storage.data);
        try {
            frame.area(cv::Rect(0, 0, 10, 10));
            ADD_FAILURE() << "decoded";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::FrameNotJpeg);
        }
        EXPECT_THROW(frame.prepare({cv::Rect(0, 500, 10, 10)}), Failure);
        EXPECT_TRUE(frame.whole().empty());
    }
}

// A run of frames through one pool, broken ones among them: each frame
// decoded by areas fails where the whole decode fails, with the same failure
// and words, at once; each one that decodes shows its own picture, never the
// one before.
TEST(FrameGrab, ByAreasFailsAsTheWholeDecodeAndNeverShowsTheLastPicture) {
    const Bytes a = DrawnJpeg::encode(DrawnJpeg::drawn(1920, 1080, 31), {});
    const Bytes b = DrawnJpeg::encode(DrawnJpeg::drawn(1920, 1080, 32), {});
    auto spoiled = [](Bytes v, std::size_t at, std::size_t count, unsigned char value) {
        std::fill(v.begin() + long(at), v.begin() + long(std::min(v.size(), at + count)), value);
        return v;
    };
    auto cut = [](const Bytes& v, double fraction) { return Bytes(v.begin(), v.begin() + long(double(v.size()) * fraction)); };
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case run[] = {
        {"first", a},
        {"zero bytes", Bytes(b.size(), 0)},
        {"wrong header", spoiled(b, 2, 60, 0x55)},
        {"cut in the tables", cut(b, 0.0001)},
        {"empty", {}},
        {"second", b},
        {"cut in the middle", cut(a, 0.5)},
        {"a run of 0xFF mid-scan", spoiled(b, b.size() / 2, 100, 0xFF)},
        {"first again", a},
    };
    FramePool wholePool, areaPool;
    std::vector<PassFrame> held;  // the pool in use: frames still held
    cv::Mat shown;
    for (const Case& c : run) {
        SCOPED_TRACE(c.name);
        std::string wholeFailure, areaFailure;
        cv::Mat expected, got;
        try {
            expected = FrameGrab::decode(c.data, wholePool).clone();
        } catch (const Failure& f) {
            wholeFailure = std::to_string(int(f.kind())) + f.what();
        }
        try {
            const PassFrame frame = FrameGrab::decodeByAreas(std::make_shared<const Bytes>(c.data), areaPool);
            EXPECT_EQ(cv::norm(frame.area(cv::Rect(800, 900, 300, 100)), expected(cv::Rect(800, 900, 300, 100)),
                               cv::NORM_INF), 0.0);
            got = frame.whole();
            held.push_back(frame);
            if (held.size() > 2) held.erase(held.begin());
        } catch (const Failure& f) {
            areaFailure = std::to_string(int(f.kind())) + f.what();
        }
        ASSERT_EQ(areaFailure, wholeFailure);
        if (!wholeFailure.empty()) continue;
        ASSERT_EQ(cv::norm(got, expected, cv::NORM_INF), 0.0);
        if (!shown.empty()) EXPECT_GT(cv::norm(got.rowRange(1000, 1080), shown.rowRange(1000, 1080), cv::NORM_INF), 0.0);
        shown = got.clone();
    }
    // A still scene: the same bytes again give the same pixels in a frame of
    // their own, however much of the frame before was decoded.
    const auto bytes = std::make_shared<const Bytes>(b);
    const PassFrame before = FrameGrab::decodeByAreas(bytes, areaPool);
    const cv::Rect read(100, 200, 300, 50);
    before.area(read);
    const PassFrame again = FrameGrab::decodeByAreas(std::make_shared<const Bytes>(b), areaPool);
    EXPECT_NE(again.area(read).data, before.area(read).data);
    const cv::Mat expected = cv::imdecode(b, cv::IMREAD_COLOR);
    EXPECT_EQ(cv::norm(again.area(read), expected(read), cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(again.whole(), expected, cv::NORM_INF), 0.0);
    const PassFrame third = FrameGrab::decodeByAreas(bytes, areaPool);
    EXPECT_EQ(cv::norm(third.whole(), expected, cv::NORM_INF), 0.0);
    EXPECT_NE(third.whole().data, again.whole().data);
}
