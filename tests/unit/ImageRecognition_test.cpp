#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "WorkTree.h"
#include "program/Failure.h"
#include "logic/ImageRecognition.h"
#include "files/DataFileError.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

Json reg(int top, int bottom, int left, int right) {
    return Json{{"top", top}, {"bottom", bottom}, {"left", left}, {"right", right}};
}

// Redirects std::cout for the lifetime of the object.
class CoutCapture {
public:
    CoutCapture() : old_(std::cout.rdbuf(buf_.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old_); }
    std::string text() const { return buf_.str(); }

private:
    std::ostringstream buf_;
    std::streambuf* old_;
};

// A row of equal-sized blocks of the given colours (blue, green, red).
cv::Mat blocks(const std::vector<cv::Vec3b>& colours, int blockW = 10, int h = 10) {
    cv::Mat m(h, blockW * static_cast<int>(colours.size()), CV_8UC3);
    for (size_t i = 0; i < colours.size(); ++i)
        m(cv::Rect(static_cast<int>(i) * blockW, 0, blockW, h)).setTo(cv::Scalar(colours[i][0], colours[i][1], colours[i][2]));
    return m;
}
cv::Vec3b grey(int v) { return cv::Vec3b(v, v, v); }

const cv::Vec3b kBlue(255, 0, 0), kRed(0, 0, 255), kBlack(0, 0, 0), kWhite(255, 255, 255);

cv::Mat blackFrame(int rows = 1080, int cols = 1920) { return cv::Mat(rows, cols, CV_8UC3, cv::Scalar::all(0)); }

// Template files hold PNG data under their .jpg names: the reader goes by the
// content, and lossless pixels keep the grey values of these tests exact.
void writeLossless(const std::string& path, const cv::Mat& m) {
    std::vector<uchar> buf;
    ASSERT_TRUE(cv::imencode(".png", m, buf));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
    ASSERT_TRUE(out.good());
}

class ImageRecognitionTest : public ::testing::Test {
protected:
    WorkTree tree;
    // The folder of the screen tests' templates, and the pick strip the tool writes.
    const std::string templDir = tree.folders().situationTemplates() + "/";
    const std::string stripPath = tree.folders().output() + "/outputSensyutu.jpg";

    // A region table with banme1 (always required) plus `extra`.
    std::unique_ptr<ImageRecognition> make(Json extra = Json::object()) {
        Json regions = extra;
        if (!regions.contains("banme1")) regions["banme1"] = reg(200, 240, 1100, 1160);
        tree.writeRegions(regions);
        return std::make_unique<ImageRecognition>(tree.folders());
    }
};

}  // namespace

// ---------------------------------------------------------------- regions

TEST_F(ImageRecognitionTest, DerivedPickRegionsTable) {
    struct Case {
        const char* name;
        Json file;
        std::vector<Coordinate> want;  // banme1..banme6
    };
    const Case cases[] = {
        {"example, banme4 in the file replaced",
         Json{{"banme1", reg(200, 240, 1100, 1160)}, {"banme4", reg(0, 10, 0, 10)}},
         {{200, 240, 1100, 1160},
          {315, 355, 1100, 1160},
          {430, 470, 1100, 1160},
          {545, 585, 1100, 1160},
          {660, 700, 1100, 1160},
          {775, 815, 1100, 1160}}},
        {"negative bounds shifted as stored",
         Json{{"banme1", reg(-300, -250, -60, -1)}},
         {{-300, -250, -60, -1}, {-185, -135, -60, -1}, {-70, -20, -60, -1}, {45, 95, -60, -1},
          {160, 210, -60, -1}, {275, 325, -60, -1}}},
        {"huge bounds saturate",
         Json{{"banme1", reg(INT_MAX - 200, INT_MAX, 0, 5)}},
         {{INT_MAX - 200, INT_MAX, 0, 5}, {INT_MAX - 85, INT_MAX, 0, 5}, {INT_MAX, INT_MAX, 0, 5},
          {INT_MAX, INT_MAX, 0, 5}, {INT_MAX, INT_MAX, 0, 5}, {INT_MAX, INT_MAX, 0, 5}}},
    };
    for (const auto& c : cases) {
        tree.writeRegions(c.file);
        ImageRecognition ir(tree.folders());
        for (int n = 0; n < 6; ++n)
            EXPECT_EQ(ir.coords.at("banme" + std::to_string(n + 1)), c.want[n]) << c.name << " banme" << n + 1;
        EXPECT_TRUE(ir.getImg().empty());
    }
}

