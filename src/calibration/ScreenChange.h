#pragma once

#include <chrono>
#include <vector>

#include <opencv2/core.hpp>

#include "other/Coordinate.h"

// Whether the picture has changed to a new screen, for recording one played
// match as a folder of screenshots: one picture of each screen, not one of
// every countdown tick or cursor blink. Pure functions and a small decision
// object; the caller owns the frames, the clock and the files.
namespace ScreenChange {

// A frame reduced for comparison: its grey values averaged over blocks of
// `block` x `block` pixels (1920 x 1080 gives 192 x 108 blocks).
inline constexpr int block = 10;
// The blocks are judged in cells of `cellBlocks` x `cellBlocks` blocks
// (40 x 40 pixels of the frame): a cell has changed when its blocks differ
// by more than `cellChange` grey levels on average.
inline constexpr int cellBlocks = 4;
inline constexpr double cellChange = 10;
// A new screen changes at least this many cells (of 48 x 27): a panel, a
// tile, a banner. A countdown's digits, a blinking cursor or a small icon
// change a few cells and do not count.
inline constexpr int screenCells = 24;
// Inside a watched rectangle (the pick-number regions), any change of the
// blocks by more than this many grey levels on average counts: a pick
// number appearing beside a slot is a new screen for calibration.
inline constexpr double watchedChange = 8;

using Signature = cv::Mat;  // CV_32F, one grey value per block

// The signature of a blue-green-red frame (any size; empty for an empty one).
Signature signatureOf(const cv::Mat& bgrFrame);

struct Difference {
    int changedCells = 0;      // cells that differ by more than cellChange
    int changedWatched = 0;    // watched rectangles that differ by more than watchedChange
    bool newScreen = false;    // changedCells >= screenCells or changedWatched > 0
};

// How `b` differs from `a`. `watched` are rectangles of the frame (the pick
// slots) where a small change counts; parts outside the frame are ignored.
// Signatures of different sizes, or an empty one, differ wholly.
Difference compare(const Signature& a, const Signature& b, const std::vector<Coordinate>& watched = {});

// What Recorder::offer decided for a frame.
enum class Decision {
    Save,      // a new screen: write this frame
    Same,      // the screen last saved, perhaps with small motion in it
    Moving,    // new, but still changing from the last frame; waits to settle
    TooSoon,   // new, but the last picture was saved less than minGap ago
    Full,      // the cap is reached: nothing more is saved
};

struct Limits {
    std::chrono::milliseconds minGap{1000};  // at most about one picture a second
    int cap = 300;                           // pictures per recording
    // A screen that never holds still (a battle's moving scene) is saved
    // after this long all the same, and the wait doubles after each such
    // picture, up to maxMovingGap, so that a long battle gives a few
    // pictures rather than one a second.
    std::chrono::milliseconds movingGap{2000};
    std::chrono::milliseconds maxMovingGap{60000};
};

// The decision of one recording, frame after frame. A frame is saved when it
// shows another screen than the picture saved last, has held still since the
// frame before (so that a fade between screens is not kept), and at least
// minGap has passed since the last save; a screen that keeps moving is saved
// now and then (Limits::movingGap). Not thread-safe: one caller.
class Recorder {
public:
    explicit Recorder(Limits limits = {}, std::vector<Coordinate> watched = {});

    // Decides for the frame with `signature`, seen at `now` (a steady clock).
    // After Save the caller writes the frame; saved() counts it.
    Decision offer(const Signature& signature, std::chrono::steady_clock::time_point now);

    int saved() const { return saved_; }
    bool full() const { return saved_ >= limits_.cap; }
    const Limits& limits() const { return limits_; }

private:
    Limits limits_;
    std::vector<Coordinate> watched_;
    Signature last_;      // the picture saved last
    Signature previous_;  // the frame offered before this one
    std::chrono::steady_clock::time_point savedAt_{};
    std::chrono::milliseconds movingGap_;
    int saved_ = 0;
};

}  // namespace ScreenChange
