#include <QTemporaryDir>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "DemoScreens.h"
#include "calibration/CaptureHealth.h"
#include "logic/ImageRecognition.h"
#include "calibration/RobustnessReport.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateScore.h"
#include "logic/Crop.h"
#include "studio/ReportCommand.h"
#include "texts/ReportTexts.h"

namespace fs = std::filesystem;
namespace RR = RobustnessReport;
using Json = nlohmann::ordered_json;

namespace {

Json reg(const cv::Rect& r) {
    return Json{{"top", r.y}, {"bottom", r.y + r.height}, {"left", r.x}, {"right", r.x + r.width}};
}

// Where the synthetic screens draw: the banner pattern inside "sensyutu"
// with 20 pixels of slack on every side, the result text inside "syoubuni".
const cv::Rect kBanner(120, 120, 360, 96);
const cv::Rect kSensyutu(100, 100, 400, 136);
const cv::Rect kText(140, 720, 560, 100);
const cv::Rect kSyoubuni(100, 700, 800, 140);

Json regionsWith(const cv::Rect& sensyutu) {
    Json j;
    j["sensyutu"] = reg(sensyutu);
    j["sensyutuowari"] = reg({100, 300, 400, 100});
    j["aitewomiru"] = reg({100, 500, 400, 140});
    j["syoubuni"] = reg(kSyoubuni);
    j["kousan"] = reg({100, 900, 800, 100});
    j["banme1"] = reg({1100, 150, 60, 50});
    return j;
}

// Random colours in square blocks of 8 pixels, the same for the same seed:
// sharp enough that a blur or a row of offset lowers the score, coarse
// enough that a well-cut template survives a slight blur.
cv::Mat blocks(cv::Size size, uint64 seed) {
    constexpr int block = 8;
    cv::RNG rng(seed);
    cv::Mat small((size.height + block - 1) / block, (size.width + block - 1) / block, CV_8UC3);
    rng.fill(small, cv::RNG::UNIFORM, 0, 256);
    cv::Mat big;
    cv::resize(small, big, cv::Size(small.cols * block, small.rows * block), 0, 0, cv::INTER_NEAREST);
    return big(cv::Rect(cv::Point(), size)).clone();
}

cv::Mat greyFrame() { return cv::Mat(1080, 1920, CV_8UC3, cv::Scalar::all(90)); }

// A frame with the banner pattern of `seed`.
cv::Mat bannerScreen(uint64 seed = 7) {
    cv::Mat f = greyFrame();
    blocks(kBanner.size(), seed).copyTo(f(kBanner));
    return f;
}

// A frame with result text of grey value `level` on a dark panel.
cv::Mat textScreen(int level) {
    cv::Mat f = greyFrame();
    f(kSyoubuni).setTo(cv::Scalar::all(30));
    cv::putText(f, "WIN", {kText.x + 20, kText.y + 85}, cv::FONT_HERSHEY_SIMPLEX, 3.2, cv::Scalar::all(level), 12);
    return f;
}

// A working folder in a temporary folder, with a folder of pictures beside it.
class Deploy {
public:
    Deploy() : root_(dir_.path().toStdString()) {
        for (const char* d : {"work/json", "recogImg/situation", "recogImg/sensyutu/banme", "pictures"})
            fs::create_directories(fs::path(root_) / d);
    }
    WorkFolders folders() const { return WorkFolders(root_ + "/work"); }
    std::string pictures() const { return root_ + "/pictures"; }
    std::string root() const { return root_; }

    void regions(const Json& j) const { write(folders().regionFile(), j.dump(2)); }
    // Template files hold PNG data under their .jpg names: the tool's reader
    // goes by the content, and lossless pixels keep the scores exact.
    void templ(const std::string& file, const cv::Mat& bgr) const {
        const auto* t = TemplateCatalogue::find(file);
        ASSERT_NE(t, nullptr) << file;
        write(TemplateCatalogue::path(*t, folders()), png(bgr));
    }
    void picture(const std::string& name, const cv::Mat& bgr) const { write(pictures() + "/" + name, png(bgr)); }
    static void write(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good()) << path;
    }

