#include <cstdio>
#include <functional>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "DemoScreens.h"
#include "DrawnParty.h"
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

// The pick number `n` drawn into slot `slot`: a white box with a dark digit.
void pickMark(cv::Mat& m, int slot, int n) {
    const cv::Rect box(1168, 165 + 115 * slot, 64, 64);
    cv::rectangle(m, box, cv::Scalar::all(235), cv::FILLED);
    cv::putText(m, std::to_string(n), cv::Point(box.x + 14, box.y + 52), cv::FONT_HERSHEY_SIMPLEX, 1.8,
                cv::Scalar::all(20), 4);
}

}  // namespace

// The measure of a whole change keeps the small motion inside a screen (a
// countdown, a cursor, a small icon, a pick number, the capture's noise and a
// slight change of brightness) and sees a new screen in a panel and a whole
// other screen. The small changes that stay are the recorder's (below).
TEST(ScreenChange, SmallMotionIsTheSameScreenNewPanelsAreNot) {
    const cv::Mat base = with(screen(1), [](cv::Mat& m) { text(m, "04:59", {1700, 80}, 1.6); });
    struct Case {
        const char* name;
        cv::Mat after;
        bool newScreen;
    };
    const Case cases[] = {
        {"the same frame", base, false},
        {"through a JPEG of quality 80", jpeg(base, 80), false},
        {"4 grey levels brighter", with(base, [](cv::Mat& m) { m += cv::Scalar::all(4); }), false},
        {"the countdown ticks",
         with(screen(1), [](cv::Mat& m) { text(m, "04:58", {1700, 80}, 1.6); }), false},
        {"the countdown's minute turns",
         with(screen(1), [](cv::Mat& m) { text(m, "03:59", {1700, 80}, 1.6); }), false},
        {"a cursor blinks on",
         with(base, [](cv::Mat& m) { cv::rectangle(m, cv::Rect(300, 600, 36, 48), cv::Scalar::all(250), cv::FILLED); }),
         false},
        {"a small icon appears",
         with(base, [](cv::Mat& m) { cv::circle(m, {900, 900}, 40, cv::Scalar(0, 0, 255), cv::FILLED); }), false},
        {"pick number 1 beside slot 3", with(base, [](cv::Mat& m) { pickMark(m, 2, 1); }), false},
        {"pick number 4 beside slot 6", with(base, [](cv::Mat& m) { pickMark(m, 5, 4); }), false},
        {"a panel comes up",
         with(base, [](cv::Mat& m) { cv::rectangle(m, cv::Rect(560, 700, 800, 220), cv::Scalar(30, 30, 30), cv::FILLED); }),
         true},
        {"a result banner over the middle",
         with(base, [](cv::Mat& m) { text(m, "BATTLE OVER", {520, 560}, 5); }), true},
        {"another screen", screen(2), true},
        {"a frame of another size", cv::Mat(720, 1280, CV_8UC3, cv::Scalar::all(60)), true},
        {"no frame", cv::Mat(), true},
    };
    const ScreenChange::Signature before = ScreenChange::signatureOf(base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenChange::Difference d = ScreenChange::compare(before, ScreenChange::signatureOf(c.after));
        EXPECT_EQ(d.newScreen, c.newScreen) << d.changedCells << " cells changed";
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
        {2000, bPick, D::Same},  // a pick number: a small change, not yet held still
        {2500, bPick, D::Same},
        {3250, bPick, D::Same},
        {3500, bPick, D::Save},  // held still for one and a half seconds
        {3750, b, D::Same},      // the number gone again: held still from here
        {5250, b, D::Save},
    };
    ScreenChange::Recorder recorder({1000ms, 300, 2000ms, 60000ms});
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.ms);
        EXPECT_EQ(recorder.offer(ScreenChange::signatureOf(s.frame), t0 + std::chrono::milliseconds(s.ms)), s.decision);
    }
    EXPECT_EQ(recorder.saved(), 4);

    // A scene that changes in every frame: saved 2 s after the last picture,
    // then 4 s, then 8 s later.
    std::vector<int> savedAt;
    for (int ms = 5500; ms <= 21500; ms += 250)
        if (recorder.offer(ScreenChange::signatureOf(screen(100 + ms)), t0 + std::chrono::milliseconds(ms)) == D::Save)
            savedAt.push_back(ms);
    EXPECT_EQ(savedAt, (std::vector<int>{7250, 11250, 19250}));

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

namespace {

// A selection screen of a layout of the test's own, frame by frame: the
// parties elsewhere than in the demo, the pick numbers left of the player's
// cards (no bundled pick region lies there), a countdown that ticks every
// second and a cursor that blinks every half second.
struct DrawnSelection {
    cv::Mat base = DrawnParty::selection(
        {{{655, 262, 548, 99}, {150, 190, 110}, true}, {{1290, 240, 560, 92}, {60, 90, 170}}, {40, 40, 80}});

