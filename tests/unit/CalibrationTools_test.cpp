#include <QProcess>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "Calibration.h"
#include "DemoScreens.h"
#include "RegionOverlay.h"
#include "Replay.h"
#include "TemplateCutter.h"
#include "TestTime.h"
#include "WorkTree.h"
#include "logic/ImageRecognition.h"
#include "logic/TemplateScore.h"
#include "other/Crop.h"

namespace fs = std::filesystem;

namespace {

// A deployment tree with the demo screens' regions and templates, and a
// folder "shots" beside it for screenshots.
class CalibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.writeRegions(DemoScreens::regions());
        DemoScreens::writeTemplates(tree.root());
        fs::create_directories(tree.path("shots"));
    }

    // Writes a screen as a screenshot (JPEG of quality 100) and gives its path.
    std::string shot(const std::string& name, const cv::Mat& screen) const {
        const std::string p = tree.path("shots/" + name + ".jpg");
        auto bytes = DemoScreens::toJpeg(screen, 100);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return p;
    }

    cv::Rect regionRect(const std::string& name) const {
        RegionOverlay o(tree.work());
        return Crop::rect(o.regions().at(name), DemoScreens::height, DemoScreens::width);
    }

    WorkTree tree;
};

std::string situ(const std::string& root, const char* name) { return root + "/recogImg/situation/" + name; }

cv::Vec3b bgr(const cv::Scalar& s) {
    return cv::Vec3b(static_cast<uchar>(s[0]), static_cast<uchar>(s[1]), static_cast<uchar>(s[2]));
}

// ---------------------------------------------------------------- TemplateScore

// The grey codes the two tests use, fixed by images whose score flips sign
// when the wrong code is used.
TEST(TemplateScoreTest, GreyCodesOfBothTests) {
    // Plain: crop of pure blue and pure red columns; RGB2GRAY makes blue 76 and
    // red 29, so a grey template of 76/29 matches perfectly (BGR2GRAY would
    // swap the two values and give -1).
    cv::Mat crop(8, 8, CV_8UC3), templ(8, 8, CV_8UC3);
    for (int x = 0; x < 8; ++x) {
        bool blue = x % 2 == 0;
        crop.col(x).setTo(blue ? cv::Scalar(255, 0, 0) : cv::Scalar(0, 0, 255));
        templ.col(x).setTo(cv::Scalar::all(blue ? 76 : 29));
    }
    EXPECT_NEAR(TemplateScore::plain(crop, templ), 1.0, 1e-6);

    // Thresholded: (255,255,200) is grey 239 under BGR2GRAY and drops to 0;
    // (200,255,255) is 249 and stays. The template, white where the crop
    // stays bright, is converted without threshold.
    cv::Mat crop2(8, 8, CV_8UC3), templ2(8, 8, CV_8UC3);
    for (int x = 0; x < 8; ++x) {
        bool bright = x % 3 == 0;
        crop2.col(x).setTo(bright ? cv::Scalar(200, 255, 255) : cv::Scalar(255, 255, 200));
        templ2.col(x).setTo(cv::Scalar::all(bright ? 255 : 0));
    }
    EXPECT_NEAR(TemplateScore::nitika(crop2, templ2), 1.0, 1e-6);
    // The plain test's code gives the two colours each other's grey value
    // (239 and 249), so the same images are perfectly anti-correlated.
    EXPECT_NEAR(TemplateScore::plain(crop2, templ2), -1.0, 1e-6);

    // OpenCV refuses an empty crop and a template larger along one side only.
    EXPECT_THROW(TemplateScore::plain(cv::Mat(), templ), cv::Exception);
    EXPECT_THROW(TemplateScore::nitika(crop, cv::Mat(4, 16, CV_8UC3, cv::Scalar::all(9))), cv::Exception);
}

