#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Interpose.h"
#include "Measure.h"
#include "other/Situation.h"

class Logic;

// The timing run: per screen state (menu in FLAT, selection with two picks in
// SENSYUTU, battle in BATTLE), a number of passes of the loop, each timed
// whole with the OpenCV calls made inside it timed where they happen
// (Interpose.h). After each pass the same work is repeated piece by piece:
// the request alone, the message parse and the UTF-16 round trip on the same
// message bytes, base64, the JPEG decode alone, the countdown, the screen
// step alone, and each template test on its own (StepTests.h).
namespace TimingRun {

// How one screen state is reached and what it must stay in.
struct StateSetup {
    std::string label;
    std::string source;
    std::function<void(Logic&)> prepare;  // puts the loop into the state
    Situation expected;
};

// The figures of one state that the comparison with the JPEG decode uses.
struct StateResult {
    std::string label;
    double passCpu = 0, passWall = 0;
    double decodeCpu = 0, matchCpu = 0, restCpu = 0;  // inside the pass
    double restP50 = 0, decodeP50 = 0;                // medians, less sensitive to a busy machine
    double jpegCpu = 0, jpegWall = 0;                 // the JPEG decode alone
};

// Every sample of one state, one per timed pass.
struct StateSamples {
    // The whole pass, and the interposed OpenCV calls made in it.
    Measure::Series pass, passDecode, passMatch, passRead, passConv, passRest;
    Measure::Series overhead;  // all but the JPEG decode and the matching
    // Pieces of the pass, measured apart on the same bytes.
    Measure::Series request, parse, fromUtf8, toUtf8, copy, b64, jpeg, countdown;
    // The screen step alone, and the OpenCV calls made in it.
    Measure::Series step, stepMatch, stepRead, stepConv, stepRest;
    // The step's decisions alone, on its tests' recorded answers.
    Measure::Series decide;
    // The template reads taken apart.
    Measure::Series readGrey, readFile, readDecode;
    // Each recorded template test: its matchTemplate and its read.
    std::vector<Measure::Series> perMatch, perRead;
    double faults = 0;  // minor page faults, summed over the whole passes
    int callsPerPass[Interpose::kSlots] = {};
    std::size_t messageBytes = 0, jpegBytes = 0;
};

// The three timed states.
std::vector<StateSetup> timedStates();

// Times `reps` passes in `setup`'s state after `warmup` unmeasured ones and
// prints the state's tables.
StateResult timeState(Logic& logic, const StateSetup& setup, int reps, int warmup);

// Prints the run's heading and times every state of timedStates().
std::vector<StateResult> run(Logic& logic, int reps, int warmup);

}  // namespace TimingRun
