#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "logic/RobustnessReport.h"
#include "logic/TemplateCatalogue.h"
#include "other/Coordinate.h"

// What is left to calibrate, from what the studio already knows: the
// template files that are there, the regions as edited, the bundled demo
// regions, and the robustness report over the folder of screenshots. A pure
// function of those facts; the studio gathers them and words the items.
namespace Checklist {

enum class Kind {
    CaptureLimited,     // the folder's screenshots look limited range: the thresholded tests cannot match
    PictureSizeWrong,   // `pictures` of the folder (0: the picture shown) are `cols` x `rows`, not the frame's size
    CaptureUpscaled,    // the folder's screenshots look scaled up from a smaller capture
    NoScreenshots,      // the folder holds no usable screenshot
    ScreenshotMissing,  // no screenshot of the folder matches `test` (a screen, or a pick number)
    RegionUnset,        // `region`, which the tool reads from the region file, is not in it
    RegionAtDemoValue,  // `region` still covers the bundled demo's rectangle
    TemplateMissing,    // the template file of `test` is missing
};

struct Item {
    Kind kind;
    const TemplateCatalogue::TemplateTest* test = nullptr;  // ScreenshotMissing, TemplateMissing
    std::string region;                                     // RegionUnset, RegionAtDemoValue
    int pictures = 0, cols = 0, rows = 0;                   // PictureSizeWrong

    bool operator==(const Item& o) const {
        return kind == o.kind && test == o.test && region == o.region && pictures == o.pictures && cols == o.cols &&
               rows == o.rows;
    }
};

// What the report over the folder of screenshots found.
struct Screenshots {
    int pictures = 0;  // usable pictures
    // Per template of the catalogue, in its order: the pictures (for a
    // pick-number template, the slots) it matches, and whether it finds no
    // match because of the capture's colour range.
    std::vector<int> matches;
    std::vector<bool> silencedByRange;
    bool limitedRange = false;  // pictures of the folder look limited range
    bool upscaled = false;      // the pictures look scaled up from a smaller capture
    // Pictures left out for not being of the frame's size, and the size of
    // the first of them.
    int wrongSize = 0;
    int wrongCols = 0, wrongRows = 0;
};

// What a robustness report over the folder found.
Screenshots screenshotsOf(const RobustnessReport::Report& report);

struct Facts {
    // Per template of the catalogue, in its order: whether its file is there.
    std::vector<bool> templatePresent;
    // The regions of the region file, as written (as edited, saved or not).
    std::map<std::string, Coordinate> regions;
    // The bundled demo's regions; empty when they are not known.
    std::map<std::string, Coordinate> demoRegions;
    // None while the folder has not been looked at.
    std::optional<Screenshots> screenshots;
    // The size of the picture shown when it is not the frame's (a file
    // opened on its own); 0 x 0 otherwise.
    int shownCols = 0, shownRows = 0;
};

// The items in the order of the work: the capture (one PictureSizeWrong for
// the folder's pictures, or else for the picture shown), the screenshots, the
// regions (in the order of TemplateCatalogue::fileRegions), the templates
// (catalogue order). A region counts as at its demo value when it covers the
// same rectangle of the frame by the crop rule, whatever its notation. A
// template whose file is missing, or that the colour range silences, is not
// also listed for a missing screenshot: nothing can be told about its
// screenshots.
std::vector<Item> build(const Facts& facts);

}  // namespace Checklist
