#pragma once

// The process's clocks on Linux and on Windows alike, for the stage timing:
// wall time (monotonic), CPU time of every thread split into user and system
// (kernel) time, and the page faults so far, all since the process started.
namespace ProcessClock {

struct Reading {
    double wallMs = 0;
    double userMs = 0;
    double systemMs = 0;
    double faults = 0;  // minor and major page faults (Windows counts both as one)
};
Reading now();

// Where the readings come from: "getrusage", "/proc/self/stat through Wine"
// (the Linux process that runs a Windows program under Wine), or
// "GetProcessTimes".
const char* source();

}  // namespace ProcessClock
