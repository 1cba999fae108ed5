#pragma once

#include <chrono>
#include <functional>

#include "logic/PassFrame.h"

// What the screen step tells the match record, at the moments it passes
// them. Each hook may be left empty; the step's own work does not depend on
// any of them.
struct MatchObserver {
    // The selection screen was found and its captures written.
    std::function<void()> selectionEntered;
    // The battle-start screen was found; the start time just set.
    std::function<void(std::chrono::system_clock::time_point start)> battleStarted;
    // The battle end was found, before the pause that follows it: by the
    // surrender screen (true) or by the battle-result screen (false).
    std::function<void(bool surrender)> battleEnded;
    // A pass that ended waiting for the next selection screen (the state is
    // MATCHING), with the pass's frame.
    std::function<void(const PassFrame& frame)> passAfterBattle;
};
