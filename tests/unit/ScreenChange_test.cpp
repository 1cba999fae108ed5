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

// The recording's decisions frame by frame, four frames a second: a settled
// new screen is saved, at most one a second; small motion is not; a fade
// waits until it settles; a small change is saved once it has held still for
// six frames; a screen that never holds still is saved less and less often;
// the cap holds.
TEST(ScreenChange, RecorderSavesEachScreenOnceAtMostOneASecondUpToTheCap) {
    using D = ScreenChange::Decision;
    const cv::Mat a = screen(1), b = screen(2);
    const cv::Mat aTick = with(a, [](cv::Mat& m) { text(m, "04:58", {1700, 80}, 1.6); });
    const cv::Mat bPick = with(b, [](cv::Mat& m) { pickMark(m, 0, 1); });
    cv::Mat fade1, fade2;
    cv::addWeighted(a, 0.7, b, 0.3, 0, fade1);
    cv::addWeighted(a, 0.3, b, 0.7, 0, fade2);
    struct Step {
        int frames;  // this many frames in a row, 250 ms apart
        cv::Mat frame;
        D decision;  // for each of them
    };
    const std::vector<Step> steps = {
        {1, a, D::Moving},       // nothing to compare with yet
        {1, a, D::Save},         // held still: the first picture
        {1, aTick, D::Same},     // the countdown ticked
        {2, fade1, D::TooSoon},  // on its way to another screen, within a second of the last save
        {1, fade2, D::Moving},   // halfway: not kept
        {1, b, D::Moving},       // arrived, not yet held
        {1, b, D::Save},
        {6, bPick, D::Same},     // a pick number: a small change, not yet held still for six frames
        {1, bPick, D::Save},
        {6, b, D::Same},         // the number gone again: held still from here
        {1, b, D::Save},
    };
    ScreenChange::Recorder recorder;
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    int frame = 0;
    for (const Step& s : steps)
        for (int k = 0; k < s.frames; ++k, ++frame) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(recorder.offer(ScreenChange::signatureOf(s.frame), t0 + frame * 250ms), s.decision);
        }
    EXPECT_EQ(recorder.saved(), 4);

    // A scene that changes in every frame: saved 2 s after the last picture,
    // then 4 s, then 8 s later.
    const int last = frame - 1;
    std::vector<int> savedAfter;
    for (int k = 1; k <= 80; ++k, ++frame)
        if (recorder.offer(ScreenChange::signatureOf(screen(100 + k)), t0 + frame * 250ms) == D::Save)
            savedAfter.push_back((frame - last) * 250);
    EXPECT_EQ(savedAfter, (std::vector<int>{2000, 6000, 14000}));

    // Full at the cap, whatever comes.
    ScreenChange::Recorder capped({1000ms, 2});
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

// Frames of a played match, one signature each, with the screen each shows.
struct Played {
    std::vector<ScreenChange::Signature> frames;
    std::vector<std::string> screen;
    std::vector<std::string> expected;  // the screens a recording keeps, in order
};

// The match of DrawnSelection, sampled every `stepMs`: the menu, a
// selection that waits 32 s with its countdown running, each pick, the
// cursor's stop of a second on a slot (no screen of its own), the
// confirmation window, a moved pick, the selection's end.
Played drawnMatch(const DrawnSelection& sel, int stepMs) {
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
    Played out;
    int ms = 0, selectionStart = -1;
    for (const Scene& scene : scenes) {
        if (selectionStart < 0 && std::string(scene.name).rfind("selection", 0) == 0) selectionStart = ms;
        for (int t = 0; t < scene.seconds * 1000; t += stepMs, ms += stepMs) {
            out.frames.push_back(ScreenChange::signatureOf(scene.frame(ms - std::max(selectionStart, 0))));
            out.screen.push_back(scene.name + (" at " + std::to_string(t) + " ms"));
        }
        if (scene.seconds > 1) out.expected.push_back(scene.name);
    }
    return out;
}

// The demo's match in `layout`, `perUnit` frames a unit, with a frame half
// way between each screen and the next (a fade).
Played demoMatch(const DemoScreens::Layout& layout, int perUnit) {
    const auto match = DemoScreens::match(layout);
    Played out;
    for (size_t i = 0; i < match.size(); ++i) {
        if (i > 0) {
            cv::Mat fade;
            cv::addWeighted(match[i - 1].picture, 0.5, match[i].picture, 0.5, 0, fade);
            out.frames.push_back(ScreenChange::signatureOf(jpeg(fade, 90)));
            out.screen.push_back("fade to " + match[i].name);
        }
        const ScreenChange::Signature sig = ScreenChange::signatureOf(jpeg(match[i].picture, 90));
        for (int k = 0; k < match[i].units * perUnit; ++k) {
            out.frames.push_back(sig);
            out.screen.push_back(match[i].name);
        }
        out.expected.push_back(match[i].name);
    }
    return out;
}