TEST_F(ImageRecognitionTest, MissingBanme1IsADataFileError) {
    tree.writeRegions(Json{{"sensyutu", reg(0, 10, 0, 10)}, {"banme2", reg(0, 10, 0, 10)}});
    try {
        ImageRecognition ir(tree.folders());
        FAIL() << "no error";
    } catch (const DataFileError& e) {
        EXPECT_EQ(e.path(), tree.folders().regionFile());
        EXPECT_NE(std::string(e.what()).find("banme1"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(tree.folders().regionFile()), std::string::npos) << e.what();
    }
}

// ----------------------------------------------------------- grey codes

// Crop of blue | red | black. The plain test reads blue as red (RGB2GRAY on
// blue-first data), giving 76 | 29 | 0; the true grey would be 29 | 76 | 0,
// which correlates with the former at only 0.25.
TEST_F(ImageRecognitionTest, PlainTestUsesRgbCodeOnCropAndTemplate) {
    auto ir = make(Json{{"colour", reg(100, 110, 200, 230)}, {"grey", reg(300, 310, 200, 230)}});
    cv::Mat frame = blackFrame();
    blocks({kBlue, kRed, kBlack}).copyTo(frame(cv::Rect(200, 100, 30, 10)));
    blocks({grey(76), grey(29), grey(0)}).copyTo(frame(cv::Rect(200, 300, 30, 10)));
    ir->setImg(frame);
    writeLossless(templDir + "g76.jpg", blocks({grey(76), grey(29), grey(0)}));
    writeLossless(templDir + "g29.jpg", blocks({grey(29), grey(76), grey(0)}));
    writeLossless(templDir + "colour.jpg", blocks({kBlue, kRed, kBlack}));

    // Crop side: blue must have become 76.
    EXPECT_TRUE(ir->isExistImage(templDir + "g76.jpg", 0.99, "colour"));
    EXPECT_FALSE(ir->isExistImage(templDir + "g29.jpg", 0.8, "colour"));
    // Template side: a blue template pixel must become 76 as well.
    EXPECT_TRUE(ir->isExistImage(templDir + "colour.jpg", 0.99, "grey"));
    // Same code on both sides: the colour template matches its own colours.
    EXPECT_TRUE(ir->isExistImage(templDir + "colour.jpg", 0.99, "colour"));
}

// Crop of A = (200,255,255) | B = (255,255,200) | black. With the true grey
// code A is 249 and survives the threshold while B is 239 and does not; the
// red-first code would do the opposite. The template blue | red | black is
// read with the red-first code as 76 | 29 | 0, which correlates with the
// thresholded crop 249 | 0 | 0 at 0.93; read with the other code (29 | 76 | 0)
// or matched against the wrong crop it correlates negatively, and without
// the threshold the score is 0.81.
TEST_F(ImageRecognitionTest, ThresholdedTestUsesBgrCodeOnCropAndRgbCodeOnTemplate) {
    auto ir = make(Json{{"t", reg(100, 110, 200, 230)}});
    cv::Mat frame = blackFrame();
    blocks({cv::Vec3b(200, 255, 255), cv::Vec3b(255, 255, 200), kBlack}).copyTo(frame(cv::Rect(200, 100, 30, 10)));
    ir->setImg(frame);
    writeLossless(templDir + "br.jpg", blocks({kBlue, kRed, kBlack}));
    writeLossless(templDir + "wa.jpg", blocks({kWhite, kBlack, kBlack}));
    writeLossless(templDir + "wb.jpg", blocks({kBlack, kWhite, kBlack}));

    EXPECT_TRUE(ir->isExistImageNitika(templDir + "br.jpg", 0.9, "t"));
    EXPECT_FALSE(ir->isExistImageNitika(templDir + "br.jpg", 0.95, "t"));
    EXPECT_TRUE(ir->isExistImageNitika(templDir + "wa.jpg", 0.99, "t"));
    EXPECT_FALSE(ir->isExistImageNitika(templDir + "wb.jpg", 0.0, "t"));
}

TEST_F(ImageRecognitionTest, ThresholdKeepsOnlyValuesAbove240) {
    auto ir = make(Json{{"e", reg(100, 110, 200, 240)}});
    cv::Mat frame = blackFrame();
    blocks({grey(240), grey(241), grey(255), grey(0)}).copyTo(frame(cv::Rect(200, 100, 40, 10)));
    ir->setImg(frame);
    // Expected after thresholding: 240 -> 0, 241 and 255 kept. Keeping 240 or
    // dropping 241 would score about 0.6.
    writeLossless(templDir + "kept.jpg", blocks({grey(0), grey(241), grey(255), grey(0)}));
    writeLossless(templDir + "with240.jpg", blocks({grey(240), grey(241), grey(255), grey(0)}));
    EXPECT_TRUE(ir->isExistImageNitika(templDir + "kept.jpg", 0.99, "e"));
    EXPECT_FALSE(ir->isExistImageNitika(templDir + "with240.jpg", 0.9, "e"));
    // The plain test does not threshold.
    EXPECT_TRUE(ir->isExistImage(templDir + "with240.jpg", 0.99, "e"));
    EXPECT_FALSE(ir->isExistImage(templDir + "kept.jpg", 0.9, "e"));
}

// --------------------------------------------------------- score & sizes

TEST_F(ImageRecognitionTest, ScoreEqualToAccuracyMatches) {
    auto ir = make(Json{{"r", reg(50, 70, 60, 100)}});
    cv::Mat frame = blackFrame();
    cv::RNG rng(7);
    cv::Mat patch(20, 40, CV_8UC3), templ(20, 40, CV_8UC3), noise(20, 40, CV_8UC3);
    rng.fill(patch, cv::RNG::UNIFORM, 0, 256);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 120);
    cv::add(patch / 2, noise, templ);  // related but not equal: a score well inside (0, 1)
    patch.copyTo(frame(cv::Rect(60, 50, 40, 20)));
    ir->setImg(frame);
    writeLossless(templDir + "same-size.jpg", templ);

    // The template is as large as the crop: one placement, one score.
    cv::Mat gc, gt, scores;
    cv::cvtColor(patch, gc, cv::COLOR_RGB2GRAY);
    cv::cvtColor(templ, gt, cv::COLOR_RGB2GRAY);
    cv::matchTemplate(gc, gt, scores, cv::TM_CCOEFF_NORMED);
    ASSERT_EQ(scores.total(), 1u);
    const double score = scores.at<float>(0, 0);
    ASSERT_GT(score, 0.3);
    ASSERT_LT(score, 0.95);
    EXPECT_TRUE(ir->isExistImage(templDir + "same-size.jpg", score, "r"));
    EXPECT_FALSE(ir->isExistImage(templDir + "same-size.jpg", std::nextafter(score, 2.0), "r"));
}

