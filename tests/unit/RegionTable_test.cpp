/*
 * Pins down how a region's bounds turn into pixels of a frame and how they are read from JSON. The
 * crop cases pass numbers straight to Crop, while the file cases write a coordinate.json into a
 * fresh WorkTree and build a ConfCoordinate from it. Unusable content must fail with DataFileError
 * during construction, but an unknown name fails with RegionNotFoundError only at lookup.
 */
#include <gtest/gtest.h>

#include <limits>

#include "WorkTree.h"
#include "other/ConfCoordinate.h"
#include "logic/Crop.h"
#include "files/DataFileError.h"

// Results are half-open: second is one past the last index. A negative bound has the length added
// before clamping, so -2000 on 1080 gives -920 and then 0. Zero always means the near edge, so
// {-1, 0} is empty rather than the last row.
TEST(CropRule, AxisTable) {
    struct Case {
        int from, to, length, first, second;
    };
    const Case cases[] = {
        {-100, 1080, 1080, 980, 1080},  // last 100 rows
        {1800, 5000, 1920, 1800, 1920},  // clamped at the far edge
        {-2000, 10, 1080, 0, 10},        // far negative starts at 0
        {500, 500, 1080, 500, 500},      // empty
        {600, 500, 1920, 600, 600},      // second before first: empty
        {0, -1, 1080, 0, 1079},          // -1 is the last index
        {-1, 0, 1080, 1079, 1079},       // empty: 0 is before 1079
        {2000, 3000, 1080, 1080, 1080},  // both past the edge: empty
        {INT32_MIN, INT32_MAX, 1080, 0, 1080},
    };
    for (const auto& c : cases) {
        auto [a, b] = Crop::resolveAxis(c.from, c.to, c.length);
        EXPECT_EQ(a, c.first) << c.from << "," << c.to;
        EXPECT_EQ(b, c.second) << c.from << "," << c.to;
    }
}

TEST(CropRule, CutIsAViewOfTheFrameOrEmpty) {
    cv::Mat frame(1080, 1920, CV_8UC3, cv::Scalar(1, 2, 3));
    // Bounds run top, bottom, left, right: rows 980 to 1080 and columns 1800 to 1920 remain.
    cv::Mat c = Crop::cut(frame, {-100, 1080, 1800, 5000});
    EXPECT_EQ(c.rows, 100);
    EXPECT_EQ(c.cols, 120);
    // Equal pointers show that the cut shares the frame's pixels, so writing through it would
    // change the frame.
    EXPECT_EQ(c.data, frame.ptr(980, 1800));  // no copy
    // One empty axis is enough: here the rows, in the next check the reversed columns.
    EXPECT_TRUE(Crop::cut(frame, {500, 500, 0, 10}).empty());
    EXPECT_TRUE(Crop::cut(frame, {0, 10, 30, 20}).empty());
    cv::Mat small(720, 1280, CV_8UC3);
    // cv::Rect takes x, y, width, height, so the order flips: 1280 - 1200 = 80 wide and 720 - 700
    // = 20 high.
    EXPECT_EQ(Crop::rect({700, 800, 1200, 1400}, small.rows, small.cols), cv::Rect(1200, 700, 80, 20));
}

TEST(RegionFile, LoadsLaterDuplicateAndIgnoresExtraMembers) {
    WorkTree t;
    t.writeFile("work/json/coordinate.json",
                R"({"a": {"top": 1, "bottom": 2, "left": 3, "right": 4, "note": "x"},
                    "b": {"top": -5, "bottom": 0, "left": 0, "right": 9},
                    "a": {"top": 10, "bottom": 20, "left": 30, "right": 40}})");
    ConfCoordinate cc(t.folders().regionFile());
    EXPECT_EQ(cc.at("a"), (Coordinate{10, 20, 30, 40}));
    EXPECT_EQ(cc.at("b"), (Coordinate{-5, 0, 0, 9}));
    EXPECT_THROW(cc.at("A"), RegionNotFoundError);  // names are case sensitive
    try {
        cc.at("sensyutu");
        ADD_FAILURE() << "an unknown region was found";
    } catch (const RegionNotFoundError& e) {
        EXPECT_NE(std::string(e.what()).find("sensyutu"), std::string::npos);
    }
}

TEST(RegionFile, UnusableFilesTable) {
    struct Case {
        const char* name;
        // Null means that no file is written.
        const char* content;
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"not json", "{"},
        {"top level array", "[{}]"},
        {"region not object", R"({"a": 5})"},
        {"lacks right", R"({"a": {"top": 1, "bottom": 2, "left": 3}})"},
        {"fraction", R"({"a": {"top": 1.5, "bottom": 2, "left": 3, "right": 4}})"},
        {"text", R"({"a": {"top": "1", "bottom": 2, "left": 3, "right": 4}})"},
        {"null", R"({"a": {"top": null, "bottom": 2, "left": 3, "right": 4}})"},
    };
    for (const auto& c : cases) {
        WorkTree t;
        if (c.content) t.writeFile("work/json/coordinate.json", c.content);
        // No lookup is needed for the throw; one bad region makes the whole file unusable.
        EXPECT_THROW(ConfCoordinate(t.folders().regionFile()), DataFileError) << c.name;
    }
}

// A whole number is read whatever its notation; beyond the range of int it is
// clamped (and the crop rule takes it to the frame's edge), whether the
// notation is an integer or a float that no 64-bit integer holds.
TEST(RegionFile, WholeNumbersInAnyNotationAndOutOfRangeClamped) {
    struct Case {
        const char* value;
        int expected;
    };
    const int top = std::numeric_limits<int>::max();
    const int bottom = std::numeric_limits<int>::min();
    // The large values would go wrong if merely cut to 32 bits: 4294967296 would become 0, and
    // 18446744073709551615 would become -1, which the crop rule reads as the last index.
    const Case cases[] = {
        {"200", 200},
        {"200.0", 200},
        {"2e2", 200},
        {"2.0E+2", 200},
        {"-100.0", -100},
        {"-0.0", 0},
        {"4294967296", top},
        {"18446744073709551615", top},
        {"99999999999999999999999", top},
        {"1e30", top},
        {"-9223372036854775808", bottom},
        {"-99999999999999999999999", bottom},
        {"-1e300", bottom},
    };
    for (const auto& c : cases) {
        WorkTree t;
        // The value is spliced in as text so that its exact notation reaches the parser.
        t.writeFile("work/json/coordinate.json",
                    std::string(R"({"a": {"top": )") + c.value + R"(, "bottom": 2, "left": 3, "right": 4}})");
        ConfCoordinate cc(t.folders().regionFile());
        EXPECT_EQ(cc.at("a").top, c.expected) << c.value;
    }
    // Still refused: a value that is not whole, however it is written.
    for (const char* value : {"200.5", "2.5e0", "1e-3"}) {
        WorkTree t;
        t.writeFile("work/json/coordinate.json",
                    std::string(R"({"a": {"top": )") + value + R"(, "bottom": 2, "left": 3, "right": 4}})");
        // Rounding is not allowed either: 1e-3 must throw, not become 0.
        EXPECT_THROW(ConfCoordinate(t.folders().regionFile()), DataFileError) << value;
    }
}