// The scores decide exactly as the tool's tests do: each test is true at an
// accuracy equal to the score and false just above it.
TEST_F(CalibrationTest, ScoresDecideLikeTheToolsTests) {
    ImageRecognition ir;
    struct Case {
        cv::Mat screen;
        const char* templ;
        const char* region;
        bool thresholded;
    };
    const Case cases[] = {
        {DemoScreens::selection({1}), "sensyutu.jpg", "sensyutu", false},
        {DemoScreens::selection({1}), "sensyutu2.jpg", "sensyutu", false},
        {DemoScreens::battleStart(), "aitewomiru.jpg", "aitewomiru", false},
        {DemoScreens::menu(), "sensyutuowari.jpg", "sensyutuowari", false},
        {DemoScreens::result(), "katimake.jpg", "syoubuni", true},
        {DemoScreens::battle(), "kousan.jpg", "kousan", true},
        {DemoScreens::surrender(), "kousan.jpg", "kousan", true},
    };
    for (const auto& c : cases) {
        const cv::Mat frame = DemoScreens::jpegRoundTrip(c.screen);
        ir.setImg(frame);
        const std::string path = situ(tree.root(), c.templ);
        const cv::Mat crop = Crop::cut(frame, ir.coords.at(c.region));
        const cv::Mat templ = cv::imread(path, cv::IMREAD_COLOR);
        const double s = c.thresholded ? TemplateScore::nitika(crop, templ) : TemplateScore::plain(crop, templ);
        auto test = [&](double acc) {
            return c.thresholded ? ir.isExistImageNitika(path, acc, c.region) : ir.isExistImage(path, acc, c.region);
        };
        EXPECT_TRUE(test(s)) << c.templ << " score " << s;
        EXPECT_FALSE(test(std::nextafter(s, 2.0))) << c.templ << " score " << s;
    }
}

// ---------------------------------------------------------------- RegionOverlay

TEST_F(CalibrationTest, OverlayOutlinesEveryRegionAtItsPixels) {
    const std::string path = shot("selection", DemoScreens::selection({2, 0}));
    const cv::Mat screenshot = cv::imread(path, cv::IMREAD_COLOR);
    RegionOverlay overlay(tree.work());
    EXPECT_TRUE(overlay.check(screenshot.rows, screenshot.cols).empty());

    const std::string out = tree.path("overlay.png");
    Calibration::writeImage(out, overlay.draw(screenshot));
    const cv::Mat img = cv::imread(out, cv::IMREAD_COLOR);
    ASSERT_EQ(img.size(), screenshot.size());
    ASSERT_EQ(RegionOverlay::lineWidth(1.0), 2);

    // Two-pixel lines just inside each region, nothing just outside it or
    // further in; checked on the left, right and bottom edges.
    struct Case {
        const char* region;
        cv::Scalar colour;
    };
    for (const Case& c : {Case{"sensyutu", RegionOverlay::fileColour}, Case{"kousan", RegionOverlay::fileColour},
                          Case{"banme1", RegionOverlay::fileColour}, Case{"banme4", RegionOverlay::derivedColour},
                          Case{"banme6", RegionOverlay::derivedColour}}) {
        const cv::Rect r = regionRect(c.region);
        // Away from the label in the upper left corner and from crossing lines.
        const int midY = r.y + r.height * 2 / 5, midX = r.x + r.width / 2;
        const cv::Vec3b on = bgr(c.colour);
        for (cv::Point p : {cv::Point(r.x, midY), cv::Point(r.x + 1, midY), cv::Point(r.x + r.width - 1, midY),
                            cv::Point(r.x + r.width - 2, midY), cv::Point(midX, r.y + r.height - 1)})
            EXPECT_EQ(img.at<cv::Vec3b>(p), on) << c.region << " at " << p;
        for (cv::Point p : {cv::Point(r.x - 1, midY), cv::Point(r.x + 2, midY), cv::Point(r.x + r.width, midY),
                            cv::Point(midX, r.y + r.height)})
            EXPECT_EQ(img.at<cv::Vec3b>(p), screenshot.at<cv::Vec3b>(p)) << c.region << " at " << p;
    }
    // banme4 is banme1 moved down 3 x 115 rows.
    EXPECT_EQ(regionRect("banme4"), regionRect("banme1") + cv::Point(0, 345));

    // The probe windows: one-pixel outlines of 9 x 10 pixels.
    const cv::Vec3b probe = bgr(RegionOverlay::probeColour);
    for (int n = 0; n < 6; ++n) {
        const int top = 165 + 115 * n;
        EXPECT_EQ(img.at<cv::Vec3b>(top, 1144), probe) << n;
        EXPECT_EQ(img.at<cv::Vec3b>(top + 9, 1152), probe) << n;
        EXPECT_EQ(img.at<cv::Vec3b>(top + 5, 1148), screenshot.at<cv::Vec3b>(top + 5, 1148)) << n;
        EXPECT_EQ(img.at<cv::Vec3b>(top + 5, 1153), screenshot.at<cv::Vec3b>(top + 5, 1153)) << n;
    }

    // Scaled to half size: the picture and the lines scale with it.
    const cv::Mat half = overlay.draw(screenshot, 0.5);
    EXPECT_EQ(half.size(), cv::Size(960, 540));
    const cv::Rect s = regionRect("sensyutu");
    EXPECT_EQ(half.at<cv::Vec3b>(s.y / 2 + s.height / 4, s.x / 2), bgr(RegionOverlay::fileColour));
}

