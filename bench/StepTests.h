#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "logic/MatchScores.h"
#include "logic/MatchStep.h"

class Logic;

// The screen step's own template tests on one frame, recorded while the
// loop's step runs them (ImageRecognition::testSeen), so that each can be
// timed on its own, apart from the step.
namespace StepTests {

// One recorded template test.
struct TestCall {
    std::string templatePath;
    std::string region;
    bool thresholded = false;
    cv::Mat crop;  // view into the frame
    cv::Mat greyCrop, greyTempl;
    std::shared_ptr<MatchScores::Template> prepared;
};

// Runs the loop's screen step on `frame` from its current state and records
// every test it runs, in order. Meant for a steady state, in which the step
// writes nothing and leaves the state as it was (the caller checks that).
std::vector<TestCall> record(Logic& logic, const cv::Mat& frame);

// What the frame's tests answered one step, in the order it asked, with the
// state it started from: the step run again on these answers makes its own
// decisions without a single test.
struct Answers {
    MatchStep::MatchState state;
    std::vector<bool> passes;  // template tests
    std::vector<bool> probes;  // near-white probes
    std::vector<cv::Mat> cuts;
};

// Runs the loop's screen step on `frame` from its current state, as the
// loop runs it, and records the answers of its tests. Meant for a steady
// state, as record is.
Answers recordAnswers(Logic& logic, const cv::Mat& frame);
// MatchStep::step on `a`'s answers; gives the number of effects (so that
// the work is not optimised away).
std::size_t decide(const Answers& a);

// The parts of one test, as the tool's test runs them: reading the template
// (with a reader of its own, which reads as ImageRecognition's does),
// converting the crop, and the best score as the tool's test computes it
// (the prepared template, the crop's spectra kept for the next template
// tested in the same crop).
void readTemplate(TestCall& t);
void convert(TestCall& t);
double bestScore(const TestCall& t);
// A template read as the tests read it, with that reader.
cv::Mat greyTemplate(const std::string& path);

}  // namespace StepTests
