#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Measure.h"

class Logic;

// The memory run: passes through a scripted match (menu, selection with 0..4
// picks, selection end, battle start, battle with the countdown, result or
// surrender), sampling VmRSS, VmHWM and the heap after every pass.
namespace MemoryRun {

// A stretch of the script: passes on one source, and the state the screen
// step must have reached at its end.
struct Segment {
    std::string source;
    int passes;
    std::function<bool(const Logic&)> check;
};
// One match, ending in a result or in a surrender.
std::vector<Segment> matchScript(bool surrender);

// Every sample of the run, one per pass.
struct Samples {
    std::vector<long> rss, anon, file, inUse, held;  // KiB
    Measure::Series pass;
    double decodeCpu = 0, matchCpu = 0;  // sums over the passes
    int mismatches = 0, checks = 0;      // segment checks failed, made
    Measure::Stamp start, end;
    Measure::Memory before, after;
};

// What the report gives of the samples after the warm-up.
struct Figures {
    int cycle = 0;   // passes per cycle of the script
    int warm = 0;    // warm-up passes
    int window = 0;  // passes in a tenth after the warm-up
    double first = 0, last = 0;  // VmRSS means of the first and last tenth
    long minAfter = 0, maxAfter = 0, maxInUse = 0;
    double anonFirst = 0, anonLast = 0, fileFirst = 0, fileLast = 0;
    double inUseFirst = 0, inUseLast = 0, heldFirst = 0, heldLast = 0;
};

// Runs `passes` passes of two matches in turn and prints the memory report;
// with a `csvPath`, writes every sample to that file.
void run(Logic& logic, int passes, const std::string& csvPath);

}  // namespace MemoryRun
