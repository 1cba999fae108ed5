#pragma once

#include <string>

#include <nlohmann/json.hpp>

// The request data the tool sends, for tests that talk to an OBS server
// themselves.

// GetSourceScreenshot of `source` as the tool asks for it: a full-size JPEG.
inline nlohmann::ordered_json screenshotRequest(const std::string& source) {
    return {{"sourceName", source},
            {"imageFormat", "jpg"},
            {"imageWidth", 1920},
            {"imageHeight", 1080},
            {"imageCompressionQuality", 100}};
}

// SetInputSettings that puts `text` into the text input `input`.
inline nlohmann::ordered_json setTextRequest(const std::string& input, const std::string& text) {
    return {{"inputName", input}, {"inputSettings", {{"text", text}}}};
}
