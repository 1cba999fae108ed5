#pragma once

#include <array>
#include <chrono>
#include <functional>

#include <opencv2/core.hpp>

#include "logic/ImageRecognition.h"
#include "logic/MatchObserver.h"
#include "logic/ScreenLayout.h"
#include "other/Situation.h"

// One frame in, the screen state's change and the files it writes out: the
// step of the screen state machine with its template tests, the captures of
// the selection screen, the pick-order reader and the pick strip. It owns the
// state of a run (the screen state, the countdown's arming, the pick list and
// the match's start time). The recognition loop runs one per pass; the replay
// of screenshots, the benchmark and the calibration studio run the same step
// without OBS.
class RecognitionStep {
public:
    // Tests and cuts with `recog` (its region table, frame and folders).
    explicit RecognitionStep(ImageRecognition& recog) : recog_(recog) {}

    // The state a new run starts from: FLAT, countdown disarmed.
    void reset();

    // Stores `frame` as the current frame (for the screenshot) and runs one
    // step on it.
    void run(cv::Mat frame);

    // One step of the screen state machine on `frame`: every test and action
    // of the step reads this one frame. The state is updated block by block,
    // so a failure mid-step leaves the state that the step had reached.
    void recognizeGamen(const cv::Mat& frame);
    // The same on the current frame, taken once.
    void recognizeGamen();
    // Reads the pick numbers of the six slots of `frame`; stores a new pick
    // list and writes the pick strip when the picks changed.
    void recognizeBanme(const cv::Mat& frame);
    void recognizeBanme();

    // How the pause after a battle's end is waited (the loop's pause, which
    // Stop cuts short); without one the step does not wait.
    std::function<void()> pauseAfterBattle;
    // Told of the match's moments (the match record); empty hooks are skipped.
    MatchObserver matchObserver;

    Situation situation = Situation::FLAT;
    bool blCountDown = false;
    ScreenLayout::PickList sensyutuPoke = ScreenLayout::noPicks();
    std::chrono::system_clock::time_point startTime;

private:
    ImageRecognition& recog_;
    bool surrenderSeen_ = false;  // the last surrender test of the battle end, and
    bool resultSeen_ = false;     // the last battle-result test
};