// Which frames of `played` a recording at the default limits saves, the
// frame after frame `k` coming `gapMs(k)` later.
std::vector<size_t> savedFrames(const Played& played, const std::function<int(size_t)>& gapMs) {
    ScreenChange::Recorder recorder;
    auto at = std::chrono::steady_clock::time_point{} + 1h;
    std::vector<size_t> saved;
    for (size_t k = 0; k < played.frames.size(); ++k) {
        if (recorder.offer(played.frames[k], at) == ScreenChange::Decision::Save) saved.push_back(k);
        at += std::chrono::milliseconds(gapMs(k));
    }
    return saved;
}

std::string listed(const Played& played, const std::vector<size_t>& saved) {
    std::string all;
    for (size_t k : saved) all += played.screen[k] + "\n";
    return all;
}

}  // namespace

// A match on a layout the recorder has never seen, five frames a second at
// the default limits: every screen is saved once, each new pick number (one
// a second after the cursor came to its slot too), the confirmation window
// and a moved pick included; the cursor's stop of a second, the countdown, ticking
// through 32 seconds of a selection (its tens of seconds and its minute
// turning too), and the blinking cursor save nothing more.
TEST(ScreenChange, RecorderCatchesEveryScreenOfAMatchOnAnotherLayout) {
    const DrawnSelection sel;
    const Played played = drawnMatch(sel, 200);
    const std::vector<size_t> saved = savedFrames(played, [](size_t) { return 200; });
    const std::string all = listed(played, saved);
    ASSERT_EQ(saved.size(), played.expected.size()) << all;
    for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(played.screen[saved[i]].rfind(played.expected[i], 0), 0u) << all;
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

// The same frames give the same pictures however fast they come: a match
// fed at five frames a second, at one frame every three seconds (a machine
// far slower than the live picture's pace) and at an uneven pace between
// the two saves the same frames, one of each screen. The demo's match and
// the layout nobody calibrated for, with a fade between screens, and the
// selection of a layout of the test's own with its countdown and its
// blinking cursor, sampled at five frames a second.
TEST(ScreenChange, TheSameFramesGiveTheSamePicturesAtAnyPace) {
    const DrawnSelection sel;
    const std::pair<const char*, Played> matches[] = {
        {"the demo's match", demoMatch(DemoScreens::Layout::demo(), 10)},
        {"the unseen layout's match", demoMatch(DemoScreens::Layout::unseen(), 10)},
        {"a selection with a countdown", drawnMatch(sel, 200)},
    };
    cv::RNG rng(20270104);
    const std::pair<const char*, std::function<int(size_t)>> paces[] = {
        {"five a second", [](size_t) { return 200; }},
        {"one every three seconds", [](size_t) { return 3000; }},
        {"uneven", [&rng](size_t) { return rng.uniform(150, 5000); }},
    };
    for (const auto& [what, played] : matches) {
        SCOPED_TRACE(what);
        const std::vector<size_t> fast = savedFrames(played, paces[0].second);
        const std::string all = listed(played, fast);
        ASSERT_EQ(fast.size(), played.expected.size()) << all;
        for (size_t i = 0; i < fast.size(); ++i)
            EXPECT_EQ(played.screen[fast[i]].rfind(played.expected[i], 0), 0u) << all;
        for (const auto& [pace, gap] : paces) {
            SCOPED_TRACE(pace);
            const std::vector<size_t> saved = savedFrames(played, gap);
            EXPECT_EQ(saved, fast) << listed(played, saved);
        }
    }
}

// A countdown and a blinking cursor save nothing, at the live picture's pace
// and at the paces of a slower machine: at one frame a second the seconds
// change in every frame, and their tens still count as part of them.
TEST(ScreenChange, ACountdownSavesNothingAtAnyPace) {
    const DrawnSelection sel;
    for (int stepMs : {200, 250, 333, 1000}) {
        SCOPED_TRACE(stepMs);
        Played waiting;
        for (int ms = 0; ms < 45000; ms += stepMs) {
            waiting.frames.push_back(ScreenChange::signatureOf(sel.at(ms, {})));
            waiting.screen.push_back("at " + std::to_string(ms) + " ms");
        }
        const std::vector<size_t> saved = savedFrames(waiting, [stepMs](size_t) { return stepMs; });
        EXPECT_EQ(saved.size(), 1u) << listed(waiting, saved);
    }
}