    // The frame at `ms` from the selection's start, with `picks` (slots in
    // pick order), when `dialog` a confirmation window over the cards, and
    // the selection cursor's band over the row of slot `cursor` (where its
    // pick number shows too).
    cv::Mat at(int ms, const std::vector<int>& picks, bool dialog = false, int cursor = -1) const {
        // The picture changes every half second at most: drawn once each.
        const auto key = std::make_tuple(ms / 500, picks, dialog, cursor);
        if (const auto it = drawn.find(key); it != drawn.end()) return it->second;
        cv::Mat m = base.clone();
        const int left = 90 - ms / 1000;  // 1:30 and down
        char clock[16];
        std::snprintf(clock, sizeof clock, "TIME %d:%02d", left / 60, left % 60);
        cv::rectangle(m, cv::Rect(1480, 960, 330, 70), cv::Scalar(30, 30, 30), cv::FILLED);
        cv::putText(m, clock, {1495, 1012}, cv::FONT_HERSHEY_DUPLEX, 1.5, cv::Scalar(240, 240, 240), 3);
        if ((ms / 500) % 2 == 0) cv::rectangle(m, cv::Rect(620, 240, 14, 40), cv::Scalar(0, 230, 255), cv::FILLED);
        if (cursor >= 0) {
            cv::Mat row = m(cv::Rect(580, 277 + 115 * cursor, 640, 68));
            row = row * 0.6 + cv::Scalar(0, 90, 110);
        }
        for (size_t k = 0; k < picks.size(); ++k) {
            const cv::Rect box(592, 287 + 115 * picks[k], 48, 48);
            cv::rectangle(m, box, cv::Scalar(30, 30, 200), cv::FILLED);
            cv::putText(m, std::to_string(k + 1), box.tl() + cv::Point(11, 40), cv::FONT_HERSHEY_DUPLEX, 1.3,
                        cv::Scalar::all(255), 3);
        }
        if (dialog) {
            cv::rectangle(m, cv::Rect(760, 560, 380, 150), cv::Scalar(245, 245, 245), cv::FILLED);
            cv::putText(m, "OK?", {900, 655}, cv::FONT_HERSHEY_DUPLEX, 1.6, cv::Scalar(30, 30, 30), 3);
        }
        return drawn[key] = jpeg(m, 90);
    }
    mutable std::map<std::tuple<int, std::vector<int>, bool, int>, cv::Mat> drawn;
};

}  // namespace

// A match on a layout the recorder has never seen, five frames a second at
// the default limits: every screen is saved once, each new pick number (one
// a second after the cursor came to its slot too), the confirmation window
// and a moved pick included; the cursor's stop of a second, the countdown, ticking
// through 32 seconds of a selection (its tens of seconds and its minute
// turning too), and the blinking cursor save nothing more.
TEST(ScreenChange, RecorderCatchesEveryScreenOfAMatchOnAnotherLayout) {
    const DrawnSelection sel;
    struct Scene {
        const char* name;
        int seconds;
        std::function<cv::Mat(int ms)> frame;  // ms from the selection's start
    };
    const std::vector<Scene> scenes = {
        {"menu", 3, [](int) { return jpeg(screen(7), 90); }},
        {"selection, waiting 32 s", 32, [&](int ms) { return sel.at(ms, {}); }},
        {"pick 1", 3, [&](int ms) { return sel.at(ms, {3}); }},
        {"pick 2", 3, [&](int ms) { return sel.at(ms, {3, 0}); }},
        // The cursor comes to slot 5, and its number shows a second later.
        {"cursor on slot 5", 1, [&](int ms) { return sel.at(ms, {3, 0}, false, 5); }},
        {"pick 3", 3, [&](int ms) { return sel.at(ms, {3, 0, 5}, false, 5); }},
        {"pick 4", 3, [&](int ms) { return sel.at(ms, {3, 0, 5, 1}); }},
        {"confirmation window", 3, [&](int ms) { return sel.at(ms, {3, 0, 5, 1}, true); }},
        {"pick 4 moved", 3, [&](int ms) { return sel.at(ms, {3, 0, 5, 4}); }},
        {"selection over", 3, [](int) { return jpeg(screen(8), 90); }},
    };
    ScreenChange::Recorder recorder;
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    int ms = 0, selectionStart = -1;
    std::vector<std::string> saved;
    for (const Scene& scene : scenes) {
        if (selectionStart < 0 && std::string(scene.name).rfind("selection", 0) == 0) selectionStart = ms;
        for (int t = 0; t < scene.seconds * 1000; t += 200, ms += 200) {
            const cv::Mat frame = scene.frame(ms - std::max(selectionStart, 0));
            if (recorder.offer(ScreenChange::signatureOf(frame), t0 + std::chrono::milliseconds(ms)) ==
                ScreenChange::Decision::Save)
                saved.push_back(std::string(scene.name) + " at " + std::to_string(t) + " ms");
        }
    }
    std::string all;
    for (const auto& s : saved) all += s + "\n";
    std::vector<std::string> expected;
    for (const Scene& scene : scenes)
        if (scene.seconds > 1) expected.push_back(scene.name);
    ASSERT_EQ(saved.size(), expected.size()) << all;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(saved[i].rfind(expected[i], 0), 0u) << all;
}

// The demo's match on the layout nobody calibrated for, five frames a
// second, each screen on for two seconds a unit: every screen is saved once.
TEST(ScreenChange, RecorderCatchesEveryScreenOfTheUnseenLayoutsMatch) {
    const auto match = DemoScreens::match(DemoScreens::Layout::unseen());
    ScreenChange::Recorder recorder;
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    int ms = 0;
    std::vector<std::string> saved;
    for (const auto& screen : match) {
        const ScreenChange::Signature sig = ScreenChange::signatureOf(jpeg(screen.picture, 90));
        for (int t = 0; t < screen.units * 2000; t += 200, ms += 200)
            if (recorder.offer(sig, t0 + std::chrono::milliseconds(ms)) == ScreenChange::Decision::Save)
                saved.push_back(screen.name);
    }
    std::vector<std::string> names;
    for (const auto& screen : match) names.push_back(screen.name);
    EXPECT_EQ(saved, names);
}