    ConfCoordinate table() const { return ImageRecognition(folders()).coords; }
    RR::Report report(const RR::Options& options = {}) const {
        return RR::build(RR::picturesIn(pictures()), table(), folders(), options);
    }

private:
    static std::string png(const cv::Mat& m) {
        std::vector<uchar> buf;
        cv::imencode(".png", m, buf);
        return std::string(buf.begin(), buf.end());
    }
    QTemporaryDir dir_;
    std::string root_;
};

const RR::Row& rowOf(const RR::Report& r, const std::string& file) {
    for (const auto& row : r.rows)
        if (row.templ == file) return row;
    throw std::runtime_error("no row for " + file);
}

std::string csvOf(const RR::Report& r) {
    std::ostringstream out;
    RR::writeCsv(r, out);
    return out.str();
}

}  // namespace

// ---- Perturbations

TEST(RobustnessPerturbation, PixelRulesOfBrightnessContrastAndShift) {
    cv::Mat m(4, 5, CV_8UC3);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) m.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(10 * x + y), uchar(200 + 11 * y), 128);

    const cv::Mat darker = RR::Perturb::brightness(m, 0.95), brighter = RR::Perturb::brightness(m, 1.05);
    EXPECT_EQ(darker.at<cv::Vec3b>(3, 4), cv::Vec3b(41, 221, 122));  // 43 x 0.95 = 40.85, 233 x 0.95 = 221.35
    EXPECT_EQ(brighter.at<cv::Vec3b>(3, 4), cv::Vec3b(45, 245, 134));
    EXPECT_EQ(RR::Perturb::brightness(cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(250)), 1.05).at<cv::Vec3b>(0, 0),
              cv::Vec3b(255, 255, 255));

    const cv::Mat flatter = RR::Perturb::contrast(m, 0.95);
    EXPECT_EQ(flatter.at<cv::Vec3b>(0, 0), cv::Vec3b(6, 196, 128));  // mid grey stays; 0 -> 6.4, 200 -> 196.4

    for (auto [dx, dy] : std::vector<std::pair<int, int>>{{1, 0}, {-2, 0}, {0, 1}, {0, -2}}) {
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
        const cv::Mat s = RR::Perturb::shift(m, dx, dy);
        ASSERT_EQ(s.size(), m.size());
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.cols; ++x) {
                // The content moves; the uncovered edge repeats the border.
                const int sx = std::clamp(x - dx, 0, m.cols - 1), sy = std::clamp(y - dy, 0, m.rows - 1);
                ASSERT_EQ(s.at<cv::Vec3b>(y, x), m.at<cv::Vec3b>(sy, sx)) << x << "," << y;
            }
    }
}

TEST(RobustnessPerturbation, BlurAndJpegChangeDetailOnlySlightly) {
    const cv::Mat m = blocks({64, 48}, 3);
    const cv::Mat blurred = RR::Perturb::blur(m), jpeg = RR::Perturb::jpeg(m, 70);
    for (const cv::Mat* p : {&blurred, &jpeg}) {
        ASSERT_EQ(p->size(), m.size());
        ASSERT_EQ(p->type(), m.type());
        EXPECT_GT(cv::norm(*p, m, cv::NORM_INF), 0);  // something changed
        EXPECT_GT(cv::PSNR(*p, m), 20);               // but only slightly
    }
    // Inside a flat block the blur changes nothing.
    EXPECT_EQ(blurred.at<cv::Vec3b>(3, 3), m.at<cv::Vec3b>(3, 3));
}

TEST(RobustnessPerturbation, EveryPerturbationKeepsThePictureAndHasADistinctNameAndLabel) {
    const cv::Mat m = blocks({40, 30}, 5);
    std::set<std::string> names;
    for (const auto& p : RR::perturbations()) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(names.insert(p.name).second);
        EXPECT_EQ(p.name.find_first_of(", \"\r\n"), std::string::npos);
        const cv::Mat out = p.apply(m);
        EXPECT_EQ(out.size(), m.size());
        EXPECT_EQ(out.type(), m.type());
        EXPECT_NE(UserTexts::Report::perturbationLabel(p.name), p.name);
        EXPECT_NE(UserTexts::Report::advice("fragile", false, false, p.name), "");
    }
    EXPECT_EQ(names.size(), 14u);
    // Pure: the input is left as it was.
    EXPECT_EQ(cv::norm(m, blocks({40, 30}, 5), cv::NORM_INF), 0);
}

