#pragma once

// The process's clocks on Linux and on Windows alike, for the stage timing:
// wall time (monotonic), CPU time of every thread split into user and system
// (kernel) time, and the page faults so far, all since the process started.
namespace ProcessClock {

struct Reading {
    double wallMs = 0;
    double userMs = 0;
    double systemMs = 0;
    double faults = 0;  // minor and major page faults (Windows counts both as one); Wine counts none
    double serverMs = 0;  // under Wine: the CPU time of the wineserver, which serves the process's system calls
};
Reading now();

// Where the readings come from: "getrusage", or "GetProcessTimes" (with
// the wineserver's times under Wine).
const char* source();
bool underWine();

}  // namespace ProcessClock
