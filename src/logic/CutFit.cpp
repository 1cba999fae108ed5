/*
 * Works out, from a rectangle drawn on the frame, which region it belongs to, which template it
 * shows and where that region should go. The functions keep no state and do not call one another
 * in sequence: the name from regionHolding() suits templateFor() and then the heldBy argument of
 * fitFor(). All of them rest on area() giving zero for an empty or inverted rectangle.
 */
#include "logic/CutFit.h"

#include <algorithm>

#include "logic/PickRegions.h"
#include "logic/RobustnessReport.h"
#include "logic/ScreenLayout.h"

namespace CutFit {

namespace {

// Disjoint rectangles come out of overlap() inverted, for example left 20 and right 10, and must
// count as zero here. The cast widens before the multiplication.
long long area(const Coordinate& c) {
    return c.bottom > c.top && c.right > c.left ? static_cast<long long>(c.bottom - c.top) * (c.right - c.left) : 0;
}

Coordinate overlap(const Coordinate& a, const Coordinate& b) {
    return Coordinate{std::max(a.top, b.top), std::min(a.bottom, b.bottom), std::max(a.left, b.left),
                      std::min(a.right, b.right)};
}

bool testedIn(const TemplateCatalogue::TemplateTest& test, const std::string& region) {
    return std::find(test.regions.begin(), test.regions.end(), region) != test.regions.end();
}

}  // namespace

int margin() { return RobustnessReport::largestShift; }

std::string regionHolding(const std::vector<std::pair<std::string, Coordinate>>& regions, const Coordinate& cut) {
    const long long cutArea = area(cut);
    if (cutArea == 0) return std::string();
    std::string holding, overlapping;
    long long holdingArea = 0, overlapArea = 0;
    for (const auto& [name, rect] : regions) {
        const long long a = area(rect);
        const long long shared = area(overlap(rect, cut));
        if (a == 0 || shared == 0) continue;
        // The empty() test lets the first container in, since holdingArea starts at 0; the strict
        // comparison then keeps the earlier of two equal areas.
        if (shared == cutArea && (holding.empty() || a < holdingArea)) {
            holding = name;
            holdingArea = a;
        }
        if (shared > overlapArea) {
            overlapping = name;
            overlapArea = shared;
        }
    }
    if (!holding.empty()) return holding;
    // Doubling avoids rounding the half down: a cut of 101 pixels needs 51 shared, as 2 * 50 is
    // still too little.
    return 2 * overlapArea >= cutArea ? overlapping : std::string();
}

const TemplateCatalogue::TemplateTest* templateFor(const std::string& region,
                                                   const TemplateCatalogue::TemplateTest* current) {
    // Several templates may share a region, so the current choice is kept before the catalogue
    // order decides.
    if (current && testedIn(*current, region)) return current;
    for (const auto& test : TemplateCatalogue::all())
        if (testedIn(test, region)) return &test;
    return nullptr;
}

std::optional<Fit> fitFor(const TemplateCatalogue::TemplateTest& test, const std::string& heldBy,
                          const Coordinate& cut, int frameWidth, int frameHeight) {
    if (area(cut) == 0 || test.regions.empty()) return std::nullopt;
    if (cut.top < 0 || cut.left < 0 || cut.bottom > frameHeight || cut.right > frameWidth) return std::nullopt;
    std::string region = testedIn(test, heldBy) ? heldBy : test.regions.front();
    // The cut moved to where the file's region lies.
    int up = 0;
    std::string through;
    if (isDerivedPickRegion(region)) {
        up = pickRegionSlot(region) * ScreenLayout::slotPitch;
        through = region;
        region = ScreenLayout::pickRegion(0);
    }
    const int m = margin();
    // If the pitch were 100 and the margin 10, a cut at rows 450 to 500 in slot 2 would move up
    // 200 and give rows 240 to 310. Near a frame edge the clamping leaves less room.
    const Coordinate placed{std::max(0, cut.top - up - m), std::min(frameHeight, cut.bottom - up + m),
                            std::max(0, cut.left - m), std::min(frameWidth, cut.right + m)};
    // Moving up can push a cut above the frame, leaving a bottom at or below zero; columns are not
    // moved.
    if (placed.bottom <= placed.top) return std::nullopt;
    return Fit{region, placed, through};
}

}  // namespace CutFit