TEST(RobustnessPerturbation, ChangingOnlyAroundTheRegionScoresAsTheWholeChangedFrame) {
    // Fine noise over coarse blocks: every perturbation changes the scores.
    cv::Mat frame = blocks({1920, 1080}, 21), noise(frame.size(), frame.type());
    cv::RNG(4).fill(noise, cv::RNG::UNIFORM, 0, 40);
    frame = frame * 0.8 + noise;
    Deploy d;
    Json j = regionsWith(kSensyutu);
    j["sensyutu"] = reg({53, 37, 366, 104});  // off the 16-pixel grid
    j["syoubuni"] = Json{{"top", -77}, {"bottom", 1080}, {"left", 1601}, {"right", 5000}};  // at the far edges
    d.regions(j);
    const ConfCoordinate table = d.table();
    const std::vector<std::pair<const char*, cv::Rect>> uses = {{"sensyutu.jpg", {60, 45, 340, 80}},
                                                                {"katimake.jpg", {1610, 1010, 300, 60}}};
    for (const auto& [file, cut] : uses) {
        const auto* test = TemplateCatalogue::find(file);
        const cv::Mat grey = TemplateScore::plainGrey(frame(cut));
        for (const auto& p : RR::perturbations()) {
            SCOPED_TRACE(std::string(file) + " " + p.name);
            const auto whole = TemplateScore::judge(p.apply(frame), table, *test, test->regions.front(), grey);
            const auto windowed = RR::judgePerturbed(frame, table, *test, test->regions.front(), grey, p);
            ASSERT_EQ(windowed.status, whole.status);
            EXPECT_EQ(windowed.score, whole.score);
        }
    }
}

// ---- Verdicts on synthetic screens

