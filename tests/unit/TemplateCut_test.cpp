// Templates cut from a screen and saved where the tool reads them: they make
// their own test pass on that screen, and a template file is replaced whole.

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CalibrationTree.h"
#include "DemoScreens.h"
#include "logic/ImageRecognition.h"
#include "logic/PickRegions.h"
#include "logic/TemplateReader.h"
#include "calibration/TemplateCut.h"
#include "logic/TemplateScore.h"
#include "other/ConfCoordinate.h"
#include "program/Failure.h"

namespace fs = std::filesystem;
using TemplateCatalogue::TemplateTest;

namespace {

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// The pick mark of `slot` with a margin of 4 pixels, as the demo's templates are cut.
cv::Rect markRect(int slot) {
    return {DemoScreens::markLeft - 4,
            DemoScreens::partyTop + slot * DemoScreens::slotPitch + DemoScreens::markTopInTile - 4,
            DemoScreens::markSize + 8, DemoScreens::markSize + 8};
}

TEST_F(CalibrationTest, ASavedTemplatePassesItsTestOnTheScreenItCameFrom) {
    struct Case {
        const char* file;
        cv::Mat screen;
        cv::Rect rect;
        std::string region;  // where it must pass
    };
    const Case cases[] = {
        {"aitewomiru", DemoScreens::battleStart(), {830, 410, 260, 250}, "aitewomiru"},
        {"sensyutuowari", DemoScreens::selection({}), {1420, 910, 400, 100}, "sensyutuowari"},
        {"katimake", DemoScreens::result(), {460, 425, 1000, 90}, "syoubuni"},  // thresholded
        {"kousan", DemoScreens::surrender(), {350, 645, 1200, 90}, "kousan"},   // thresholded
        {"banme2", DemoScreens::selection({3, 4}), markRect(4), "banme5"},
    };
    const cv::Mat menu = DemoScreens::jpegRoundTrip(DemoScreens::menu());
    TemplateReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TemplateTest& test = *TemplateCatalogue::find(c.file);
        const std::string path = TemplateCatalogue::path(test, tree.folders());
        fs::remove(path);
        EXPECT_FALSE(TemplateCut::exists(test, tree.folders()));

        const cv::Mat frame = DemoScreens::jpegRoundTrip(c.screen);
        const cv::Mat crop = TemplateCut::cut(frame, c.rect);
        ASSERT_EQ(crop.size(), c.rect.size());
        TemplateCut::save(crop, test, tree.folders());
        EXPECT_TRUE(TemplateCut::exists(test, tree.folders()));

        // The tool's own test finds it there, and not on the menu.
        ImageRecognition ir(tree.folders());
        ir.setImg(frame);
        EXPECT_TRUE(ir.isExistTemplate(test, c.region));
        ir.setImg(menu);
        EXPECT_FALSE(ir.isExistTemplate(test, c.region));

        // What the panel shows as the test's view of the crop is what the
        // test compares with the saved file: a near-perfect score.
        const cv::Mat seen = TemplateCut::seenByTest(crop, test);
        ASSERT_EQ(seen.type(), CV_8UC1);
        EXPECT_GT(TemplateScore::best(seen, reader.grey(path)), 0.97);
        // The file holds the crop itself, or for a thresholded test the crop
        // white on black (within JPEG tolerance).
        const cv::Mat saved = cv::imread(path, cv::IMREAD_COLOR);
        ASSERT_EQ(saved.size(), crop.size());
        const cv::Mat expected = test.thresholded ? TemplateCut::whiteOnBlack(crop) : crop;
        EXPECT_LT(cv::norm(saved, expected, cv::NORM_L1) / static_cast<double>(saved.total() * 3), 4.0);
        if (test.thresholded) {
            cv::Mat grey;
            cv::cvtColor(saved, grey, cv::COLOR_BGR2GRAY);
            EXPECT_GT(cv::countNonZero(grey < 40), static_cast<int>(grey.total() / 2));
        }
    }
    // The pick template read in its slot by the pick reader.
    ImageRecognition ir(tree.folders());
    ir.setImg(DemoScreens::jpegRoundTrip(DemoScreens::selection({3, 4})));
    EXPECT_EQ(ir.sensyutuNumRecognition(1), 4);
}

