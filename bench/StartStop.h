#pragma once

#include "logic/Logic.h"

// Start and Stop as the window does them: connectObs, the worker thread on
// startRecognition with its 0.1 s pause, and after a while disconnectOBS,
// which waits for the pass under way. Prints the timings of both.
void startStop(Logic& logic, const SettingsMap& settings);
