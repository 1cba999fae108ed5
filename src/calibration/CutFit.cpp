/*
 * Finds which regions hold a dragged rectangle, which template it can be for, and where that
 * template's region should go. The names from regionsHolding feed untold and templateFor, and the
 * regions untold reports are the `silent` ones that templateFor refuses. fitFor then places the
 * region for the chosen template, with the slot from slotOf for a pick number. No state is kept
 * here; the template pointers handed around point into the catalogue itself.
 */
#include "calibration/CutFit.h"

#include <algorithm>

#include "calibration/Checklist.h"
#include "calibration/RobustnessReport.h"
#include "logic/ScreenLayout.h"

namespace CutFit {

namespace {

// An inverted rectangle counts as empty. Without the test two negative extents would multiply to a
// positive area: rows 10 to 5 and columns 10 to 5 would give 25.
long long area(const Coordinate& c) {
    return c.bottom > c.top && c.right > c.left ? static_cast<long long>(c.bottom - c.top) * (c.right - c.left) : 0;
}

// The result is not clamped: rows 0..10 and 20..30 give top 20 and bottom 10, which area() counts
// as 0.
Coordinate overlap(const Coordinate& a, const Coordinate& b) {
    return Coordinate{std::max(a.top, b.top), std::min(a.bottom, b.bottom), std::max(a.left, b.left),
                      std::min(a.right, b.right)};
}

bool testedIn(const TemplateCatalogue::TemplateTest& test, const std::string& region) {
    return std::find(test.regions.begin(), test.regions.end(), region) != test.regions.end();
}

}  // namespace

int margin() { return RobustnessReport::largestShift; }

std::vector<std::string> regionsHolding(const std::vector<std::pair<std::string, Coordinate>>& regions,
                                        const Coordinate& cut) {
    const long long cutArea = area(cut);
    std::vector<std::string> whole, half;
    // An empty cut must leave here, since its shared area of 0 would equal `cutArea` and every
    // region that is not empty would seem to hold it whole.
    if (cutArea == 0) return whole;
    for (const auto& [name, rect] : regions) {
        if (area(rect) == 0) continue;
        const long long shared = area(overlap(rect, cut));
        // For a cut of 100 pixels, 100 shared is whole, 50 to 99 is half, and 49 is not held.
        if (shared == cutArea)
            whole.push_back(name);
        else if (2 * shared >= cutArea)
            half.push_back(name);
    }
    // A single region that holds the cut whole rules out all that hold it by half.
    return whole.empty() ? half : whole;
}

std::vector<const TemplateCatalogue::TemplateTest*> templatesIn(const std::string& region) {
    std::vector<const TemplateCatalogue::TemplateTest*> out;
    // Bound by reference, because the addresses kept must be those of the catalogue's own entries;
    // untold computes indices from them.
    for (const auto& test : TemplateCatalogue::all())
        if (testedIn(test, region)) out.push_back(&test);
    return out;
}

std::vector<std::string> withTemplates(const std::vector<std::string>& holders) {
    std::vector<std::string> out;
    for (const auto& region : holders)
        if (!templatesIn(region).empty()) out.push_back(region);
    return out;
}

std::vector<Untold> untold(const std::vector<std::string>& holders, const std::map<std::string, Coordinate>& regions,
                           const std::map<std::string, Coordinate>& demo, const std::vector<bool>& templatePresent) {
    std::vector<Untold> out;
    const auto& all = TemplateCatalogue::all();
    for (const std::string& region : withTemplates(holders)) {
        const auto here = regions.find(region);
        const auto there = demo.find(region);
        // A region absent from either map cannot be told to be at the demo's value and goes on to
        // the template test. One that is at it gets this single entry, whether or not its
        // templates are there.
        if (here != regions.end() && there != demo.end() && Checklist::sameRectangle(here->second, there->second)) {
            out.push_back({region, Untold::Why::AtDemoValue});
            continue;
        }
        bool present = false;
        for (const auto* test : templatesIn(region)) {
            // The distance from the catalogue's first entry is the template's index in
            // `templatePresent`. An index past the end of that list counts as a missing file.
            const size_t index = static_cast<size_t>(test - all.data());
            present = present || (index < templatePresent.size() && templatePresent[index]);
        }
        // One template file present is enough for the region to speak.
        if (!present) out.push_back({region, Untold::Why::TemplateMissing});
    }
    return out;
}

const TemplateCatalogue::TemplateTest* templateFor(const std::vector<std::string>& holders,
                                                   const std::vector<Untold>& silent) {
    const std::vector<std::string> candidates = withTemplates(holders);
    if (candidates.size() != 1) return nullptr;
    for (const Untold& u : silent)
        if (u.region == candidates.front()) return nullptr;
    const auto tests = templatesIn(candidates.front());
    return tests.size() == 1 ? tests.front() : nullptr;
}

// Only rows decide; the columns of the cut are not compared. With a pitch of 100, say, and a party
// top of 200, a middle row of 350 has offset 150 and lies in slot 1.
int slotOf(const Coordinate& cut, const Coordinate& party) {
    if (area(party) == 0 || area(cut) == 0) return -1;
    // The middle row, rounded down: a cut of rows 10..19 has its middle at 14.
    const long long middle = (static_cast<long long>(cut.top) + cut.bottom - 1) / 2;
    const long long offset = middle - party.top;
    // Must come before the division, which rounds towards zero and would put a row just above the
    // party into slot 0.
    if (offset < 0) return -1;
    const long long slot = offset / ScreenLayout::slotPitch;
    return slot < ScreenLayout::slotCount ? static_cast<int>(slot) : -1;
}

std::optional<Fit> fitFor(const TemplateCatalogue::TemplateTest& test, int slot, const Coordinate& cut,
                          int frameWidth, int frameHeight) {
    if (area(cut) == 0 || test.regions.empty()) return std::nullopt;
    if (cut.top < 0 || cut.left < 0 || cut.bottom > frameHeight || cut.right > frameWidth) return std::nullopt;
    std::string region = test.regions.front();
    // The cut moved to where the file's region lies.
    int up = 0;
    if (test.isPickNumber()) {
        if (slot < 0 || slot >= ScreenLayout::slotCount) return std::nullopt;
        up = slot * ScreenLayout::slotPitch;
        region = ScreenLayout::pickRegion(0);
    } else {
        // A slot passed along with a screen template is ignored and not reported in the fit.
        slot = -1;
    }
    const int m = margin();
    // At the frame's edge the margin is cut short: with a margin of 8 and no slot shift, a cut top
    // of 5 gives 0, not -3.
    const Coordinate placed{std::max(0, cut.top - up - m), std::min(frameHeight, cut.bottom - up + m),
                            std::max(0, cut.left - m), std::min(frameWidth, cut.right + m)};
    // Moving the cut up by its slot can push it out above the frame: the top is held at 0 while
    // the bottom reaches 0 or less. Columns are not moved, so they need no such test.
    if (placed.bottom <= placed.top) return std::nullopt;
    return Fit{region, placed, slot};
}

}  // namespace CutFit