TEST_F(CalibrationTest, OverlayWarnsAboutRegionsThatCannotWork) {
    auto regions = DemoScreens::regions();
    auto r = [](int top, int bottom, int left, int right) {
        return nlohmann::ordered_json{{"top", top}, {"bottom", bottom}, {"left", left}, {"right", right}};
    };
    regions["kousan"] = r(600, 780, 300, 2100);          // reaches past the right edge
    regions["syoubuni"] = r(500, 500, 400, 1520);        // no rows
    regions["aitewomiru"] = r(300, 400, 660, 760);       // 100 x 100 for a 300 x 300 template
    regions["mySensyutu"] = r(150, 550, 560, 1130);      // 570 x 400
    regions["myPokemon"] = r(-100, 1080, -600, -10);     // negative bounds count from the far edge: fine
    regions["banme1"] = r(700, 794, 1156, 1250);         // banme4 is cut, banme5 and banme6 fall off
    regions.erase("opoPokemon");
    tree.writeRegions(regions);
    fs::remove(situ(tree.root(), "sensyutu2.jpg"));

    RegionOverlay overlay(tree.work());
    using P = RegionOverlay::Problem;
    std::set<std::pair<P, std::string>> got;
    for (const auto& w : overlay.check(1080, 1920)) {
        got.insert({w.problem, w.region});
        EXPECT_FALSE(w.message.empty());
        EXPECT_EQ(w.message.find('\n'), std::string::npos);
    }
    const std::set<std::pair<P, std::string>> want = {
        {P::OutsideFrame, "kousan"},
        {P::Empty, "syoubuni"},
        {P::TemplateTooLarge, "aitewomiru"},
        {P::PartyTooSmall, "mySensyutu"},
        {P::OutsideFrame, "banme4"},
        {P::TemplateTooLarge, "banme4"},  // 35 rows left for the 72-row pick marks
        {P::OutsideFrame, "banme5"},
        {P::Empty, "banme5"},
        {P::OutsideFrame, "banme6"},
        {P::Empty, "banme6"},
        {P::MissingRegion, "opoPokemon"},
        {P::TemplateMissing, "sensyutu"},
    };
    EXPECT_EQ(got, want);

    // A screenshot of another size is reported, and every region is checked
    // against that size.
    bool frameSize = false;
    for (const auto& w : overlay.check(720, 1280)) frameSize |= w.problem == P::FrameSize;
    EXPECT_TRUE(frameSize);

    // Drawing copes with empty and cut regions.
    const cv::Mat img = overlay.draw(DemoScreens::selection({}));
    EXPECT_EQ(img.size(), cv::Size(1920, 1080));
}

TEST_F(CalibrationTest, OverlayNeedsAUsableRegionFile) {
    tree.writeFile("work/json/coordinate.json", "{\"sensyutu\": {\"top\": 1}}");
    EXPECT_THROW(RegionOverlay(tree.work()), Calibration::Error);
    fs::remove(tree.path("work/json/coordinate.json"));
    EXPECT_THROW(RegionOverlay(tree.work()), Calibration::Error);
}

// ---------------------------------------------------------------- Replay