TEST(RobustnessReport, VerdictsOfWellAndBadlyCutTemplates) {
    cv::Mat blurredBanner;
    cv::GaussianBlur(bannerScreen(), blurredBanner, cv::Size(0, 0), 3.2);
    struct Case {
        const char* name;
        cv::Rect sensyutu;                  // the region of the banner
        std::vector<cv::Mat> pictures;      // the folder
        const char* templ;                  // the template under test
        cv::Mat templateImage;
        RR::Verdict verdict;
        bool byMatch, byMiss, byPerturbation;
        std::string perturbationPrefix;     // of the perturbation named, when it made the verdict
    };
    const std::vector<Case> cases = {
        {"well cut, with slack around it", kSensyutu, {bannerScreen(), greyFrame(), bannerScreen(99)},
         "sensyutu.jpg", bannerScreen()(kBanner).clone(), RR::Verdict::Ok, false, false, false, ""},
        // A region as tight as the template leaves no room to slide: one row
        // off still matches, but a shift of the capture breaks it.
        {"one row off, in a tight region", kBanner, {bannerScreen(), greyFrame()}, "sensyutu.jpg",
         bannerScreen()(kBanner + cv::Point(0, 1)).clone(), RR::Verdict::Fragile, false, false, true, "shift-"},
        {"cut from a blurred copy", kSensyutu, {bannerScreen(), greyFrame()}, "sensyutu.jpg",
         blurredBanner(kBanner).clone(), RR::Verdict::Fragile, true, false, false, ""},
        // The second form of the banner is too much like the first: the
        // first form's template nearly matches the second form's screen.
        {"another screen too close", kSensyutu,
         {bannerScreen(), [] {
              // The same banner with its left 64 columns different: 0.77.
              cv::Mat f = bannerScreen();
              blocks({64, kBanner.height}, 99).copyTo(f(cv::Rect(kBanner.x, kBanner.y, 64, kBanner.height)));
              return f;
          }()},
         "sensyutu.jpg", bannerScreen()(kBanner).clone(), RR::Verdict::Fragile, false, true, false, ""},
        {"its screen is not in the folder", kSensyutu, {bannerScreen(), greyFrame()}, "aitewomiru.jpg",
         blocks({200, 100}, 11), RR::Verdict::Unused, false, false, false, ""},
        // The thresholded test keeps only pixels brighter than 240: white
        // text survives 5 % less brightness, text of 248 does not.
        {"white text, thresholded", kSensyutu, {textScreen(255), greyFrame()}, "katimake.jpg",
         textScreen(255)(kText).clone(), RR::Verdict::Ok, false, false, false, ""},
        {"text just above the threshold", kSensyutu, {textScreen(248), greyFrame()}, "katimake.jpg",
         textScreen(248)(kText).clone(), RR::Verdict::Fragile, false, false, true, "brightness-5%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deploy d;
        d.regions(regionsWith(c.sensyutu));
        d.templ(c.templ, c.templateImage);
        for (size_t i = 0; i < c.pictures.size(); ++i) d.picture("shot" + std::to_string(i) + ".png", c.pictures[i]);
        const RR::Report report = d.report();
        ASSERT_EQ(report.pictures.size(), c.pictures.size());
        const RR::Row& row = rowOf(report, c.templ);
        EXPECT_STREQ(RR::verdictName(row.verdict), RR::verdictName(c.verdict)) << csvOf(report);
        EXPECT_EQ(row.fragileByMatch, c.byMatch);
        EXPECT_EQ(row.fragileByMiss, c.byMiss);
        EXPECT_EQ(row.fragileByPerturbation, c.byPerturbation);
        if (!c.perturbationPrefix.empty()) {
            EXPECT_EQ(row.perturbation.rfind(c.perturbationPrefix, 0), 0u) << row.perturbation;
        }
        EXPECT_EQ(row.samples, int(c.pictures.size()));
        if (c.verdict == RR::Verdict::Unused) {
            EXPECT_EQ(row.matches, 0);
            EXPECT_FALSE(row.lowestMatch);
            EXPECT_FALSE(row.perturbedLowest);
            continue;
        }
        // The scores are the tool's: the first picture holds the lowest match.
        const auto* test = TemplateCatalogue::find(c.templ);
        const cv::Mat crop = Crop::cut(c.pictures[0], d.table().at(test->regions.front()));
        const double own = test->thresholded ? TemplateScore::nitika(crop, c.templateImage)
                                             : TemplateScore::plain(crop, c.templateImage);
        ASSERT_TRUE(row.lowestMatch);
        EXPECT_DOUBLE_EQ(*row.lowestMatch, own);
        EXPECT_EQ(row.lowestMatchAt.picture, d.pictures() + "/shot0.png");
        EXPECT_EQ(row.lowestMatchAt.region, test->regions.front());
        // So is the score under the perturbation named.
        ASSERT_TRUE(row.perturbedLowest);
        const auto& all = RR::perturbations();
        const auto p = std::find_if(all.begin(), all.end(), [&](const auto& q) { return q.name == row.perturbation; });
        ASSERT_NE(p, all.end());
        const cv::Mat changed = Crop::cut(p->apply(c.pictures[0]), d.table().at(test->regions.front()));
        EXPECT_DOUBLE_EQ(*row.perturbedLowest, test->thresholded ? TemplateScore::nitika(changed, c.templateImage)
                                                                 : TemplateScore::plain(changed, c.templateImage));
        if (c.byPerturbation) {
            EXPECT_EQ(row.smallestMargin(), RR::MarginOf::Perturbed);
            EXPECT_LT(*row.perturbedLowest, row.accuracy);
        }
    }
}

// ---- Pick numbers on the demo screens

TEST(RobustnessReport, PickNumbersAreScoredOnlyWhereTheSelectionIsRecognised) {
    Deploy d;
    DemoScreens::writeTemplates(d.root());
    d.regions(DemoScreens::regions());
    d.picture("1-menu.png", DemoScreens::menu());
    d.picture("2-picks.png", DemoScreens::selection({2, 0}));
    d.picture("3-dialog.png", DemoScreens::selection({2, 0}, false, true));  // the probe windows light up
    d.picture("4-end.png", DemoScreens::selectionEnd());
    RR::Options one;
    one.perturb = false;
    one.threads = 1;
    const RR::Report report = d.report(one);

    ASSERT_EQ(report.pictures.size(), 4u);
    EXPECT_EQ(report.selectionPictures, 1);
    EXPECT_EQ(rowOf(report, "sensyutu.jpg").matches, 2);  // the banner shows with and without the dialog
    const RR::Row& first = rowOf(report, "banme1.jpg");
    EXPECT_EQ(first.samples, 6);  // six slots of the one selection picture
    EXPECT_EQ(first.matches, 1);
    EXPECT_EQ(first.lowestMatchAt.region, "banme3");  // pick 1 is slot 2
    EXPECT_EQ(rowOf(report, "banme2.jpg").lowestMatchAt.region, "banme1");
    const RR::Row& third = rowOf(report, "banme3.jpg");
    EXPECT_EQ(third.verdict, RR::Verdict::Unused);
    EXPECT_EQ(third.samples, 6);
    ASSERT_TRUE(third.highestMiss);
    EXPECT_EQ(third.smallestMargin(), RR::MarginOf::Miss);

    // Spread over threads, the report is the same.
    RR::Options two = one;
    two.threads = 2;
    EXPECT_EQ(csvOf(d.report(two)), csvOf(report));

    // A cancel before the start leaves every picture out.
    std::atomic<bool> cancel{true};
    RR::Options cancelled = one;
    cancelled.cancel = &cancel;
    const RR::Report none = d.report(cancelled);
    EXPECT_TRUE(none.cancelled);
    EXPECT_TRUE(none.pictures.empty());
}

// ---- The capture's colour range

// Folders of the demo screens saved as the tool saves screenshots (JPEG of
// quality 95), as a capture in full range shows them, as one in limited
// range (16-235) shows them, and mixed.
TEST(RobustnessReport, ColourRangeOfTheFolderNamesTheCause) {
    using Screen = std::pair<const char*, cv::Mat>;
    const std::vector<Screen> screens = {
        {"1-selection.jpg", DemoScreens::selection({0, 1, 2, 3})}, {"2-second-form.jpg", DemoScreens::selection({}, true)},
        {"3-end.jpg", DemoScreens::selectionEnd()},                {"4-battle-start.jpg", DemoScreens::battleStart()},
        {"5-result.jpg", DemoScreens::result()},                   {"6-surrender.jpg", DemoScreens::surrender()},
    };
    auto limited = [](const cv::Mat& m) { return CaptureHealth::toLimited(m); };
    auto same = [](const cv::Mat& m) { return m; };
    struct Case {
        const char* name;
        std::function<cv::Mat(const cv::Mat&)> capture;  // how the capture shows every screen
        std::map<std::string, std::function<cv::Mat(const cv::Mat&)>> but;  // and some screens otherwise (none: left out)
        // Per template of the catalogue, in its order.
        std::string verdicts;
        std::string silenced;  // the information column
        CaptureHealth::Range range;
        std::vector<std::string> limitedPictures;
        const char* line;  // in the report's colour-range line; empty: no line
    };
    const std::string plainOk = "ok ok ok ok ";
    // The win and loss screens (optional) have no screenshot in this folder.
    const std::string picksOk = " unused unused ok ok ok ok";
    const std::vector<Case> cases = {
        {"full range", same, {}, plainOk + "ok ok" + picksOk, "- - - - yes yes - - - - - -", CaptureHealth::Range::Full,
         {}, ""},
        {"full range without the result screen", same, {{"5-result.jpg", nullptr}}, plainOk + "unused ok" + picksOk,
         "- - - - - yes - - - - - -", CaptureHealth::Range::Full, {}, ""},
        {"limited range", limited, {}, plainOk + "limited_range limited_range" + picksOk, "- - - - - - - - - - - -",
         CaptureHealth::Range::Limited, {"5-result.jpg", "6-surrender.jpg"},
         "どのスクリーンショットも白が235付近で止まっています"},
        {"limited range without the result screens", limited, {{"5-result.jpg", nullptr}, {"6-surrender.jpg", nullptr}},
         plainOk + "limited_range limited_range" + picksOk, "- - - - - - - - - - - -", CaptureHealth::Range::Limited, {},
         "「色範囲」"},
        // One screenshot taken while the capture was set wrong.
        {"mixed", same, {{"5-result.jpg", limited}}, plainOk + "limited_range ok" + picksOk, "- - - - - yes - - - - - -",
         CaptureHealth::Range::Full, {"5-result.jpg"}, "色範囲を直すと katimake.jpg が一致します: 5-result.jpg。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deploy d;
        DemoScreens::writeTemplates(d.root());
        d.regions(DemoScreens::regions());
        for (const auto& [name, screen] : screens) {
            const auto other = c.but.find(name);
            if (other != c.but.end() && !other->second) continue;
            const cv::Mat shown = other != c.but.end() ? other->second(screen) : c.capture(screen);
            const auto bytes = DemoScreens::toJpeg(shown, 95);
            Deploy::write(d.pictures() + "/" + name, std::string(bytes.begin(), bytes.end()));
        }
        // The colour range does not depend on the perturbations.
        RR::Options options;
        options.perturb = false;
        const RR::Report report = d.report(options);
        std::string verdicts, silenced;
        for (const RR::Row& row : report.rows) {
            verdicts += (verdicts.empty() ? "" : " ") + std::string(RR::verdictName(row.verdict));
            silenced += (silenced.empty() ? "" : " ") + std::string(row.silencedByLimitedRange() ? "yes" : "-");
        }
        EXPECT_EQ(verdicts, c.verdicts) << csvOf(report);
        EXPECT_EQ(silenced, c.silenced) << csvOf(report);
        EXPECT_EQ(report.range, c.range);
        std::vector<std::string> limitedNames;
        for (const auto& p : report.limitedPictures) limitedNames.push_back(fs::u8path(p).filename().u8string());
        EXPECT_EQ(limitedNames, c.limitedPictures);
        const std::string line = UserTexts::Report::rangeLine(report);
        if (*c.line) {
            EXPECT_NE(line.find(c.line), std::string::npos) << line;
        } else {
            EXPECT_EQ(line, "");
        }
        // The CSV: the verdict where it was, the mark in a column of its own at the end.
        const std::string csv = csvOf(report);
        EXPECT_NE(csv.find(",problem,silenced_by_limited_range\r\n"), std::string::npos);
        EXPECT_EQ(csv.find(",yes\r\n") != std::string::npos, c.silenced.find("yes") != std::string::npos);
    }
}

// ---- A capture scaled up from a smaller picture

// Folders of the demo screens as a capture device of 1280 x 720 delivers them
// once OBS has scaled them up (JPEG of quality 95, as the tool saves them):
// the report says so, and a fragile template's advice names the capture's
// resolution instead of a new cut.
TEST(RobustnessReport, AScaledUpFolderIsNamedAndItsAdviceIsTheResolution) {
    auto scaledUp = [](const cv::Mat& m) {
        cv::Mat small, back;
        cv::resize(m, small, cv::Size(1280, 720), 0, 0, cv::INTER_AREA);
        cv::resize(small, back, m.size(), 0, 0, cv::INTER_LINEAR);
        return back;
    };
    auto same = [](const cv::Mat& m) { return m; };
    struct Case {
        const char* name;
        std::function<cv::Mat(const cv::Mat&)> capture, result;  // every screen, and the result screen
        CaptureHealth::Sharpness sharpness;
    };
    const std::vector<Case> cases = {
        {"sharp", same, same, CaptureHealth::Sharpness::Sharp},
        {"scaled up", scaledUp, scaledUp, CaptureHealth::Sharpness::Upscaled},
        // One sharp screenshot shows that the capture delivers detail.
        {"one sharp screenshot", scaledUp, same, CaptureHealth::Sharpness::Sharp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deploy d;
        DemoScreens::writeTemplates(d.root());
        d.regions(DemoScreens::regions());
        const std::pair<const char*, cv::Mat> screens[] = {{"1-selection.jpg", c.capture(DemoScreens::selection({0, 1}))},
                                                           {"2-menu.jpg", c.capture(DemoScreens::menu())},
                                                           {"3-result.jpg", c.result(DemoScreens::result())}};
        for (const auto& [name, shown] : screens) {
            const auto bytes = DemoScreens::toJpeg(shown, 95);
            Deploy::write(d.pictures() + "/" + name, std::string(bytes.begin(), bytes.end()));
        }
        const RR::Report report = d.report();
        EXPECT_EQ(report.sharpness, c.sharpness);
        const bool upscaled = c.sharpness == CaptureHealth::Sharpness::Upscaled;
        EXPECT_EQ(UserTexts::Report::upscaleLine(report).empty(), !upscaled);
        EXPECT_EQ(UserTexts::Report::captureLines(report), UserTexts::Report::upscaleLine(report));
        if (!upscaled) continue;
        // The thresholded template of the result screen loses its margin.
        const RR::Row& katimake = report.rows[size_t(TemplateCatalogue::find("katimake.jpg") - &TemplateCatalogue::all()[0])];
        EXPECT_EQ(katimake.verdict, RR::Verdict::Fragile) << csvOf(report);
        const std::string advice = UserTexts::Report::advice(RR::verdictName(katimake.verdict), katimake.fragileByMatch,
                                                             katimake.fragileByMiss, katimake.perturbation, true);
        EXPECT_NE(advice.find("切り直しても直りません"), std::string::npos) << advice;
        EXPECT_NE(advice.find(UserTexts::Report::resolutionSetting()), std::string::npos) << advice;
        EXPECT_EQ(advice.find("切り出し直して"), std::string::npos) << advice;
    }
}

// ---- Stopping

TEST(RobustnessReport, CancelStopsAfterTheTemplateTestUnderWay) {
    Deploy d;
    DemoScreens::writeTemplates(d.root());
    d.regions(DemoScreens::regions());
    // A selection picture takes every template test (six screens, four pick
    // numbers), the menu only the six screen tests.
    d.picture("1-picks.png", DemoScreens::selection({2, 0}));
    d.picture("2-menu.png", DemoScreens::menu());
    d.picture("3-picks.png", DemoScreens::selection({1, 3}));
    const size_t screenTests = 6, allTests = TemplateCatalogue::all().size();
    struct Case {
        const char* name;
        size_t cancelAfter;  // template tests done when the cancel is raised
        size_t pictures;     // pictures then in the report
    };
    const std::vector<Case> cases = {
        {"among the first picture's screen tests", 1, 0},
        {"among its pick-number tests", screenTests + 1, 0},
        {"after its last test", allTests, 1},
        {"among the menu's tests", allTests + 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> cancel{false};
        size_t tests = 0;
        RR::Options options;
        options.threads = 1;
        options.cancel = &cancel;
        options.testDone = [&] {
            if (++tests == c.cancelAfter) cancel = true;
        };
        const RR::Report report = d.report(options);
        // Not one test more: the test under way finished with its
        // perturbations, and its picture was left out unless it was complete.
        EXPECT_EQ(tests, c.cancelAfter);
        EXPECT_TRUE(report.cancelled);
        ASSERT_EQ(report.pictures.size(), c.pictures);
        if (c.pictures > 0) {
            EXPECT_EQ(report.selectionPictures, 1);
            EXPECT_TRUE(rowOf(report, "banme1.jpg").perturbedLowest);
        }
    }
}

// ---- CSV and the command line

TEST(RobustnessReport, CsvQuotesFieldsAsRfc4180) {
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"plain", "plain"}, {"", ""}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""}};
    for (const auto& [in, want] : fields) EXPECT_EQ(RR::csvField(in), want) << in;
}

TEST(RobustnessReport, CommandLinePrintsOneRowPerTemplate) {
    Deploy d;
    d.regions(regionsWith(kSensyutu));
    d.templ("sensyutu.jpg", bannerScreen()(kBanner).clone());
    // A folder whose name needs quoting in CSV, given as the report's folder
    // (Windows allows no double quote in a name, so a comma alone there).
#ifdef _WIN32
    const std::string folder = d.root() + "/shots, evening";
#else
    const std::string folder = d.root() + "/shots, \"evening\"";
#endif
    fs::create_directories(folder);
    Deploy::write(folder + "/a.png", [] {
        std::vector<uchar> buf;
        cv::imencode(".png", bannerScreen(), buf);
        return std::string(buf.begin(), buf.end());
    }());
    std::ostringstream out, err;
    RR::Options options;
    options.perturb = false;
    ASSERT_EQ(RR::runReport(d.folders(), folder, out, err, options), 0) << err.str();

    std::istringstream lines(out.str());
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r');
        rows.push_back(line.substr(0, line.size() - 1));
    }
    ASSERT_EQ(rows.size(), TemplateCatalogue::all().size() + 1);
    EXPECT_EQ(rows[0].rfind("template,matches,lowest_match,highest_miss,verdict,", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1], "sensyutu.jpg,1,1.000,,ok,0.800,1,0.200,,,,,0.200,match," + RR::csvField(folder + "/a.png") +
                           ",sensyutu,,");
    // A missing template is unused, says why, and is noted in Japanese.
    EXPECT_EQ(rows[2], "sensyutu2.jpg,0,,,unused,0.800,0,,,,,,,,,,missing,");
    EXPECT_NE(err.str().find("sensyutu2.jpg」が見つかりません"), std::string::npos) << err.str();
}