TEST_F(ImageRecognitionTest, TemplateThatDoesNotFitTheCropFails) {
    auto ir = make(Json{{"r", reg(100, 110, 200, 230)}});
    ir->setImg(blackFrame());
    // Wider but lower than the 30 x 10 crop: template matching refuses it.
    writeLossless(templDir + "wide.jpg", blocks({kWhite, kBlack, kWhite, kBlack}, 10, 5));
    EXPECT_THROW(ir->isExistImage(templDir + "wide.jpg", 0.8, "r"), cv::Exception);
    EXPECT_THROW(ir->isExistImageNitika(templDir + "wide.jpg", 0.8, "r"), cv::Exception);
}

// ------------------------------------------------------ missing template

TEST_F(ImageRecognitionTest, MissingTemplatePrintsOneLineEachTimeAndIsNoMatch) {
    auto ir = make(Json{{"r", reg(100, 110, 200, 230)}});
    cv::Mat frame = blackFrame();
    blocks({kWhite, kBlack, kBlack}).copyTo(frame(cv::Rect(200, 100, 30, 10)));
    ir->setImg(frame);
    using Test = bool (ImageRecognition::*)(const std::string&, double, const std::string&);
    for (Test test : {static_cast<Test>(&ImageRecognition::isExistImage),
                      static_cast<Test>(&ImageRecognition::isExistImageNitika)}) {
        const std::string path = templDir + "t.jpg";
        writeLossless(path, blocks({kWhite, kBlack, kBlack}));
        {
            CoutCapture out;
            EXPECT_TRUE(((*ir).*test)(path, 0.99, "r"));
            EXPECT_EQ(out.text(), "");
        }
        fs::remove(path);  // read anew at every test: a removed file counts at once
        {
            CoutCapture out;
            EXPECT_FALSE(((*ir).*test)(path, 0.0, "r"));
            EXPECT_FALSE(((*ir).*test)(path, 0.0, "r"));
            EXPECT_EQ(out.text(), path + "が見つかりません\n" + path + "が見つかりません\n");
        }
        tree.writeFile("recogImg/situation/t.jpg", "not an image");
        {
            CoutCapture out;
            EXPECT_FALSE(((*ir).*test)(path, 0.0, "r"));
            EXPECT_EQ(out.text(), path + "が見つかりません\n");
        }
    }
}

