// The capture's colour range: levels of pictures drawn here, saved as the
// tool's screenshots are (JPEG of quality 95), in full and in limited range.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "DemoScreens.h"
#include "calibration/CaptureHealth.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateScore.h"
#include "other/ConfCoordinate.h"
#include "logic/Crop.h"
#include "texts/ReportTexts.h"
#include "texts/StudioTexts.h"

namespace CH = CaptureHealth;

namespace {

// The table starts empty and is filled by readText from the dumped demo regions. The tests below
// look up "syoubuni", "kousan" and "sensyutu" in it, so the demo regions must keep those names.
ConfCoordinate demoTable() {
    ConfCoordinate t = ConfCoordinate::empty("demo");
    t.readText(DemoScreens::regions().dump());
    return t;
}

// JPEG moves levels a little around hard edges. Tests that pass their pictures through here
// therefore meet the stray bright and dark pixels that the level measure has to tolerate.
cv::Mat screenshot(const cv::Mat& frame) { return DemoScreens::jpegRoundTrip(frame, 95); }

// The worst case for ringing: the whole frame small white text on black.
cv::Mat textPage() {
    // Thirty lines at a 35 pixel pitch put the last baseline at 30 + 35 * 29 = 1045, still inside
    // a frame 1080 high. Size, thickness and line type vary with i, so thin and thick, smoothed
    // and stepped strokes all occur.
    cv::Mat m(DemoScreens::height, DemoScreens::width, CV_8UC3, cv::Scalar::all(0));
    for (int i = 0; i < 30; ++i)
        cv::putText(m, "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789", {10, 30 + 35 * i},
                    cv::FONT_HERSHEY_SIMPLEX, 0.5 + 0.05 * (i % 10), cv::Scalar::all(255), 1 + i % 3,
                    i % 2 ? cv::LINE_AA : cv::LINE_8);
    return m;
}

// Returns a reference into h.thresholded, so the Health must outlive its use; a temporary is fine
// within a single expression. An unknown name throws, which fails the test instead of reading a
// wrong entry.
const CH::RegionLight& lightOf(const CH::Health& h, const std::string& region) {
    for (const auto& l : h.thresholded)
        if (l.region == region) return l;
    throw std::runtime_error("no thresholded region " + region);
}

}  // namespace

// Runs each screen through toLimited or not, then through JPEG, and checks that the range and the
// two regions' canFire follow from the levels. Each of the two full-range result screens fires its
// own region only; in limited range neither fires, as white 255 arrives as 235.
TEST(CaptureHealth, RangeOfScreenshotsInFullAndLimitedRange) {
    struct Case {
        const char* name;
        cv::Mat picture;
        CH::Range range;
        bool resultFires, surrenderFires;  // the thresholded tests' regions "syoubuni" and "kousan"
    };
    const cv::Mat result = DemoScreens::result(), surrender = DemoScreens::surrender();
    const std::vector<Case> cases = {
        {"result, full", screenshot(result), CH::Range::Full, true, false},
        {"surrender, full", screenshot(surrender), CH::Range::Full, false, true},
        {"result, limited", screenshot(CH::toLimited(result)), CH::Range::Limited, false, false},
        {"surrender, limited", screenshot(CH::toLimited(surrender)), CH::Range::Limited, false, false},
        {"selection with a white dialog, limited", screenshot(CH::toLimited(DemoScreens::selection({0, 2}, false, true))),
         CH::Range::Limited, false, false},
        {"white text page, limited", screenshot(CH::toLimited(textPage())), CH::Range::Limited, false, false},
        // Light grey text (230) but no white: nothing to tell from.
        {"menu, full", screenshot(DemoScreens::menu()), CH::Range::Unknown, false, false},
        {"battle, full", screenshot(DemoScreens::battle()), CH::Range::Unknown, false, false},
        {"battle, limited", screenshot(CH::toLimited(DemoScreens::battle())), CH::Range::Unknown, false, false},
    };
    const ConfCoordinate table = demoTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CH::Health h = CH::measure(c.picture, table);
        // Comparing the names makes a failure print a readable word in place of an enum value.
        EXPECT_STREQ(CH::rangeName(h.range), CH::rangeName(c.range));
        EXPECT_EQ(h.levels.pixels, 1920LL * 1080);
        EXPECT_LE(h.levels.darkest, h.levels.brightest);
        // An assertion that stops the test here, because the lookups by region name below rely on
        // both entries being there.
        ASSERT_EQ(h.thresholded.size(), 2u);
        EXPECT_EQ(lightOf(h, "syoubuni").canFire(), c.resultFires);
        EXPECT_EQ(lightOf(h, "kousan").canFire(), c.surrenderFires);
        if (c.range == CH::Range::Limited) {
            // JPEG lifted some pixels above the threshold; they are left out.
            EXPECT_GT(h.levels.aboveThreshold, 0);
            // This and the next check bound the band that marks limited range: bright enough to be
            // squeezed white, yet not above the threshold. Brightest is taken after the ringing
            // share is left out, which is why it can stay under the threshold although
            // aboveThreshold is not zero.
            EXPECT_GE(h.levels.brightest, CH::nearLimitedWhite);
            EXPECT_LE(h.levels.brightest, TemplateScore::brightThreshold);
        }
        if (c.range == CH::Range::Full) {
            // These screens hold far more true white than the ringing allowance, so the peak stays
            // at 255 even after the brightest few pixels are left out.
            EXPECT_EQ(h.levels.brightest, 255);
        }
    }
}

