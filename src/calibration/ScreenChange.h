#pragma once

#include <chrono>
#include <vector>

#include <opencv2/core.hpp>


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
// change a few cells and do not count at once.
inline constexpr int screenCells = 24;
// A smaller change counts once it holds still (Recorder): at least
// `heldBlocks` blocks that differ from the picture saved last by more than
// `blockChange` grey levels and have not moved for a number of frames
// (Limits::holdFrames). A pick number appearing or moving beside a slot,
// wherever the layout puts it, a confirmation window: they come and stay. A
// countdown's digits change every second and a cursor blinks: they never
// hold still that long.
inline constexpr double blockChange = 12;
inline constexpr int heldBlocks = 3;
// A countdown's seconds beat about once a second; what holds still right
// beside a beat (its tens of seconds, its minutes) is part of the countdown
// and does not count while the beat goes on. A block beats when its last
// two changes of its own (not those of a whole new screen) began between
// Limits::beatLeast and Limits::beatMost frames apart, the last no longer
// than beatMost frames ago; or, at a pace of a frame a second or two, when
// it moved in two of the last three frames. Things lie beside each other
// within `beside` blocks.
inline constexpr int beside = 2;

using Signature = cv::Mat;  // CV_32F, one grey value per block

// The signature of a blue-green-red frame (any size; empty for an empty one).
Signature signatureOf(const cv::Mat& bgrFrame);

struct Difference {
    int changedCells = 0;    // cells that differ by more than cellChange
    bool newScreen = false;  // changedCells >= screenCells
};

// How `b` differs from `a` as a whole. Signatures of different sizes, or an
// empty one, differ wholly.
Difference compare(const Signature& a, const Signature& b);

// What Recorder::offer decided for a frame.
enum class Decision {
    Save,      // a new screen: write this frame
    Same,      // the screen last saved, perhaps with small motion in it
    Moving,    // new, but still changing from the last frame; waits to settle
    TooSoon,   // new, but the last picture was saved less than minGap ago
    Full,      // the cap is reached: nothing more is saved
};

// What the recording keeps. What the user sees in time (at most a picture a
// second, a moving screen now and then) is on the clock. Whether a small
// change holds still, and whether something beats beside it, is counted in
// frames, so that the same frames give the same pictures however fast they
// come: a slow or busy machine fetches fewer frames, it does not turn a held
// pick number into motion. The counts are set for the live picture's four
// frames a second, where a countdown's second is four frames.
struct Limits {
    std::chrono::milliseconds minGap{1000};  // at most about one picture a second
    int cap = 300;                           // pictures per recording
    // A screen that never holds still (a battle's moving scene) is saved
    // once it has moved for movingFrames frames in a row and movingGap has
    // passed since the last picture, and the wait doubles after each such
    // picture, up to maxMovingGap, so that a long battle gives a few
    // pictures rather than one a second.
    std::chrono::milliseconds movingGap{2000};
    std::chrono::milliseconds maxMovingGap{60000};
    int movingFrames = 3;
    // A small change counts once it has held still for this many frames:
    // 1.5 s at four frames a second, longer than a countdown's tick.
    int holdFrames = 6;
    // The beat of a countdown, in frames between the starts of a block's
    // changes: a second at three to five frames a second. A cursor that
    // blinks twice a second at four frames a second (every two) is no beat.
    int beatLeast = 3;
    int beatMost = 6;
};

// The decision of one recording, frame after frame. A frame is saved when it
// shows another screen than the picture saved last, has held still since the
// frame before (so that a fade between screens is not kept), and at least
// minGap has passed since the last save; a screen that keeps moving is saved
// now and then (Limits::movingGap). A smaller change is saved once the blocks
// it changed have held still for Limits::holdFrames frames, whatever else
// keeps moving (a countdown). Not thread-safe: one caller.
class Recorder {
public:
    explicit Recorder(Limits limits = {});

    // Decides for the frame with `signature`, the next frame of the
    // recording, seen at `now` (a steady clock). After Save the caller
    // writes the frame; saved() counts it.
    Decision offer(const Signature& signature, std::chrono::steady_clock::time_point now);

    int saved() const { return saved_; }
    bool full() const { return saved_ >= limits_.cap; }
    const Limits& limits() const { return limits_; }

private:
    // Whether enough blocks differ from the picture saved last and have
    // held still for holdFrames, leaving out those beside a beat.
    bool heldChange(const Signature& signature) const;
    // Takes the blocks that moved in this frame (`moved`, CV_8U), a frame
    // of a whole new screen when `whole`.
    void noteMotion(const cv::Mat& moved, bool whole);

    Limits limits_;
    Signature last_;      // the picture saved last
    Signature previous_;  // the frame offered before this one
    int frame_ = 0;  // the frames offered, this one included
    // Per block, CV_32S, as frame numbers: when it last moved, the frame
    // before that it moved in, and when its last two changes of its own
    // began (a change is the frames it moves in one after the other; a
    // whole new screen starts afresh).
    cv::Mat movedAt_, movedBefore_, changeAt_, changeBefore_;
    int movingRun_ = 0;  // frames in a row that differ wholly from the one before
    std::chrono::steady_clock::time_point savedAt_{};
    std::chrono::milliseconds movingGap_;
    int saved_ = 0;
};

}  // namespace ScreenChange
