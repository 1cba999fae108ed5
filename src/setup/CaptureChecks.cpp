/*
 * Turns facts gathered beforehand into a list of findings, without asking OBS anything itself.
 * check() judges the canvas, then the source's listing, then the device's settings, then the
 * picture, and the findings come out in that order. The two device readers look into the settings
 * by input kind and give {0, 0} or false for a kind or a shape of value they do not know, so a
 * source that is no capture device gets no finding about settings.
 */
#include "setup/CaptureChecks.h"

#include <cstdio>

#include "logic/ScreenLayout.h"

namespace CaptureChecks {

Size deviceResolution(const std::string& kind, const nlohmann::json& s) {
    if (!s.is_object()) return {};
    if (kind == "dshow_input") {
        const auto type = s.find("res_type");
        const auto res = s.find("resolution");
        // The type is tested before get(), which throws on a value of another type.
        if (type == s.end() || !type->is_number_integer() || type->get<int>() != 1) return {};
        if (res == s.end() || !res->is_string()) return {};
        int w = 0, h = 0;
        char rest = 0;
        // The last %c catches anything after the height: "1280x720" converts two fields and
        // passes, "1280x720p" converts three and is refused.
        if (std::sscanf(res->get<std::string>().c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w <= 0 || h <= 0) return {};
        return {w, h};
    }
    if (kind == "v4l2_input") {
        const auto res = s.find("resolution");
        if (res == s.end() || !res->is_number_integer()) return {};
        const long long packed = res->get<long long>();
        // Refused before unpacking, because the masks would turn -1 into 65535 x 65535.
        if (packed <= 0) return {};
        // For example 83886800 is 1280 << 16 | 720 and gives 1280 and 720.
        const int w = int((packed >> 16) & 0xffff), h = int(packed & 0xffff);
        if (w <= 0 || h <= 0) return {};
        return {w, h};
    }
    return {};
}

bool deviceFullRange(const std::string& kind, const nlohmann::json& s) {
    if (!s.is_object()) return false;
    const auto range = s.find("color_range");
    if (range == s.end()) return false;
    if (kind == "dshow_input") return range->is_string() && range->get<std::string>() == "full";
    if (kind == "v4l2_input") return range->is_number_integer() && range->get<int>() == 2;
    return false;
}

std::vector<Finding> check(const Facts& f) {
    std::vector<Finding> out;
    if (f.canvasWidth > 0 && !ScreenLayout::isFrameSize(f.canvasWidth, f.canvasHeight))
        out.push_back({Kind::CanvasSize, {}, f.canvasWidth, f.canvasHeight});
    // A source that is not listed has no settings or picture to judge, so at most the canvas
    // finding stands beside this one.
    if (!f.sourceListed) {
        out.push_back({Kind::SourceMissing, f.source});
        return out;
    }
    const bool card = f.unversionedKind == "dshow_input";
    const Size set = deviceResolution(f.unversionedKind, f.settings);
    if (set.width > 0 && !ScreenLayout::isFrameSize(set.width, set.height))
        out.push_back({Kind::DeviceResolution, f.source, set.width, set.height, card});
    if (deviceFullRange(f.unversionedKind, f.settings)) out.push_back({Kind::DeviceFullRange, f.source, 0, 0, card});
    switch (f.picture) {
    case Picture::NoPicture:
        out.push_back({Kind::SourceNoPicture, f.source});
        break;
    case Picture::Blank:
        out.push_back({Kind::SourceBlank, f.source});
        break;
    case Picture::Shown:
        // A device set to a resolution is told above; its picture says the same.
        if ((f.pictureWidth < ScreenLayout::frameWidth || f.pictureHeight < ScreenLayout::frameHeight) &&
            f.pictureWidth > 0 && !(set.width > 0 && !ScreenLayout::isFrameSize(set.width, set.height)))
            out.push_back({Kind::SourceSmall, f.source, f.pictureWidth, f.pictureHeight});
        break;
    case Picture::NotAsked:
        break;
    }
    return out;
}

}  // namespace CaptureChecks