// What the regions say agrees with the tool's thresholded tests: the
// demo's templates match the full-range screens and never the limited ones,
// while a plain test keeps its score.
TEST(CaptureHealth, RegionsThatCannotFireMatchNothing) {
    const ConfCoordinate table = demoTable();
    const auto& katimake = TemplateCatalogue::screen(ScreenStep::Test::Katimake);
    const auto& sensyutu = TemplateCatalogue::screen(ScreenStep::Test::Sensyutu);
    const cv::Mat full = screenshot(DemoScreens::result()), limited = screenshot(CH::toLimited(DemoScreens::result()));
    // The template is an unthresholded grey crop of the full-range result screen. The same one is
    // used for both frames, so a difference in score comes from the frame's range alone.
    const cv::Mat templ = TemplateScore::plainGrey(
        DemoScreens::jpegRoundTrip(DemoScreens::result())(Crop::rect(table.at("syoubuni"), 1080, 1920)));
    auto score = [&](const cv::Mat& frame) {
        return TemplateScore::judge(frame, table, katimake, "syoubuni", templ);
    };
    const auto onFull = score(full), onLimited = score(limited);
    EXPECT_TRUE(onFull.matched(katimake.accuracy)) << onFull.score;
    EXPECT_FALSE(onLimited.matched(katimake.accuracy)) << onLimited.score;
    // canFire has to predict what judge did above: true where the template matched, false where it
    // could not.
    EXPECT_TRUE(lightOf(CH::measure(full, table), "syoubuni").canFire());
    EXPECT_FALSE(lightOf(CH::measure(limited, table), "syoubuni").canFire());

    const cv::Mat selection = screenshot(DemoScreens::selection({}));
    // The banner is cut from the very frame it is then judged against, so the full-range score is
    // the reference for the limited one.
    const cv::Mat banner = TemplateScore::plainGrey(selection(Crop::rect(table.at("sensyutu"), 1080, 1920)));
    const auto plainFull = TemplateScore::judge(selection, table, sensyutu, "sensyutu", banner);
    // The range is squeezed after the JPEG step here, so the two frames differ only by the level
    // mapping. That mapping is a gain and an offset apart from rounding, which leaves the shape of
    // the picture intact; hence the score may move by 0.01 at most.
    const auto plainLimited = TemplateScore::judge(CH::toLimited(selection), table, sensyutu, "sensyutu", banner);
    EXPECT_GT(plainLimited.score, 0.99);
    EXPECT_NEAR(plainLimited.score, plainFull.score, 0.01);
}

TEST(CaptureHealth, MissingAndEmptyRegionsAreNotPresent) {
    // Covers two ways of having no usable area: "kousan" is not in the table at all, while
    // "syoubuni" is there with nothing inside it. Both must come out as not present, and so unable
    // to fire, without an exception.
    ConfCoordinate table = ConfCoordinate::empty("t");
    table.addCoord("syoubuni", 500, 400, 0, 100);  // bottom above top: empty
    const CH::Health h = CH::measure(screenshot(DemoScreens::result()), table);
    for (const auto& l : h.thresholded) {
        SCOPED_TRACE(l.region);
        EXPECT_FALSE(l.present);
        EXPECT_FALSE(l.canFire());
    }
    // An empty picture has no pixels to count, and must give Unknown instead of failing.
    EXPECT_EQ(CH::measure(cv::Mat(), table).range, CH::Range::Unknown);
}