TEST_F(CalibrationTest, ReplayFollowsAMatchAndWritesIntoTheOutputFolder) {
    const std::vector<std::pair<std::string, cv::Mat>> screens = {
        {"00-menu", DemoScreens::menu()},
        {"01-selection", DemoScreens::selection({})},
        {"02-pick1", DemoScreens::selection({2})},
        {"03-pick2", DemoScreens::selection({2, 0})},
        {"04-pick4", DemoScreens::selection({2, 0, 5, 3})},
        {"05-end", DemoScreens::selectionEnd()},
        {"06-start", DemoScreens::battleStart()},
        {"07-battle", DemoScreens::battle()},
        {"08-result", DemoScreens::result()},
        {"09-menu", DemoScreens::menu()},
    };
    for (const auto& [name, m] : screens) shot(name, m);
    const std::string outDir = tree.path("replay-out/nested");
    const std::string cwd = fs::current_path().string();

    Replay replay(tree.work(), outDir);
    const auto frames = Replay::collectFrames({tree.path("shots")});
    ASSERT_EQ(frames.size(), screens.size());
    std::ostringstream text;
    const auto reports = replay.run(frames, text);
    ASSERT_EQ(reports.size(), screens.size());
    EXPECT_EQ(fs::current_path().string(), cwd);

    using S = Situation;
    const std::vector<std::pair<S, S>> states = {
        {S::FLAT, S::FLAT},           {S::FLAT, S::SENSYUTU},       {S::SENSYUTU, S::SENSYUTU},
        {S::SENSYUTU, S::SENSYUTU},   {S::SENSYUTU, S::SENSYUTU},   {S::SENSYUTU, S::BEFOREBATTLE},
        {S::BEFOREBATTLE, S::BATTLE}, {S::BATTLE, S::BATTLE},       {S::BATTLE, S::MATCHING},
        {S::MATCHING, S::MATCHING},
    };
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].before, states[i].first) << screens[i].first;
        EXPECT_EQ(reports[i].after, states[i].second) << screens[i].first;
        EXPECT_TRUE(reports[i].stopped.empty()) << reports[i].stopped;
        ASSERT_EQ(reports[i].screenTests.size(), 6u);
    }
    EXPECT_EQ(reports[3].picks, (std::array<int, 4>{2, 0, -1, -1}));
    EXPECT_EQ(reports[4].picks, (std::array<int, 4>{2, 0, 5, 3}));

    // Scores: the selection banner and marker match on the selection screen;
    // nothing matches on the menu; the result matches on the result screen.
    const auto& sel = reports[1].screenTests;
    EXPECT_EQ(sel[0].templ, "sensyutu.jpg");
    EXPECT_GE(sel[0].score, 0.8);
    EXPECT_TRUE(sel[0].matched());
    EXPECT_TRUE(sel[2].matched());  // sensyutuowari.jpg
    EXPECT_FALSE(sel[3].matched());
    for (const auto& s : reports[0].screenTests) EXPECT_FALSE(s.matched()) << s.templ;
    EXPECT_TRUE(reports[8].screenTests[4].matched());  // katimake.jpg, thresholded
    EXPECT_TRUE(reports[8].screenTests[4].thresholded);

    // Pick marks are scored during the selection only: 4 templates x 6 places.
    EXPECT_TRUE(reports[0].pickTests.empty());
    ASSERT_EQ(reports[4].pickTests.size(), 24u);
    EXPECT_TRUE(reports[4].pickTests[0 * 6 + 2].matched());  // banme1.jpg beside slot 2
    EXPECT_TRUE(reports[4].pickTests[3 * 6 + 3].matched());  // banme4.jpg beside slot 3
    EXPECT_FALSE(reports[4].pickTests[0 * 6 + 0].matched());
    EXPECT_TRUE(reports[7].pickTests.empty());

    // The printed report holds the matching score and the state changes.
    const std::string t = text.str();
    std::ostringstream want;
    want << std::fixed << std::setprecision(3) << sel[0].score;
    EXPECT_NE(t.find("sensyutu.jpg       in sensyutu       " + want.str()), std::string::npos) << t;
    EXPECT_NE(t.find("state: FLAT -> SENSYUTU"), std::string::npos);
    EXPECT_NE(t.find("state: BATTLE -> MATCHING"), std::string::npos);
    EXPECT_NE(t.find("picks: 2 0 5 3"), std::string::npos);

    // Outputs go to OUTDIR, not to the deployment's own output folder.
    const cv::Mat strip = cv::imread(outDir + "/outputSensyutu.jpg");
    EXPECT_EQ(strip.size(), cv::Size(2301, 106));
    EXPECT_TRUE(fs::exists(outDir + "/opoPokemon.jpg"));
    EXPECT_TRUE(fs::exists(outDir + "/myPokemon.jpg"));
    EXPECT_TRUE(fs::is_empty(tree.path("outputImg")));
    // The templates behind the scratch tree's link are untouched.
    EXPECT_TRUE(fs::exists(situ(tree.root(), "kousan.jpg")));
}

