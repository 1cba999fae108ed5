#pragma once

#include <chrono>
#include <thread>

#include "TestTime.h"

// Polls `done` until it holds or `timeoutMs` (scaled by TestTime) passes;
// returns whether it held.
template <typename F>
bool pollUntil(F done, int timeoutMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestTime::ms(timeoutMs));
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