TEST(CaptureHealth, LevelMappings) {
    struct Case {
        int in, limited;
    };
    // The expected values follow 16 + in * 219 / 255, rounded: 255 gives 235, 128 gives 125.9 and
    // so 126, 240 gives 222.1 and so 222.
    for (const Case& c : std::vector<Case>{{0, 16}, {255, 235}, {128, 126}, {240, 222}}) {
        SCOPED_TRACE(c.in);
        const cv::Mat m(1, 1, CV_8UC3, cv::Scalar::all(c.in));
        EXPECT_EQ(CH::toLimited(m).at<cv::Vec3b>(0, 0), cv::Vec3b::all(uchar(c.limited)));
        // And back within a level; below black and above white saturate.
        EXPECT_NEAR(CH::toFull(CH::toLimited(m)).at<cv::Vec3b>(0, 0)[0], c.in, 1);
    }
    // The inverse is (in - 16) * 255 / 219. For 8 that is about -9, and for 245 in the next check
    // about 267, so both must be clamped to the 8-bit range and not wrap around.
    EXPECT_EQ(CH::toFull(cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(8))).at<cv::Vec3b>(0, 0), cv::Vec3b::all(0));
    EXPECT_EQ(CH::toFull(cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(245))).at<cv::Vec3b>(0, 0), cv::Vec3b::all(255));
}

TEST(CaptureHealth, LevelsLeaveOutTheRingingShare) {
    // 2000 x 10 pixels: 10 may be ringing at either end.
    cv::Mat m(10, 2000, CV_8UC3, cv::Scalar::all(120));
    // Paints the first count pixels in row order and leaves the others alone. Calls build on each
    // other: a later call with the same or a larger count covers what the earlier one painted.
    auto set = [&](int count, int level) {
        for (int i = 0; i < count; ++i) m.at<cv::Vec3b>(i / 2000, i % 2000) = cv::Vec3b::all(uchar(level));
    };
    set(10, 250);  // exactly the allowance: left out
    CH::Levels l = CH::levels(m);
    EXPECT_EQ(l.brightest, 120);
    // aboveThreshold is the raw count, with the ringing included. Only brightest and
    // thresholdReached apply the allowance, so 10 pixels are counted here and still do not reach
    // the threshold.
    EXPECT_EQ(l.aboveThreshold, 10);
    EXPECT_FALSE(l.thresholdReached());
    set(11, 250);  // one more: counted
    l = CH::levels(m);
    EXPECT_EQ(l.brightest, 250);
    EXPECT_TRUE(l.thresholdReached());
    EXPECT_EQ(CH::rangeOf(l), CH::Range::Full);
    // A level at the threshold itself is dropped by the test.
    set(11, TemplateScore::brightThreshold);
    l = CH::levels(m);
    // The 11 pixels at 250 have all been repainted, and "above" is strict, so the count falls to
    // 0. The brightest level is now the threshold itself, which still reads as limited white.
    EXPECT_EQ(l.aboveThreshold, 0);
    EXPECT_EQ(CH::rangeOf(l), CH::Range::Limited);
    EXPECT_EQ(l.darkest, 120);
}

TEST(CaptureHealth, FolderRange) {
    using R = CH::Range;
    struct Case {
        std::vector<R> pictures;
        R folder;
    };
    // Unknown pictures have no say, and a single Full outweighs Limited: a capture in limited
    // range could not have delivered true white. No pictures at all gives Unknown.
    for (const Case& c : std::vector<Case>{{{}, R::Unknown},
                                           {{R::Unknown, R::Unknown}, R::Unknown},
                                           {{R::Unknown, R::Limited}, R::Limited},
                                           {{R::Limited, R::Full, R::Unknown}, R::Full},
                                           {{R::Full}, R::Full}}) {
        EXPECT_EQ(CH::folderRange(c.pictures), c.folder) << c.pictures.size();
    }
}

// ---- Scaled-up captures

namespace {

// The picture as a capture device of `cols` x `rows` delivers it once OBS
// has scaled it up to the frame again.
cv::Mat scaledUp(const cv::Mat& frame, int cols, int rows, int filter) {
    cv::Mat small, back;
    // INTER_AREA averages the source pixels under each smaller one, 1.5 x 1.5 of them for 1280 x
    // 720 and 2 x 2 for 960 x 540. The detail lost here cannot be brought back by any filter in
    // the next step.
    cv::resize(frame, small, cv::Size(cols, rows), 0, 0, cv::INTER_AREA);
    cv::resize(small, back, frame.size(), 0, 0, filter);
    return back;
}

cv::Mat plain(const cv::Scalar& colour) { return cv::Mat(DemoScreens::height, DemoScreens::width, CV_8UC3, colour); }

cv::Mat gradient() {
    cv::Mat m = plain(cv::Scalar::all(0));
    // Blue runs from 0 to 255 across and green from 0 to 255 down, so neighbours differ by one
    // level at most. The frame is full of change but has no edge to judge sharpness by.
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) m.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 255 / (m.cols - 1)), uchar(y * 255 / (m.rows - 1)), 128);
    return m;
}

