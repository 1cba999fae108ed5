#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// OBS's inputs as GetInputList lists them, and the ones the recognition
// source can be chosen from: inputs that carry video, capture devices
// first (the console's picture comes through one), then screen, window and
// game captures and media, then everything else; audio, text and colour
// inputs are left out.
struct ObsInput {
    std::string name;
    std::string kind;             // as OBS names it, with its version: "text_ft2_source_v2"
    std::string unversionedKind;  // "text_ft2_source"
};

namespace VideoInputs {

// Every entry of GetInputList's "inputs" that has a text name; the kinds
// OBS leaves out (older OBS has no unversioned kind) are worked out from
// the versioned one.
std::vector<ObsInput> fromInputList(const nlohmann::json& inputs);

// "text_ft2_source_v2" -> "text_ft2_source": a trailing "_v" and digits go.
std::string unversioned(const std::string& kind);

enum class Rank {
    CaptureDevice,  // video capture devices and capture cards
    Capture,        // screen, window and game captures, media files and streams
    Other,          // images, browsers, anything not known
    NoVideo,        // audio, text and colour inputs
};
Rank rankOf(const std::string& unversionedKind);
bool isCaptureDevice(const std::string& unversionedKind);
// OBS's text inputs (FreeType 2 and GDI+).
bool isText(const std::string& unversionedKind);

// The inputs that carry video, by rank and otherwise in OBS's order,
// without those named in `leaveOut` (the tool's own outputs).
std::vector<ObsInput> choices(const std::vector<ObsInput>& inputs, const std::vector<std::string>& leaveOut = {});

}  // namespace VideoInputs
