#pragma once

#include <algorithm>
#include <string>

#include "DemoScreens.h"
#include "TestTime.h"

// Every region the screen step asks for, placed where nothing matches a plain
// grey frame; for tests of the loop that need no recognition.
inline const char* const kPlainRegions = R"({
  "sensyutu": {"top": 0, "bottom": 100, "left": 0, "right": 400},
  "sensyutuowari": {"top": 0, "bottom": 100, "left": 500, "right": 900},
  "aitewomiru": {"top": 200, "bottom": 300, "left": 0, "right": 400},
  "syoubuni": {"top": 300, "bottom": 400, "left": 0, "right": 400},
  "kousan": {"top": 400, "bottom": 500, "left": 0, "right": 400},
  "opoPokemon": {"top": 100, "bottom": 800, "left": 1300, "right": 1900},
  "myPokemon": {"top": 100, "bottom": 800, "left": 0, "right": 600},
  "mySensyutu": {"top": 100, "bottom": 790, "left": 500, "right": 1070},
  "banme1": {"top": 150, "bottom": 200, "left": 1100, "right": 1160}
})";

// Whether `text` is a first countdown text of a 20-minute match: "19：59"
// when the pass after the battle start comes within a second, a few seconds
// less where passes are slow, at most 9 s less (scaled by TestTime).
inline bool isFirstCountdownText(const std::string& text) {
    const std::string minute = "19：";
    if (text.rfind(minute, 0) != 0 || text.size() != minute.size() + 2) return false;
    const int seconds = std::stoi(text.substr(minute.size()));
    return seconds >= std::max(0, 59 - TestTime::ms(9000) / 1000);
}

// The JPEG file bytes (quality 100) of a screen, as the simulated server serves them.
inline std::string jpegBytes(const cv::Mat& screen) {
    auto v = DemoScreens::toJpeg(screen, 100);
    return std::string(v.begin(), v.end());
}

#include "SimObsServer.h"

// Faults of the simulated server with one or more members set by `set`.
template <typename F>
SimObsFaults faultsWith(F set) {
    SimObsFaults f;
    set(f);
    return f;
}