cv::Mat withNoise(const cv::Mat& m, double sigma) {
    // Signed 16-bit, because the noise has a mean of 0 and half of it is negative; 8-bit storage
    // would cut that half off.
    cv::Mat noise(m.size(), CV_16SC3), out;
    // The fixed seed gives the same noise on every run, so results near a limit do not flicker.
    cv::RNG(7).fill(noise, cv::RNG::NORMAL, 0, sigma);
    m.convertTo(out, CV_16SC3);
    out += noise;
    // Back to 8 bits only after the sum, where levels under 0 or over 255 saturate.
    out.convertTo(out, CV_8UC3);
    return out;
}

// A paused screen: one short word on a dark frame.
cv::Mat fewLetters() {
    cv::Mat m = plain(cv::Scalar(30, 20, 10));
    cv::putText(m, "PAUSE", {900, 540}, cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar::all(255), 2, cv::LINE_AA);
    return m;
}

// A blurred scene behind a sharp message box, as a battle's text box.
cv::Mat sharpBoxOnSoftScene() {
    cv::Mat m = gradient();
    for (int i = 0; i < 40; ++i)
        cv::circle(m, {(i * 197) % m.cols, (i * 331) % m.rows}, 60 + (i % 5) * 20,
                   cv::Scalar((i * 50) % 255, (i * 90) % 255, (i * 130) % 255), -1);
    // The blur must come before the box and its text are drawn, since only the scene may be soft.
    // A zero kernel size lets OpenCV derive it from the sigma of 6.
    cv::GaussianBlur(m, m, {0, 0}, 6);
    cv::rectangle(m, {100, 900}, {1820, 1040}, cv::Scalar::all(250), -1);
    cv::putText(m, "What will you do?", {140, 990}, cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar::all(20), 3, cv::LINE_AA);
    return m;
}

}  // namespace

// Judges each picture after the JPEG step, as a real screenshot would be. Pictures with too little
// detail must stay Unknown, whether scaled or not, so that a dull screen never raises a warning.
TEST(CaptureHealth, ScaledUpCapturesAreToldFromSharpAndFromPlainPictures) {
    using S = CH::Sharpness;
    struct Case {
        std::string name;
        cv::Mat picture;
        S sharpness;
    };
    const cv::Mat selection = DemoScreens::selection({0, 2}), result = DemoScreens::result();
    const cv::Mat menu = DemoScreens::menu(), text = textPage();
    std::vector<Case> cases = {
        {"selection", selection, S::Sharp},
        {"result", result, S::Sharp},
        {"menu", menu, S::Sharp},
        {"small text", text, S::Sharp},
        {"sharp box on a soft scene", sharpBoxOnSoftScene(), S::Sharp},
        {"limited range selection", CH::toLimited(selection), S::Sharp},
        // Scarcely smaller: the measure does not claim these.
        {"small text from 1600 x 900", scaledUp(text, 1600, 900, cv::INTER_CUBIC), S::Sharp},
        // Nothing to tell by: never a warning.
        {"one colour", plain(cv::Scalar(40, 80, 120)), S::Unknown},
        {"black", plain(cv::Scalar::all(0)), S::Unknown},
        {"gradient", gradient(), S::Unknown},
        {"gradient with sensor noise", withNoise(gradient(), 3), S::Unknown},
        {"a few letters on a flat frame", fewLetters(), S::Unknown},
        {"a few letters from 1280 x 720", scaledUp(fewLetters(), 1280, 720, cv::INTER_LINEAR), S::Unknown},
    };
    const std::pair<const char*, int> filters[] = {
        {"bilinear", cv::INTER_LINEAR}, {"bicubic", cv::INTER_CUBIC}, {"Lanczos", cv::INTER_LANCZOS4}};
    // Five pictures, three filters and two sizes add 30 cases, all expected to be Upscaled. The
    // soft scene with a sharp box is among them: its box edges keep it Sharp at full size, and
    // must stop doing so once scaled.
    for (const auto& [screen, picture] : {std::pair<const char*, cv::Mat>{"selection", selection},
                                          {"result", result}, {"menu", menu}, {"small text", text},
                                          {"sharp box on a soft scene", sharpBoxOnSoftScene()}}) {
        for (const auto& [filter, code] : filters) {
            cases.push_back({std::string(screen) + " from 1280 x 720, " + filter, scaledUp(picture, 1280, 720, code), S::Upscaled});
            cases.push_back({std::string(screen) + " from 960 x 540, " + filter, scaledUp(picture, 960, 540, code), S::Upscaled});
        }
    }
    // Noise added before the scaling is smoothed along with the picture, so it must not pass for
    // fine detail.
    cases.push_back({"selection from 1280 x 720 with noise before the scaling",
                     scaledUp(withNoise(selection, 2), 1280, 720, cv::INTER_LINEAR), S::Upscaled});
    for (const Case& c : cases) {
        const CH::Detail d = CH::detailOf(screenshot(c.picture));
        // Wrapping one name in std::string makes this a comparison of text, not of pointers.
        EXPECT_EQ(CH::sharpnessName(d.sharpness), std::string(CH::sharpnessName(c.sharpness)))
            << c.name << ": fine share " << d.fineShare << " over " << d.busyTiles << " tiles";
    }
}