TEST_F(CalibrationTest, ReplayReportsMissingAndOversizedTemplates) {
    auto regions = DemoScreens::regions();
    // 50 rows for a 100-row template: OpenCV refuses, and the tool would stop.
    regions["kousan"] = {{"top", 600}, {"bottom", 650}, {"left", 300}, {"right", 1620}};
    tree.writeRegions(regions);
    fs::remove(situ(tree.root(), "aitewomiru.jpg"));
    const std::string frame = shot("battle", DemoScreens::battle());

    Replay replay(tree.work(), tree.path("out"));
    std::ostringstream text;
    std::ostringstream console;
    std::streambuf* old = std::cout.rdbuf(console.rdbuf());
    const auto reports = replay.run({frame, frame}, text);
    std::cout.rdbuf(old);

    ASSERT_EQ(reports.size(), 1u);  // the run ends where the tool would stop
    const auto& tests = reports[0].screenTests;
    EXPECT_EQ(tests[3].status, Replay::Status::Missing);
    EXPECT_EQ(tests[5].status, Replay::Status::TooLarge);
    EXPECT_FALSE(reports[0].stopped.empty());
    const std::string t = text.str();
    EXPECT_NE(t.find("aitewomiru.jpg     in aitewomiru     missing"), std::string::npos) << t;
    EXPECT_NE(t.find("kousan.jpg         in kousan         too large"), std::string::npos) << t;
    EXPECT_NE(t.find("would stop"), std::string::npos) << t;
    // The tool's own line for the missing template.
    EXPECT_NE(console.str().find("aitewomiru.jpgが見つかりません"), std::string::npos);
}

TEST_F(CalibrationTest, ReplayRejectsMissingInputs) {
    EXPECT_THROW(Replay::collectFrames({tree.path("shots/none.jpg")}), Calibration::Error);
    EXPECT_THROW(Replay::collectFrames({tree.path("shots")}), Calibration::Error);  // no pictures in it
    EXPECT_THROW(Replay(tree.path("nowhere"), tree.path("out")), Calibration::Error);
    fs::remove(tree.path("work/json/coordinate.json"));
    EXPECT_THROW(Replay(tree.work(), tree.path("out")), Calibration::Error);

    // A file that is not a picture stops the run with a plain error, and the
    // current directory is back where it was.
    tree.writeRegions(DemoScreens::regions());
    tree.writeFile("shots/broken.jpg", "not a picture");
    const std::string cwd = fs::current_path().string();
    Replay replay(tree.work(), tree.path("out"));
    std::ostringstream text;
    EXPECT_THROW(replay.run({tree.path("shots/broken.jpg")}, text), Calibration::Error);
    EXPECT_EQ(fs::current_path().string(), cwd);
}

// ---------------------------------------------------------------- TemplateCutter

TEST_F(CalibrationTest, CutterCutsExactlyTheRectangle) {
    const std::string path = shot("start", DemoScreens::battleStart());
    const cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
    const std::string out = tree.path("cut.jpg");
    const cv::Rect rect(810, 390, 300, 200);
    TemplateCutter::cutFile(path, rect.x, rect.y, rect.width, rect.height, out, false, false);

    const cv::Mat got = cv::imread(out, cv::IMREAD_COLOR);
    ASSERT_EQ(got.size(), rect.size());
    // Within JPEG tolerance of the rectangle, and clearly further from the
    // rectangle one pixel off (the screens are finely textured).
    const double values = static_cast<double>(got.total() * got.channels());
    const double exact = cv::norm(got, picture(rect), cv::NORM_L1) / values;
    const double shifted = cv::norm(got, picture(rect + cv::Point(1, 0)), cv::NORM_L1) / values;
    EXPECT_LT(exact, 3.0);
    EXPECT_GT(shifted, 2 * exact);
    // The whole picture is a valid rectangle too.
    EXPECT_EQ(TemplateCutter::cut(picture, 0, 0, picture.cols, picture.rows).size(), picture.size());
}

