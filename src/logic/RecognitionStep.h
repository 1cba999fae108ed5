#pragma once

#include <functional>

#include <opencv2/core.hpp>

#include "logic/ImageRecognition.h"
#include "logic/MatchObserver.h"
#include "logic/MatchStep.h"
#include "logic/PassFrame.h"

// The tool's step of a pass: MatchStep's answer on the frame's tests,
// carried out. It holds the match state of a run (the screen state, the
// countdown's arming, the pick list with its count and party image, the
// battle's start time) and writes the captures and the pick strip through
// `recog`. The recognition loop runs one per pass; the replay of
// screenshots and the benchmark run the same step without OBS.
class RecognitionStep {
public:
    // Tests, cuts and writes with `recog` (its region table and folders).
    explicit RecognitionStep(ImageRecognition& recog) : recog_(recog) {}

    // The state a new run starts from: FLAT, countdown disarmed.
    void reset();

    // Stores `frame` as the current frame (for the screenshot) and runs one
    // step on it.
    void run(cv::Mat frame);

    // One step of the screen state machine on `frame`: every test and action
    // of the step reads this one frame. The effects are carried out in
    // order; where the step stopped, or an effect fails, the state is what
    // the effects carried out so far made it, and the failure is raised.
    void recognizeGamen(const PassFrame& frame);
    // The same on the current frame, taken once.
    void recognizeGamen();
    // Reads the pick numbers of the six slots of `frame`; stores a new pick
    // list and writes the pick strip when the picks changed.
    void recognizeBanme(const PassFrame& frame);
    void recognizeBanme();

    // Carries out `result`'s effects on this step's state and files, then
    // raises what stopped it, if anything. `frame` is the pass's frame (for
    // the match record's look after a battle).
    void apply(const MatchStep::StepResult& result, const PassFrame& frame);

    // How the pause after a battle's end is waited (the loop's pause, which
    // Stop cuts short); without one the step does not wait.
    std::function<void()> pauseAfterBattle;
    // Told of the match's moments (the match record); empty hooks are skipped.
    MatchObserver matchObserver;

    MatchStep::MatchState state;

private:
    ImageRecognition& recog_;
};