TEST_F(CalibrationTest, ReplacingATemplateIsWholeOrNothing) {
    const TemplateTest& test = *TemplateCatalogue::find("aitewomiru");
    const std::string path = TemplateCatalogue::path(test, tree.folders());
    const std::string folder = tree.folders().situationTemplates();
    const std::vector<std::string> before = filesIn(folder);
    const cv::Mat frame = DemoScreens::jpegRoundTrip(DemoScreens::battleStart());

    // A reader that has the old file open keeps reading the old file whole;
    // the name then holds the new one, and no temporary file is left.
    const std::string oldBytes = bytesOf(path);
    std::ifstream held(path, std::ios::binary);
#ifdef _WIN32
    // Windows refuses to replace a file held open without delete sharing:
    // the save fails as busy and keeps the old file; it works once closed.
    try {
        TemplateCut::save(TemplateCut::cut(frame, {830, 410, 260, 250}), test, tree.folders());
        ADD_FAILURE() << "replaced a file held open";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::FileBusy);
    }
    EXPECT_EQ(bytesOf(path), oldBytes);
    held.close();
    TemplateCut::save(TemplateCut::cut(frame, {830, 410, 260, 250}), test, tree.folders());
#else
    TemplateCut::save(TemplateCut::cut(frame, {830, 410, 260, 250}), test, tree.folders());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), oldBytes);
#endif
    const std::string newBytes = bytesOf(path);
    EXPECT_NE(newBytes, oldBytes);
    EXPECT_EQ(cv::imread(path).size(), cv::Size(260, 250));
    EXPECT_EQ(filesIn(folder).size(), before.size());

    // A save that fails leaves the file as it was and nothing beside it.
    try {
        TemplateCut::save(cv::Mat(), test, tree.folders());
        ADD_FAILURE() << "an empty crop was saved";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::FileWriteFailed);
        EXPECT_EQ(f.subject(), path);
    }
    EXPECT_EQ(bytesOf(path), newBytes);
    EXPECT_EQ(filesIn(folder).size(), before.size());

    // A missing template folder is reported and not made.
    fs::remove_all(folder);
    try {
        TemplateCut::save(TemplateCut::cut(frame, {830, 410, 260, 250}), test, tree.folders());
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::OutputFolderMissing);
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(TemplateCut::exists(test, tree.folders()));
}

TEST(TemplateCutTest, RectanglesInsideThePicture) {
    using TemplateCut::Fit;
    const cv::Size picture(1920, 1080);
    struct Case {
        long long left, top, width, height;
        Fit fit;
    };
    const Case cases[] = {
        {0, 0, 1920, 1080, Fit::Inside}, {1910, 1070, 10, 10, Fit::Inside}, {5, 5, 1, 1, Fit::Inside},
        {0, 0, 0, 10, Fit::Empty},       {0, 0, 10, -5, Fit::Empty},        {-1, 0, 10, 10, Fit::Outside},
        {0, -1, 10, 10, Fit::Outside},   {1911, 0, 10, 10, Fit::Outside},   {0, 1071, 10, 10, Fit::Outside},
        {0, 0, 1921, 1, Fit::Outside},   {LLONG_MAX, 0, 1, 1, Fit::Outside}, {0, 0, LLONG_MAX, LLONG_MAX, Fit::Outside},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemplateCut::fit(picture, c.left, c.top, c.width, c.height), c.fit)
            << c.left << "," << c.top << "," << c.width << "," << c.height;

    // The cut is a copy, clipped to the picture.
    cv::Mat m(20, 30, CV_8UC3, cv::Scalar(1, 2, 3));
    cv::Mat inside = TemplateCut::cut(m, {25, 15, 10, 10});
    EXPECT_EQ(inside.size(), cv::Size(5, 5));
    inside.setTo(cv::Scalar::all(9));
    EXPECT_EQ(m.at<cv::Vec3b>(19, 29), cv::Vec3b(1, 2, 3));
    EXPECT_TRUE(TemplateCut::cut(m, {30, 0, 5, 5}).empty());
    EXPECT_TRUE(TemplateCut::cut(cv::Mat(), {0, 0, 5, 5}).empty());
}