TEST_F(CalibrationTest, CutterWritesIntoTheTemplateFolderByName) {
    struct Case {
        const char* name;
        const char* rel;
    };
    const Case cases[] = {
        {"aitewomiru", "recogImg/situation/aitewomiru.jpg"},
        {"sensyutu2.jpg", "recogImg/situation/sensyutu2.jpg"},
        {"kousan", "recogImg/situation/kousan.jpg"},
        {"banme3", "recogImg/sensyutu/banme/banme3.jpg"},
        {"banme1.jpg", "recogImg/sensyutu/banme/banme1.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(fs::equivalent(TemplateCutter::destination(tree.work(), c.name), tree.path(c.rel))) << c.name;
    for (const char* bad : {"banme5", "sensyutu3", "", "situation/kousan", "AITEWOMIRU"})
        EXPECT_THROW(TemplateCutter::destination(tree.work(), bad), Calibration::UsageError) << bad;

    // The folder is made when it is missing, and the tool then finds the new
    // template on its screen.
    fs::remove_all(tree.path("recogImg/sensyutu"));
    const std::string sel = shot("sel", DemoScreens::selection({4}));
    const int markTop = DemoScreens::partyTop + 4 * DemoScreens::slotPitch + DemoScreens::markTopInTile;
    TemplateCutter::cutFile(sel, DemoScreens::markLeft - 4, markTop - 4, DemoScreens::markSize + 8,
                            DemoScreens::markSize + 8, TemplateCutter::destination(tree.work(), "banme1"), false, true);
    ImageRecognition ir;
    ir.setImg(cv::imread(sel, cv::IMREAD_COLOR));
    EXPECT_EQ(ir.sensyutuNumRecognition(0), 4);

    // Checked against the region it is searched in.
    const cv::Size frame(1920, 1080);
    EXPECT_TRUE(TemplateCutter::checkAgainstRegions(tree.work(), "aitewomiru", {810, 390, 300, 300}, frame).empty());
    EXPECT_EQ(TemplateCutter::checkAgainstRegions(tree.work(), "aitewomiru", {0, 0, 300, 300}, frame).size(), 1u);
    EXPECT_EQ(TemplateCutter::checkAgainstRegions(tree.work(), "banme2", {1160, 510, 60, 60}, frame).size(), 0u);
    EXPECT_EQ(TemplateCutter::checkAgainstRegions(tree.work(), "kousan", {300, 600, 1320, 200}, frame).size(), 2u);
}

TEST_F(CalibrationTest, CutterRejectsRectanglesOutsideThePicture) {
    const std::string path = shot("menu", DemoScreens::menu());
    const std::string out = tree.path("never.jpg");
    struct Case {
        long long left, top, width, height;
    };
    const Case cases[] = {
        {-1, 0, 10, 10},    {0, -1, 10, 10},    {1911, 0, 10, 10}, {0, 1071, 10, 10},
        {0, 0, 0, 10},      {0, 0, 10, -5},     {0, 0, 1921, 1},   {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(TemplateCutter::cutFile(path, c.left, c.top, c.width, c.height, out, false, false),
                     Calibration::Error)
            << c.left << "," << c.top << "," << c.width << "," << c.height;
        EXPECT_FALSE(fs::exists(out));
    }
    // Missing file and a file that is not a picture.
    EXPECT_THROW(TemplateCutter::cutFile(tree.path("shots/none.jpg"), 0, 0, 1, 1, out, false, false),
                 Calibration::Error);
    tree.writeFile("shots/text.jpg", "hello");
    EXPECT_THROW(TemplateCutter::cutFile(tree.path("shots/text.jpg"), 0, 0, 1, 1, out, false, false),
                 Calibration::Error);
}

TEST(TemplateCutterTest, WhiteOnBlackKeepsWhatTheThresholdedTestSees) {
    cv::Mat m(1, 4, CV_8UC3);
    m.at<cv::Vec3b>(0, 0) = {241, 241, 241};
    m.at<cv::Vec3b>(0, 1) = {240, 240, 240};
    m.at<cv::Vec3b>(0, 2) = {200, 255, 255};  // grey 249
    m.at<cv::Vec3b>(0, 3) = {255, 255, 200};  // grey 239
    const cv::Mat w = TemplateCutter::whiteOnBlack(m);
    EXPECT_EQ(w.at<cv::Vec3b>(0, 0), cv::Vec3b(241, 241, 241));
    EXPECT_EQ(w.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(w.at<cv::Vec3b>(0, 2), cv::Vec3b(200, 255, 255));
    EXPECT_EQ(w.at<cv::Vec3b>(0, 3), cv::Vec3b(0, 0, 0));
}

TEST(CalibrationNumbersTest, WholeNumbersOnly) {
    EXPECT_EQ(Calibration::parseInt("12", "LEFT"), 12);
    EXPECT_EQ(Calibration::parseInt("-3", "LEFT"), -3);
    for (const char* bad : {"", "-", "1x", "1.5", " 1", "0x10", "99999999999"})
        EXPECT_THROW(Calibration::parseInt(bad, "LEFT"), Calibration::UsageError) << bad;
    EXPECT_DOUBLE_EQ(Calibration::parseNumber("0.5", "--scale"), 0.5);
    for (const char* bad : {"", "half", "0.5x", "nan"})
        EXPECT_THROW(Calibration::parseNumber(bad, "--scale"), Calibration::UsageError) << bad;
}

// ---------------------------------------------------------------- the programs

// Each program prints its usage with status 2 on bad arguments (in Japanese
// where the message is the program's own) and a plain message with status 1
// for a missing file.
TEST(CalibrationProgramsTest, BadArgumentsAndMissingFiles) {
    struct Case {
        const char* program;
        QStringList args;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"regionoverlay", {}, 2, "Usage: regionoverlay"},
        {"regionoverlay", {"--scale", "big", "a.jpg", "w", "o.png"}, 2, "--scale must be a number"},
        {"regionoverlay", {"/nonexistent/shot.jpg", "/nonexistent", "o.png"}, 1, "region file"},
        {"replay", {"/nonexistent"}, 2, "Usage: replay"},
        {"replay", {"/nonexistent", "/tmp/x", "a.jpg"}, 1, "work folder not found"},
        {"templatecutter", {"shot.jpg", "abc", "0", "10", "10", "out.jpg"}, 2, "LEFT must be a whole number"},
        {"templatecutter", {"shot.jpg", "0", "0", "10", "10", "--into", "/tmp", "nosuch"}, 2,
         "unknown template name"},
        {"templatecutter", {"/nonexistent/shot.jpg", "0", "0", "10", "10", "out.jpg"}, 1, "file not found"},
        {"templatecutter", {"shot.jpg", "-3", "0", "10", "10", "out.jpg"}, 2, "負の数は使えません: -3"},
        {"replay", {"--frames", "w", "o", "a.jpg"}, 2, "不明なオプションです: --frames"},
        {"simobs", {"--port"}, 2, "--port の後に値がありません"},
        {"simobs", {"--port", "65536"}, 2, "ポートは 1 から 65535"},
        {"simobs", {"--seconds", "3"}, 2, "--config か --port を指定してください"},
        {"longrun", {"0"}, 2, "回数は1以上の整数"},
    };
    for (const auto& c : cases) {
        const QString exe = QString(ZEKU_BUILD_DIR "/") + c.program;
        ASSERT_TRUE(fs::exists(exe.toStdString())) << "build the program first: " << exe.toStdString();
        QProcess p;
        p.start(exe, c.args);
        ASSERT_TRUE(p.waitForFinished(TestTime::ms(30000))) << c.program;
        const std::string err = p.readAllStandardError().toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.program;
        EXPECT_EQ(p.exitCode(), c.code) << c.program << " " << c.args.join(' ').toStdString() << "\n" << err;
        EXPECT_NE(err.find(c.text), std::string::npos) << c.program << ": " << err;
    }
}

// --help prints the usage with every option to standard output and ends
// with status 0.
TEST(CalibrationProgramsTest, HelpListsTheOptions) {
    const std::pair<const char*, QStringList> programs[] = {
        {"regionoverlay", {"--scale"}},
        {"replay", {"WORKDIR", "OUTDIR"}},
        {"templatecutter", {"--into", "--white-on-black"}},
        {"simobs", {"--config", "--port", "--password-file", "--source", "--folder", "--seconds", "--write-demo-files"}},
        {"longrun", {"PASSES"}},
    };
    for (const auto& [program, words] : programs) {
        QProcess p;
        p.start(QString(ZEKU_BUILD_DIR "/") + program, {"--help"});
        ASSERT_TRUE(p.waitForFinished(TestTime::ms(30000))) << program;
        EXPECT_EQ(p.exitCode(), 0) << program;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: ") + program + " [options]")) << out.toStdString();
        for (const QString& w : words) EXPECT_TRUE(out.contains(w)) << program << ": " << w.toStdString();
    }
}

}  // namespace