TEST_F(ImageRecognitionTest, EmptyCropOrderOfStepsDiffers) {
    auto ir = make(Json{{"empty", reg(500, 500, 0, 10)}, {"inverted", reg(0, 10, 30, 20)}});
    ir->setImg(blackFrame());
    writeLossless(templDir + "present.jpg", blocks({kWhite, kBlack}));
    const std::string missing = templDir + "missing.jpg";
    for (const char* region : {"empty", "inverted"}) {
        {
            // The plain test reads the template first.
            CoutCapture out;
            EXPECT_FALSE(ir->isExistImage(missing, 0.8, region));
            EXPECT_EQ(out.text(), missing + "が見つかりません\n");
        }
        {
            // The thresholded test converts the crop first and fails on it.
            CoutCapture out;
            EXPECT_THROW(ir->isExistImageNitika(missing, 0.8, region), cv::Exception);
            EXPECT_EQ(out.text(), "");
        }
        EXPECT_THROW(ir->isExistImage(templDir + "present.jpg", 0.8, region), cv::Exception);
        EXPECT_ANY_THROW(ir->saveCapture(region, tree.path("outputImg/empty.jpg")));
        EXPECT_FALSE(fs::exists(tree.path("outputImg/empty.jpg")));
    }
}

TEST_F(ImageRecognitionTest, UnknownRegionFailsBeforeAnythingElse) {
    auto ir = make();
    ir->setImg(blackFrame());
    const std::string missing = templDir + "missing.jpg";
    CoutCapture out;
    EXPECT_THROW(ir->isExistImage(missing, 0.8, "Sensyutu"), RegionNotFoundError);
    EXPECT_THROW(ir->isExistImageNitika(missing, 0.8, "nope"), RegionNotFoundError);
    EXPECT_THROW(ir->saveCapture("nope", tree.path("outputImg/x.jpg")), RegionNotFoundError);
    EXPECT_THROW(ir->tests(PassFrame(ir->getImg())).cut("mySensyutu"), RegionNotFoundError);  // not in this table
    EXPECT_EQ(out.text(), "");
    EXPECT_FALSE(fs::exists(tree.path("outputImg/x.jpg")));
}

TEST_F(ImageRecognitionTest, NoFrameYetFails) {
    auto ir = make(Json{{"r", reg(0, 10, 0, 10)}});
    CoutCapture out;
    EXPECT_ANY_THROW(ir->isExistImage(templDir + "missing.jpg", 0.8, "r"));
    EXPECT_ANY_THROW(ir->recognizeBanmeUmu());
    EXPECT_EQ(out.text(), "");
}

// ---------------------------------------------------------------- capture

