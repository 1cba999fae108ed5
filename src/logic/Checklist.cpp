/*
 * Turns a robustness report and the studio's other facts into an ordered list of calibration
 * items. screenshotsOf condenses the report into per-template lists and a few flags; build reads
 * these through Facts and goes through capture, screenshots, regions and templates in turn,
 * appending as it goes. The per-template lists are matched to the catalogue by position alone, so
 * their order has to be the catalogue's.
 */
#include "logic/Checklist.h"

#include "logic/ScreenLayout.h"
#include "other/Crop.h"

namespace Checklist {

namespace {

// Compares the resolved rectangles, not the written bounds: a right bound of -1 and one of
// frameWidth - 1 are the same edge, so either notation counts as the demo value.
bool sameRectangle(const Coordinate& a, const Coordinate& b) {
    const int rows = ScreenLayout::frameHeight, cols = ScreenLayout::frameWidth;
    return Crop::rect(a, rows, cols) == Crop::rect(b, rows, cols);
}

// A list shorter than the catalogue reads as `otherwise` past its end, so a template without an
// entry in templatePresent counts as missing.
template <typename T>
T at(const std::vector<T>& v, size_t i, T otherwise) {
    return i < v.size() ? v[i] : otherwise;
}

// One item for pictures of the wrong size: the folder's, or else the one shown.
void addWrongSize(const Facts& facts, std::vector<Item>& items) {
    Item item{Kind::PictureSizeWrong, nullptr, {}};
    if (facts.screenshots && facts.screenshots->wrongSize > 0) {
        item.pictures = facts.screenshots->wrongSize;
        item.cols = facts.screenshots->wrongCols;
        item.rows = facts.screenshots->wrongRows;
    } else if (facts.shownCols > 0 && facts.shownRows > 0) {
        item.cols = facts.shownCols;
        item.rows = facts.shownRows;
    } else {
        return;
    }
    items.push_back(item);
}

void addScreenshots(const Facts& facts, std::vector<Item>& items) {
    if (!facts.screenshots) {
        addWrongSize(facts, items);
        return;
    }
    const Screenshots& s = *facts.screenshots;
    if (s.pictures == 0) {
        addWrongSize(facts, items);
        // A folder of pictures that are all of the wrong size has its one
        // item already: "no screenshots" would send the user looking for them.
        if (s.wrongSize == 0) items.push_back({Kind::NoScreenshots, nullptr, {}});
        return;
    }
    if (s.limitedRange) items.push_back({Kind::CaptureLimited, nullptr, {}});
    addWrongSize(facts, items);
    if (s.upscaled) items.push_back({Kind::CaptureUpscaled, nullptr, {}});
    const auto& tests = TemplateCatalogue::all();
    for (size_t u = 0; u < tests.size(); ++u) {
        if (!at(facts.templatePresent, u, false) || at(s.silencedByRange, u, false)) continue;
        if (at(s.matches, u, 0) == 0) items.push_back({Kind::ScreenshotMissing, &tests[u], {}});
    }
}

}  // namespace

Screenshots screenshotsOf(const RobustnessReport::Report& report) {
    Screenshots s;
    s.pictures = static_cast<int>(report.pictures.size());
    for (const auto& row : report.rows) {
        s.matches.push_back(row.matches);
        s.silencedByRange.push_back(row.verdict == RobustnessReport::Verdict::LimitedRange);
    }
    // One limited picture is enough to set this, even when the folder's range comes out as Full.
    s.limitedRange = report.range == CaptureHealth::Range::Limited || !report.limitedPictures.empty();
    s.upscaled = report.sharpness == CaptureHealth::Sharpness::Upscaled;
    for (const auto& skipped : report.skipped) {
        if (skipped.why != RobustnessReport::Skipped::Why::WrongSize) continue;
        // The test sees the count before the increment, so the size is stored for the first wrong
        // picture and later ones only add to the count.
        if (s.wrongSize++ == 0) {
            s.wrongCols = skipped.cols;
            s.wrongRows = skipped.rows;
        }
    }
    return s;
}

std::vector<Item> build(const Facts& facts) {
    std::vector<Item> items;
    addScreenshots(facts, items);
    for (const auto& name : TemplateCatalogue::fileRegions()) {
        const auto here = facts.regions.find(name);
        if (here == facts.regions.end()) {
            items.push_back({Kind::RegionUnset, nullptr, name});
            continue;
        }
        const auto demo = facts.demoRegions.find(name);
        // While the demo regions are not known the lookup finds nothing, and no region is reported
        // as at its demo value.
        if (demo != facts.demoRegions.end() && sameRectangle(here->second, demo->second))
            items.push_back({Kind::RegionAtDemoValue, nullptr, name});
    }
    const auto& tests = TemplateCatalogue::all();
    for (size_t u = 0; u < tests.size(); ++u)
        if (!at(facts.templatePresent, u, false)) items.push_back({Kind::TemplateMissing, &tests[u], {}});
    return items;
}

}  // namespace Checklist
