#pragma once

// The simulated OBS playing the demo match for the studio's live view, by
// the count of frames asked for (the recording tests and the calibration
// from a recorded match).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "DemoScreens.h"
#include "SimObsServer.h"

namespace MatchPlay {
using namespace std::chrono_literals;

inline constexpr const char* kSource = "映像キャプチャデバイス";

// Frames are asked for at least this often apart, and each unit of the demo
// match is shown for `requestsPerUnit` requests, so that a screen is on for
// that many frames however slowly they come (a slow machine only shows it
// longer): a new screen is saved on its second frame, once it has held
// still, and a small change (a pick number) once it has held still for the
// recording's six frames, with a frame to spare; the recording's least gap
// between pictures is shortened to fit the pace.
constexpr auto kInterval = 40ms;
constexpr int requestsPerUnit = 8;
constexpr auto kMinGap = 80ms;

// The simulated OBS playing the demo match in `layout` (the demo's own, or
// one that nobody calibrated for), by the count of frames asked for: the menu
// until play() is called, then each screen of the match for its units, then
// the last screen on.
class MatchPlayer {
public:
    explicit MatchPlayer(const DemoScreens::Layout& layout = DemoScreens::Layout::demo()) {
        for (const auto& s : DemoScreens::match(layout)) {
            const auto bytes = DemoScreens::toJpeg(s.picture, 100);
            for (int r = 0; r < s.units * requestsPerUnit; ++r) frames_.push_back(int(jpegs_.size()));
            jpegs_.emplace_back(bytes.begin(), bytes.end());
        }
        server.setInputs({{kSource, "dshow_input"}});
        server.setScreenshotSource(kSource, [this](const std::string&) {
            const int n = asked_++;
            const int from = start_.load();
            if (from < 0) return jpegs_.front();
            const int i = n - from;
            return jpegs_[std::size_t(frames_[std::size_t(std::min<int>(i, int(frames_.size()) - 1))])];
        });
    }
    // The match starts with the next frame asked for.
    void play() { start_ = asked_.load(); }
    // Whether the match has been played to its end and its last screen
    // held for `extra` more frames.
    bool over(int extra = 0) const { return start_ >= 0 && asked_ - start_ >= int(frames_.size()) + extra; }
    // Whether the match has been played up to unit `units`.
    bool playedUnits(int units) const { return start_ >= 0 && asked_ - start_ >= units * requestsPerUnit; }

private:
    std::vector<std::string> jpegs_;
    std::vector<int> frames_;  // per frame of the match, its screen
    std::atomic<int> asked_{0};
    std::atomic<int> start_{-1};

public:
    // Last, so that its thread has ended before the frames it serves go.
    SimObsServer server{"pw"};
};

}  // namespace MatchPlay