TEST_F(ImageRecognitionTest, CaptureWritesTrueColoursAndIgnoresFailedWrites) {
    auto ir = make(Json{{"cap", reg(-100, 1080, 1800, 5000)}});
    cv::Mat frame = blackFrame();
    frame(cv::Rect(1800, 980, 60, 100)).setTo(cv::Scalar(255, 0, 0));  // blue
    frame(cv::Rect(1860, 980, 60, 100)).setTo(cv::Scalar(0, 0, 255));  // red
    ir->setImg(frame);
    tree.writeFile("outputImg/cap.jpg", "old content");
    ir->saveCapture("cap", tree.path("outputImg/cap.jpg"));
    cv::Mat back = cv::imread(tree.path("outputImg/cap.jpg"), cv::IMREAD_COLOR);
    ASSERT_EQ(back.size(), cv::Size(120, 100));  // the crop rule's cut, replacing the old file
    cv::Scalar left = cv::mean(back(cv::Rect(10, 10, 40, 80)));
    cv::Scalar right = cv::mean(back(cv::Rect(70, 10, 40, 80)));
    EXPECT_GT(left[0], 240);
    EXPECT_LT(left[2], 15);
    EXPECT_GT(right[2], 240);
    EXPECT_LT(right[0], 15);

    CoutCapture out;
    fs::remove_all(tree.path("outputImg"));
    EXPECT_NO_THROW(ir->saveCapture("cap", tree.path("outputImg/cap.jpg")));
    EXPECT_FALSE(fs::exists(tree.path("outputImg/cap.jpg")));
    // A name without a known image format makes the writer throw: also ignored.
    fs::create_directories(tree.path("outputImg"));
    EXPECT_NO_THROW(ir->saveCapture("cap", tree.path("outputImg/cap.unknownformat")));
    EXPECT_EQ(out.text(), "");
}

// ------------------------------------------------------------ near-white

namespace {
// Sets `count` pixels of probe window `n` (10 rows x 9 columns at
// rows 165 + 115n, columns 1144..1152) to `colour`, row by row.
void paintProbe(cv::Mat& frame, int n, int count, const cv::Vec3b& colour) {
    for (int i = 0; i < count; ++i) frame.at<cv::Vec3b>(165 + 115 * n + i / 9, 1144 + i % 9) = colour;
}
}  // namespace

TEST_F(ImageRecognitionTest, NearWhiteProbeTable) {
    auto ir = make();
    const cv::Vec3b w240 = grey(240);
    struct Case {
        const char* name;
        std::function<cv::Mat()> frame;
        bool want;
    };
    const Case cases[] = {
        {"black", [] { return blackFrame(); }, false},
        {"23 near-white", [&] { cv::Mat f = blackFrame(); paintProbe(f, 3, 23, w240); return f; }, false},
        {"24 near-white", [&] { cv::Mat f = blackFrame(); paintProbe(f, 3, 24, w240); return f; }, true},
        {"24 in the last window", [&] { cv::Mat f = blackFrame(); paintProbe(f, 5, 24, kWhite); return f; }, true},
        {"one of 24 with a 239 channel",
         [&] {
             cv::Mat f = blackFrame();
             paintProbe(f, 0, 24, w240);
             f.at<cv::Vec3b>(165, 1144) = cv::Vec3b(240, 239, 240);
             return f;
         },
         false},
        {"23 in each of two windows",
         [&] {
             cv::Mat f = blackFrame();
             paintProbe(f, 1, 23, w240);
             paintProbe(f, 2, 23, w240);
             return f;
         },
         false},
        {"white ring just outside window 0 plus 20 inside",
         [&] {
             cv::Mat f = blackFrame();
             cv::rectangle(f, cv::Rect(1143, 164, 11, 12), cv::Scalar::all(255), 1);
             paintProbe(f, 0, 20, kWhite);
             return f;
         },
         false},
        {"whole frame white", [] { return cv::Mat(1080, 1920, CV_8UC3, cv::Scalar::all(250)); }, true},
        {"smaller frame, window 4 still inside",
         [&] { cv::Mat f = blackFrame(720, 1280); paintProbe(f, 4, 24, kWhite); return f; }, true},
        {"tiny frame, no window inside", [] { return cv::Mat(100, 100, CV_8UC3, cv::Scalar::all(255)); }, false},
    };
    for (const auto& c : cases) {
        ir->setImg(c.frame());
        EXPECT_EQ(ir->recognizeBanmeUmu(), c.want) << c.name;
    }
}

// ----------------------------------------------------------- pick numbers

