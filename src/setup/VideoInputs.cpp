/*
 * Turns OBS's list of inputs into records and picks from them the ones that can serve as a video
 * source. fromInputList() reads the JSON leniently, rankOf() sorts a kind into a class, and
 * choices() filters and orders by that class. The kinds are compared exactly and without version,
 * so callers must pass the unversioned kind.
 */
#include "setup/VideoInputs.h"

#include <algorithm>

namespace VideoInputs {

namespace {

bool oneOf(const std::string& kind, std::initializer_list<const char*> kinds) {
    for (const char* k : kinds)
        if (kind == k) return true;
    return false;
}

}  // namespace

std::string unversioned(const std::string& kind) {
    const auto pos = kind.rfind("_v");
    // Needs something before the "_v" and at least one digit after it: "_v2", "text_v" and
    // "text_v2b" come back unchanged. The search runs from the end, so "a_v1_v2" loses just its
    // last part and becomes "a_v1".
    if (pos == std::string::npos || pos == 0 || pos + 2 >= kind.size()) return kind;
    for (std::size_t i = pos + 2; i < kind.size(); ++i)
        if (kind[i] < '0' || kind[i] > '9') return kind;
    return kind.substr(0, pos);
}

std::vector<ObsInput> fromInputList(const nlohmann::json& inputs) {
    std::vector<ObsInput> out;
    if (!inputs.is_array()) return out;
    for (const auto& in : inputs) {
        if (!in.is_object()) continue;
        const auto name = in.find("inputName");
        // Inputs are told apart by name in choices(), so an entry without one is skipped and the
        // rest are still read.
        if (name == in.end() || !name->is_string()) continue;
        ObsInput i;
        i.name = name->get<std::string>();
        const auto kind = in.find("inputKind");
        if (kind != in.end() && kind->is_string()) i.kind = kind->get<std::string>();
        const auto plain = in.find("unversionedInputKind");
        // With both kinds missing this is the empty string, which rankOf() places under Other, so
        // the input is still offered.
        i.unversionedKind = plain != in.end() && plain->is_string() ? plain->get<std::string>() : unversioned(i.kind);
        out.push_back(std::move(i));
    }
    return out;
}

bool isCaptureDevice(const std::string& k) {
    return oneOf(k, {"v4l2_input", "dshow_input", "av_capture_input", "macos-avcapture", "macos-avcapture-fast",
                     "decklink-input", "aja_source", "pipewire-camera-source"});
}

bool isText(const std::string& k) { return oneOf(k, {"text_ft2_source", "text_gdiplus"}); }

// A kind in none of the lists falls through to Other rather than NoVideo: an unfamiliar plugin's
// input stays available, at the end of the choices.
Rank rankOf(const std::string& k) {
    if (isCaptureDevice(k)) return Rank::CaptureDevice;
    if (isText(k) || k == "color_source" ||
        oneOf(k, {"wasapi_input_capture", "wasapi_output_capture", "wasapi_process_output_capture",
                  "pulse_input_capture", "pulse_output_capture", "alsa_input_capture", "jack_output_capture",
                  "jack_input_client", "coreaudio_input_capture", "coreaudio_output_capture", "sck_audio_capture",
                  "oss_input_capture", "sndio_input_capture"}))
        return Rank::NoVideo;
    if (oneOf(k, {"game_capture", "window_capture", "monitor_capture", "xshm_input", "xcomposite_input",
                  "pipewire-desktop-capture-source", "pipewire-window-capture-source",
                  "pipewire-screen-capture-source", "display_capture", "screen_capture", "ffmpeg_source",
                  "vlc_source"}))
        return Rank::Capture;
    return Rank::Other;
}

std::vector<ObsInput> choices(const std::vector<ObsInput>& inputs, const std::vector<std::string>& leaveOut) {
    std::vector<ObsInput> out;
    for (const ObsInput& in : inputs) {
        if (rankOf(in.unversionedKind) == Rank::NoVideo) continue;
        if (std::find(leaveOut.begin(), leaveOut.end(), in.name) != leaveOut.end()) continue;
        out.push_back(in);
    }
    // The order of the enumerators in Rank is the sort order, so moving one reorders the choices.
    // The sort must be stable to keep OBS's order within a rank: browser, window A, camera, window
    // B becomes camera, window A, window B, browser.
    std::stable_sort(out.begin(), out.end(), [](const ObsInput& a, const ObsInput& b) {
        return int(rankOf(a.unversionedKind)) < int(rankOf(b.unversionedKind));
    });
    return out;
}

}  // namespace VideoInputs