TEST(RobustnessReport, CommandLineErrorsAreJapaneseAndNonZero) {
    struct Case {
        const char* name;
        std::function<void(const Deploy&)> setup;
        std::string folder;  // relative to the deployment root; empty: the screenshot folder
        const char* says;
    };
    auto regions = [](const Deploy& d) { d.regions(regionsWith(kSensyutu)); };
    auto onePicture = [](const Deploy& d) { d.picture("a.png", greyFrame()); };
    const std::vector<Case> cases = {
        {"missing folder", regions, "nowhere", "が見つかりません"},
        {"no screenshot folder by default", regions, "", "が見つかりません"},
        {"folder without pictures",
         [&](const Deploy& d) {
             regions(d);
             Deploy::write(d.pictures() + "/notes.txt", "x");
         },
         "pictures", "画像（.jpg、.jpeg、.png）がありません"},
        {"only a picture that is not one",
         [&](const Deploy& d) {
             regions(d);
             Deploy::write(d.pictures() + "/broken.jpg", "not a jpeg");
         },
         "pictures", "使える画像がありません"},
        {"only a picture of another size",
         [&](const Deploy& d) {
             regions(d);
             d.picture("small.png", cv::Mat(600, 800, CV_8UC3, cv::Scalar::all(0)));
         },
         "pictures", "800 x 600"},
        {"missing region file", onePicture, "pictures", "座標ファイル"},
        {"region file without banme1",
         [&](const Deploy& d) {
             onePicture(d);
             Json j = regionsWith(kSensyutu);
             j.erase("banme1");
             d.regions(j);
         },
         "pictures", "banme1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deploy d;
        c.setup(d);
        std::ostringstream out, err;
        const std::string folder = c.folder.empty() ? std::string() : d.root() + "/" + c.folder;
        EXPECT_NE(RR::runReport(d.folders(), folder, out, err), 0);
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    }
}

TEST(RobustnessReport, DefaultFolderIsTheScreenshotFolder) {
    Deploy d;
    d.regions(regionsWith(kSensyutu));
    fs::create_directories(d.folders().screenshots());
    Deploy::write(d.folders().screenshots() + "/s.png", [] {
        std::vector<uchar> buf;
        cv::imencode(".png", greyFrame(), buf);
        return std::string(buf.begin(), buf.end());
    }());
    std::ostringstream out, err;
    RR::Options options;
    options.perturb = false;
    EXPECT_EQ(RR::runReport(d.folders(), "", out, err, options), 0) << err.str();
    EXPECT_EQ(out.str().rfind("template,", 0), 0u);
}