TEST_F(ImageRecognitionTest, PickNumberIsTheUpperMatchingSlot) {
    auto ir = make();  // banme1 = rows 200..239, columns 1100..1159; pitch 115
    const cv::Mat one = blocks({kWhite, kBlack, kWhite, kWhite}, 8, 20);
    cv::Mat two = blocks({kBlack, kBlack, kBlack, kBlack}, 8, 20);  // horizontal stripes
    for (int y = 0; y < 20; y += 10) two.rowRange(y, y + 5).setTo(cv::Scalar::all(255));
    writeLossless(tree.path("recogImg/sensyutu/banme/banme1.jpg"), one);
    writeLossless(tree.path("recogImg/sensyutu/banme/banme2.jpg"), two);
    cv::Mat frame = blackFrame();
    frame(cv::Rect(1100, 200, 60, 40)).setTo(cv::Scalar::all(60));
    one.copyTo(frame(cv::Rect(1110, 200 + 115 * 4 + 10, 32, 20)));  // slot 4
    one.copyTo(frame(cv::Rect(1120, 200 + 115 * 1 + 5, 32, 20)));   // slot 1
    two.copyTo(frame(cv::Rect(1161, 200 + 115 * 2, 32, 20)));       // right of slot 2's region
    ir->setImg(frame);
    CoutCapture out;
    EXPECT_EQ(ir->sensyutuNumRecognition(0), 1);
    EXPECT_EQ(ir->sensyutuNumRecognition(1), -1);
    EXPECT_EQ(out.text(), "");
    // A missing template is tested, and reported, in all six regions.
    EXPECT_EQ(ir->sensyutuNumRecognition(2), -1);
    std::string line = tree.folders().pickNumberTemplates() + "/banme3.jpgが見つかりません\n";
    EXPECT_EQ(out.text(), line + line + line + line + line + line);
}

// ------------------------------------------------------------ pick strip