TEST(CaptureHealth, TheHealthOfAFrameSaysWhetherItWasScaledUp) {
    const ConfCoordinate table = demoTable();
    const cv::Mat result = DemoScreens::result();
    // Goes through measure, not detailOf, to check that the sharpness is carried in the Health
    // together with the range.
    EXPECT_EQ(CH::measure(screenshot(result), table).detail.sharpness, CH::Sharpness::Sharp);
    EXPECT_EQ(CH::measure(screenshot(scaledUp(result, 1280, 720, cv::INTER_LINEAR)), table).detail.sharpness,
              CH::Sharpness::Upscaled);
    // Too small to judge.
    EXPECT_EQ(CH::detailOf(cv::Mat(40, 40, CV_8UC3, cv::Scalar::all(9))).sharpness, CH::Sharpness::Unknown);
}

TEST(CaptureHealth, FolderSharpness) {
    using S = CH::Sharpness;
    struct Case {
        std::vector<S> pictures;
        S folder;
    };
    // The same rule as for the folder's range: Unknown is ignored and one Sharp picture outweighs
    // the Upscaled ones, as a scaled-up capture would not have produced it.
    for (const Case& c : std::vector<Case>{{{}, S::Unknown},
                                           {{S::Unknown, S::Unknown}, S::Unknown},
                                           {{S::Unknown, S::Upscaled}, S::Upscaled},
                                           {{S::Upscaled, S::Sharp, S::Unknown}, S::Sharp}}) {
        EXPECT_EQ(CH::folderSharpness(c.pictures), c.folder) << c.pictures.size();
    }
}

// The words on a capture problem name everything it breaks, where the user
// sees it: the scores' health line, the report's line, the checklist's tip.
TEST(CaptureHealth, WordsOnALimitedCaptureNameTheNearWhiteProbe) {
    const ConfCoordinate table = demoTable();
    const CH::Health limited = CH::measure(screenshot(CH::toLimited(DemoScreens::result())), table);
    // Stops the test if the range is wrong, since the health line checked below depends on it.
    ASSERT_EQ(limited.range, CH::Range::Limited);
    // The sentence is fetched once and searched for in the other texts, so rewording it does not
    // break those checks; only the two terms looked up next have to stay in it.
    const std::string probe = UserTexts::Report::probeLost();
    EXPECT_NE(probe.find("白検出"), std::string::npos);
    EXPECT_NE(probe.find("確認の窓"), std::string::npos);
    EXPECT_NE(UserTexts::StudioScores::healthLine(limited).find(probe), std::string::npos);
    EXPECT_NE(UserTexts::Report::folderLimited().find(probe), std::string::npos);
    // A full-range, sharp picture: one line, no advice.
    const std::string full = UserTexts::StudioScores::healthLine(CH::measure(screenshot(DemoScreens::result()), table));
    EXPECT_EQ(full.find('\n'), std::string::npos) << full;
    const std::string soft =
        UserTexts::StudioScores::healthLine(CH::measure(screenshot(scaledUp(DemoScreens::result(), 1280, 720, cv::INTER_LINEAR)), table));
    // The scaled-up picture is still in full range, so the advice on the resolution setting has to
    // come from its sharpness alone.
    EXPECT_NE(soft.find(UserTexts::Report::resolutionSetting()), std::string::npos) << soft;
}
