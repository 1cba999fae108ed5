#pragma once

#include <array>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "logic/ScreenLayout.h"
#include "other/Situation.h"

class Logic;

// A replica of the screen step's template tests. It runs the screen state
// machine's decisions (ScreenStep::step, PickDecision::readPicks) on a copy
// of the state, takes every test from the template catalogue, cuts, reads and
// converts as ImageRecognition does, and records every test, so that each can
// be timed on its own and the state can be checked to stay put.
namespace StepReplica {

// One recorded template test.
struct TestCall {
    std::string templatePath;
    std::string region;
    bool thresholded = false;
    cv::Mat crop;  // view into the frame
    cv::Mat greyCrop, greyTempl;
};

struct Replica {
    std::vector<TestCall> calls;
    Situation endState = Situation::FLAT;
    ScreenLayout::PickList picks = ScreenLayout::noPicks();
    bool picksRead = false;
    int otherActions = 0;  // actions other than reading picks: the state is not steady
};

// Runs the step's tests on `frame` from the loop's current state.
Replica replicate(Logic& logic, const cv::Mat& frame);

// The parts of one test, as ImageRecognition runs them: reading the template
// (with the replica's own reader, which reads as ImageRecognition's does),
// converting the crop, and the best score (matchTemplate TM_CCOEFF_NORMED
// and minMaxLoc).
void readTemplate(TestCall& t);
void convert(TestCall& t);
double bestScore(const TestCall& t);
// A template read as the tests read it, with the replica's reader.
cv::Mat greyTemplate(const std::string& path);

}  // namespace StepReplica
