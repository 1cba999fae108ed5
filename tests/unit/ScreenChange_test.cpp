#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "calibration/ScreenChange.h"

using namespace std::chrono_literals;

namespace {

// A screen: panels of many colours over a grainy background, from a seed.
cv::Mat screen(int seed) {
    cv::RNG rng(static_cast<uint64_t>(seed) * 7919 + 1);
    cv::Mat m(1080, 1920, CV_8UC3);
    rng.fill(m, cv::RNG::UNIFORM, cv::Scalar::all(40), cv::Scalar::all(90));
    for (int i = 0; i < 40; ++i) {
        const int x = rng.uniform(0, 1800), y = rng.uniform(0, 1000);
        cv::rectangle(m, cv::Rect(x, y, rng.uniform(40, 400), rng.uniform(30, 200)),
                      cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256)), cv::FILLED);
    }
    return m;
}

cv::Mat with(cv::Mat m, const std::function<void(cv::Mat&)>& draw) {
    m = m.clone();
    draw(m);
    return m;
}

void text(cv::Mat& m, const std::string& s, cv::Point at, double scale) {
    cv::putText(m, s, at, cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar::all(255), 3);
}

cv::Mat jpeg(const cv::Mat& m, int quality) {
    std::vector<uchar> bytes;
    cv::imencode(".jpg", m, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

// A pick-number region beside each of six slots, 94 x 94 every 115 rows.
std::vector<Coordinate> pickSlots() {
    std::vector<Coordinate> out;
    for (int n = 0; n < 6; ++n) out.push_back(Coordinate{158 + 115 * n, 252 + 115 * n, 1153, 1247});
    return out;
}

// The pick number `n` drawn into slot `slot`: a white box with a dark digit.
void pickMark(cv::Mat& m, int slot, int n) {
    const cv::Rect box(1168, 165 + 115 * slot, 64, 64);
    cv::rectangle(m, box, cv::Scalar::all(235), cv::FILLED);
    cv::putText(m, std::to_string(n), cv::Point(box.x + 14, box.y + 52), cv::FONT_HERSHEY_SIMPLEX, 1.8,
                cv::Scalar::all(20), 4);
}

}  // namespace

// The measure keeps the small motion inside a screen (a countdown, a cursor,
// a small icon, the capture's noise and a slight change of brightness) and
// sees a new screen in a panel, a whole other screen, and a pick number in a
// pick slot.
TEST(ScreenChange, SmallMotionIsTheSameScreenNewPanelsAndPickNumbersAreNot) {
    const cv::Mat base = with(screen(1), [](cv::Mat& m) { text(m, "04:59", {1700, 80}, 1.6); });
    struct Case {
        const char* name;
        cv::Mat after;
        bool watchSlots;
        bool newScreen;
    };
    const Case cases[] = {
        {"the same frame", base, true, false},
        {"through a JPEG of quality 80", jpeg(base, 80), true, false},
        {"4 grey levels brighter", with(base, [](cv::Mat& m) { m += cv::Scalar::all(4); }), true, false},
        {"the countdown ticks",
         with(screen(1), [](cv::Mat& m) { text(m, "04:58", {1700, 80}, 1.6); }), true, false},
        {"the countdown's minute turns",
         with(screen(1), [](cv::Mat& m) { text(m, "03:59", {1700, 80}, 1.6); }), true, false},
        {"a cursor blinks on",
         with(base, [](cv::Mat& m) { cv::rectangle(m, cv::Rect(300, 600, 36, 48), cv::Scalar::all(250), cv::FILLED); }),
         true, false},
        {"a small icon appears",
         with(base, [](cv::Mat& m) { cv::circle(m, {900, 900}, 40, cv::Scalar(0, 0, 255), cv::FILLED); }), true, false},
        {"pick number 1 beside slot 3", with(base, [](cv::Mat& m) { pickMark(m, 2, 1); }), true, true},
        {"pick number 4 beside slot 6", with(base, [](cv::Mat& m) { pickMark(m, 5, 4); }), true, true},
        {"a pick number where no slot is watched", with(base, [](cv::Mat& m) { pickMark(m, 2, 1); }), false, false},
        {"a panel comes up",
         with(base, [](cv::Mat& m) { cv::rectangle(m, cv::Rect(560, 700, 800, 220), cv::Scalar(30, 30, 30), cv::FILLED); }),
         true, true},
        {"a result banner over the middle",
         with(base, [](cv::Mat& m) { text(m, "BATTLE OVER", {520, 560}, 5); }), true, true},
        {"another screen", screen(2), true, true},
        {"a frame of another size", cv::Mat(720, 1280, CV_8UC3, cv::Scalar::all(60)), true, true},
        {"no frame", cv::Mat(), true, true},
    };
    const ScreenChange::Signature before = ScreenChange::signatureOf(base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenChange::Difference d = ScreenChange::compare(
            before, ScreenChange::signatureOf(c.after), c.watchSlots ? pickSlots() : std::vector<Coordinate>{});
        EXPECT_EQ(d.newScreen, c.newScreen) << d.changedCells << " cells, " << d.changedWatched << " slots changed";
    }
}

// The recording's decisions over time: a settled new screen is saved, at
// most one a second; small motion is not; a fade waits until it settles; a
// screen that never holds still is saved less and less often; the cap holds.
TEST(ScreenChange, RecorderSavesEachScreenOnceAtMostOneASecondUpToTheCap) {
    using D = ScreenChange::Decision;
    const cv::Mat a = screen(1), b = screen(2);
    const cv::Mat aTick = with(a, [](cv::Mat& m) { text(m, "04:58", {1700, 80}, 1.6); });
    const cv::Mat bPick = with(b, [](cv::Mat& m) { pickMark(m, 0, 1); });
    cv::Mat fade1, fade2;
    cv::addWeighted(a, 0.7, b, 0.3, 0, fade1);
    cv::addWeighted(a, 0.3, b, 0.7, 0, fade2);
    struct Step {
        int ms;
        cv::Mat frame;
        D decision;
    };
    const std::vector<Step> steps = {
        {0, a, D::Moving},         // nothing to compare with yet
        {250, a, D::Save},         // held still: the first picture
        {500, aTick, D::Same},     // the countdown ticked
        {750, fade1, D::TooSoon},   // on its way to another screen, within a second of the last save
        {1250, fade2, D::Moving},   // halfway: not kept
        {1500, b, D::Moving},      // arrived, not yet held
        {1750, b, D::Save},
        {2000, bPick, D::TooSoon},  // a pick number: new, but too soon
        {2500, bPick, D::TooSoon},
        {2750, bPick, D::Save},
        {3000, b, D::TooSoon},  // the number gone again: new against the last picture
        {4000, b, D::Save},
    };
    ScreenChange::Recorder recorder({1000ms, 300, 2000ms, 60000ms}, pickSlots());
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.ms);
        EXPECT_EQ(recorder.offer(ScreenChange::signatureOf(s.frame), t0 + std::chrono::milliseconds(s.ms)), s.decision);
    }
    EXPECT_EQ(recorder.saved(), 4);

    // A scene that changes in every frame: saved 2 s after the last picture,
    // then 4 s, then 8 s later.
    std::vector<int> savedAt;
    for (int ms = 4250; ms <= 20000; ms += 250)
        if (recorder.offer(ScreenChange::signatureOf(screen(100 + ms)), t0 + std::chrono::milliseconds(ms)) == D::Save)
            savedAt.push_back(ms);
    EXPECT_EQ(savedAt, (std::vector<int>{6000, 10000, 18000}));

    // Full at the cap, whatever comes.
    ScreenChange::Recorder capped({1000ms, 2, 2000ms, 60000ms});
    int ms = 0;
    for (int seed : {1, 1, 2, 2, 3, 3, 3}) {
        capped.offer(ScreenChange::signatureOf(screen(seed)), t0 + std::chrono::milliseconds(ms));
        ms += 1000;
    }
    EXPECT_EQ(capped.saved(), 2);
    EXPECT_TRUE(capped.full());
    EXPECT_EQ(capped.offer(ScreenChange::signatureOf(screen(9)), t0 + 1h), D::Full);
}
