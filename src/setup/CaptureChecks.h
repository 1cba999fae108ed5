#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Checks before the first match that name the OBS setting to change: the
// canvas, the recognition source, and the capture device's own settings
// where they would make the tool's pictures soft or washed out. Pure: the
// caller gathers the facts from OBS.
namespace CaptureChecks {

// What a screenshot of the source showed.
enum class Picture {
    Shown,      // a picture with something in it
    Blank,      // one flat colour (black, or a "no signal" screen)
    NoPicture,  // OBS could not render the source (no device, size 0)
    NotAsked,   // the source is not there to be asked
};

struct Facts {
    int canvasWidth = 0;
    int canvasHeight = 0;
    std::string source;      // the recognition source's name, as typed
    bool sourceListed = false;
    std::string unversionedKind;             // of the source
    nlohmann::json settings = nlohmann::json::object();  // GetInputSettings of the source
    Picture picture = Picture::NotAsked;
    int pictureWidth = 0;   // the source's own size, from its screenshot
    int pictureHeight = 0;
};

enum class Kind {
    CanvasSize,        // width, height: OBS's base canvas is not 1920 x 1080
    SourceMissing,     // no input of that name
    SourceNoPicture,   // OBS renders nothing of it
    SourceBlank,       // it shows one flat colour
    SourceSmall,       // width, height: its own size is below 1920 x 1080, so OBS scales it up: soft
    DeviceResolution,  // width, height: the device is set to a resolution other than 1920 x 1080
    DeviceFullRange,   // the device is set to the full colour range: limited video looks washed out
};

struct Finding {
    Kind kind;
    std::string source;
    int width = 0;
    int height = 0;
    bool captureCard = false;  // DeviceResolution/DeviceFullRange: DirectShow (Windows) rather than V4L2
};

std::vector<Finding> check(const Facts& facts);

// A capture device's resolution setting when it sets one: DirectShow's
// "res_type" 1 (custom) with "resolution" "WxH"; V4L2's packed "resolution"
// (width << 16 | height; -1 leaves the device's own). {0, 0} otherwise.
struct Size {
    int width = 0;
    int height = 0;
};
Size deviceResolution(const std::string& unversionedKind, const nlohmann::json& settings);
// Whether the device's settings choose the full colour range (DirectShow
// "color_range" "full", V4L2 "color_range" 2).
bool deviceFullRange(const std::string& unversionedKind, const nlohmann::json& settings);

}  // namespace CaptureChecks