// What a replace would cost: the places where the file there now matches,
// and of those the ones the new template misses, by the tool's own tests; a
// pick-number template counts slots.
TEST_F(CalibrationTest, AReplacementCountsThePlacesItWouldStopMatching) {
    ConfCoordinate now(tree.folders().regionFile());
    addDerivedPickRegions(now, tree.folders().regionFile());
    TemplateReader reader;
    const std::vector<cv::Mat> frames = {
        DemoScreens::jpegRoundTrip(DemoScreens::selection({0, 1})),  // "1" beside slot 0, "2" beside slot 1
        DemoScreens::jpegRoundTrip(DemoScreens::selection({2})),     // "1" beside slot 2
        DemoScreens::jpegRoundTrip(DemoScreens::result()),
    };
    const cv::Mat selection = frames[0];
    auto lossOf = [&](const char* file, const cv::Mat& newGrey, const ConfCoordinate& after) {
        const TemplateTest& test = *TemplateCatalogue::find(file);
        const cv::Mat oldGrey = reader.grey(TemplateCatalogue::path(test, tree.folders()));
        TemplateCut::ReplacementLoss loss;
        for (const cv::Mat& f : frames) TemplateCut::addReplacementLoss(f, test, now, after, oldGrey, newGrey, loss);
        return std::make_pair(loss.matched, loss.lost);
    };
    using P = std::pair<int, int>;
    const TemplateTest& banner = *TemplateCatalogue::find("sensyutu.jpg");
    const cv::Mat sameBanner = TemplateCut::greyAsSaved(TemplateCut::cut(selection, {70, 46, 690, 68}), banner);
    const cv::Mat resultText = TemplateCut::greyAsSaved(TemplateCut::cut(frames[2], {460, 425, 690, 68}), banner);
    ASSERT_EQ(sameBanner.type(), CV_8UC1);
    EXPECT_EQ(sameBanner.size(), cv::Size(690, 68));
    EXPECT_EQ(lossOf("sensyutu.jpg", sameBanner, now), P(2, 0));
    // A cut of another screen saved over the banner: both selection screens lost.
    EXPECT_EQ(lossOf("sensyutu.jpg", resultText, now), P(2, 2));
    // The same banner tried where the region will no longer hold it.
    ConfCoordinate moved = now;
    moved.addCoord("sensyutu", 900, 1060, 40, 940);
    EXPECT_EQ(lossOf("sensyutu.jpg", sameBanner, moved), P(2, 2));

    // The pick number 1 shows in two slots: slot 0 of the first screen and
    // slot 2 of the second. A "2" saved over it misses both.
    const TemplateTest& one = *TemplateCatalogue::find("banme1.jpg");
    const cv::Mat two = TemplateCut::greyAsSaved(TemplateCut::cut(selection, markRect(1)), one);
    const cv::Mat oneAgain = TemplateCut::greyAsSaved(TemplateCut::cut(selection, markRect(0)), one);
    EXPECT_EQ(lossOf("banme1.jpg", two, now), P(2, 2));
    EXPECT_EQ(lossOf("banme1.jpg", oneAgain, now), P(2, 0));

    // No old file: nothing matched, nothing lost; an empty crop has no template.
    fs::remove(TemplateCatalogue::path(banner, tree.folders()));
    EXPECT_EQ(lossOf("sensyutu.jpg", resultText, now), P(0, 0));
    EXPECT_TRUE(TemplateCut::greyAsSaved(cv::Mat(), banner).empty());
}

}  // namespace