namespace {
const cv::Scalar kSlotColours[6] = {{0, 0, 255},   {0, 255, 0},   {255, 0, 0},
                                    {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};

// A frame whose region "mySensyutu" (rows 50.., columns 100..669) shows six
// tiles of pure colours at a pitch of 115 rows, grey in the gaps.
cv::Mat partyFrame() {
    cv::Mat f(1080, 1920, CV_8UC3, cv::Scalar::all(128));
    for (int s = 0; s < 6; ++s) f(cv::Rect(100, 50 + 115 * s, 570, 105)).setTo(kSlotColours[s]);
    f(cv::Rect(670, 0, 100, 1080)).setTo(cv::Scalar::all(255));  // right of the region
    return f;
}

void expectColour(const cv::Mat& img, const cv::Rect& r, const cv::Scalar& want, const std::string& what,
                  double tol = 10) {
    ASSERT_TRUE(cv::Rect(0, 0, img.cols, img.rows).contains(r.br() - cv::Point(1, 1))) << what;
    cv::Scalar got = cv::mean(img(r));
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(got[ch], want[ch], tol) << what << " channel " << ch << " got " << got;
}

// The party image as the selection screen's pass takes it from the current frame.
cv::Mat partyOf(ImageRecognition& ir) { return ir.tests(PassFrame(ir.getImg())).cut("mySensyutu"); }

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TEST_F(ImageRecognitionTest, StripGrowsWithCountsInPickOrderWithTrueColours) {
    auto ir = make(Json{{"mySensyutu", reg(50, 730, 100, 670)}});
    ir->setImg(partyFrame());
    const cv::Mat party = partyOf(*ir);
    ir->initMyPokeImage();
    {
        cv::Mat s = cv::imread(stripPath);
        ASSERT_EQ(s.size(), cv::Size(1, 1));
        EXPECT_LT(cv::norm(s.at<cv::Vec3b>(0, 0)), 8);
    }
    // An entry of -1 ends the strip, whatever follows it.
    const std::array<int, 4> lists[] = {{2, -1, 5, -1}, {2, 5, -1, -1}, {2, 5, 0, -1}, {2, 5, 0, 3}};
    for (int count = 1; count <= 4; ++count) {
        const auto& list = lists[count - 1];
        ir->createMyPokeImage(party, list, count);
        cv::Mat s = cv::imread(stripPath);
        const std::string at = "count " + std::to_string(count);
        ASSERT_EQ(s.size(), cv::Size(575 * count + 1, 106)) << at;
        for (int i = 0; i < count; ++i)
            expectColour(s, cv::Rect(570 * i + 8, 8, 554, 89), kSlotColours[list[i]], at + " tile " + std::to_string(i));
        // Black: the columns right of the tiles and the bottom row.
        expectColour(s, cv::Rect(570 * count + 3, 0, s.cols - 570 * count - 3, 100), cv::Scalar::all(0),
                     at + " right margin", 25);
        // The bottom row by its brightness: JPEG shares colour between row
        // pairs, but not brightness.
        cv::Mat lum;
        cv::cvtColor(s, lum, cv::COLOR_BGR2GRAY);
        EXPECT_LT(cv::mean(lum.row(105).colRange(8, 570 * count - 8))[0], 25) << at << " bottom row";
        for (int i = 0; i < count; ++i)
            expectColour(s, cv::Rect(570 * i + 8, 102, 554, 2), kSlotColours[list[i]], at + " tile bottom", 25);
    }
    // Back to no picks: a black strip of 1 x 106.
    ir->createMyPokeImage(party, {-1, -1, -1, -1}, 0);
    cv::Mat s = cv::imread(stripPath);
    ASSERT_EQ(s.size(), cv::Size(1, 106));
    expectColour(s, cv::Rect(0, 0, 1, 106), cv::Scalar::all(0), "empty strip", 4);
}

TEST_F(ImageRecognitionTest, StripShowsThePartyImageAsCutAndASlotTwice) {
    auto ir = make(Json{{"mySensyutu", reg(50, 730, 100, 670)}});
    ir->setImg(partyFrame());
    const cv::Mat party = partyOf(*ir);
    // The party image stays as cut, whatever later frames show.
    ir->setImg(blackFrame());
    ir->createMyPokeImage(party, {4, 4, -1, -1}, 2);
    cv::Mat s = cv::imread(stripPath);
    ASSERT_EQ(s.size(), cv::Size(1151, 106));
    expectColour(s, cv::Rect(8, 8, 554, 89), kSlotColours[4], "tile 0");
    expectColour(s, cv::Rect(578, 8, 554, 89), kSlotColours[4], "same slot twice");
}

TEST_F(ImageRecognitionTest, TilesBeyondAShortPartyImageAreBlack) {
    // 570 columns but only 400 rows: slot 3 (rows 345..449) keeps 55 rows.
    auto ir = make(Json{{"mySensyutu", reg(50, 450, 100, 670)}});
    ir->setImg(partyFrame());
    const cv::Mat party = partyOf(*ir);
    ASSERT_EQ(party.size(), cv::Size(570, 400));
    ir->createMyPokeImage(party, {3, 5, -1, -1}, 2);
    cv::Mat s = cv::imread(stripPath);
    ASSERT_EQ(s.size(), cv::Size(1151, 106));
    expectColour(s, cv::Rect(8, 4, 554, 44), kSlotColours[3], "slot 3 rows 0..54");
    expectColour(s, cv::Rect(8, 62, 554, 43), cv::Scalar::all(0), "slot 3 rows 55..104", 12);
    expectColour(s, cv::Rect(578, 4, 554, 100), cv::Scalar::all(0), "slot 5 wholly outside", 6);
}

TEST_F(ImageRecognitionTest, EmptyPartyImageMakesTheStripFail) {
    auto ir = make(Json{{"mySensyutu", reg(0, 0, 100, 670)}});
    // Never taken.
    EXPECT_ANY_THROW(ir->createMyPokeImage(cv::Mat(), {0, -1, -1, -1}, 1));
    ir->setImg(partyFrame());
    const cv::Mat party = partyOf(*ir);
    EXPECT_TRUE(party.empty());
    EXPECT_ANY_THROW(ir->createMyPokeImage(party, {0, -1, -1, -1}, 1));
    EXPECT_ANY_THROW(ir->createMyPokeImage(party, {-1, -1, -1, -1}, 0));
    EXPECT_FALSE(fs::exists(stripPath));
}

TEST_F(ImageRecognitionTest, StripWriteFailureIsAnError) {
    auto ir = make(Json{{"mySensyutu", reg(50, 730, 100, 670)}});
    ir->setImg(partyFrame());
    const cv::Mat party = partyOf(*ir);
    fs::remove_all(tree.path("outputImg"));
    for (auto write : std::vector<std::function<void()>>{[&] { ir->createMyPokeImage(party, {1, -1, -1, -1}, 1); },
                                                         [&] { ir->initMyPokeImage(); }}) {
        try {
            write();
            ADD_FAILURE() << "no error";
        } catch (const Failure& e) {
            EXPECT_EQ(e.kind(), FailureKind::OutputFolderMissing) << e.what();
            EXPECT_NE(std::string(e.what()).find("outputSensyutu.jpg"), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(fs::exists(tree.path("outputImg")));
}
