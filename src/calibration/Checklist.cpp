/*
 * Turns gathered facts about a calibration into an ordered list of open work, without reading
 * files or keeping state between calls. screenshotsOf flattens a robustness report into lists that
 * share the template catalogue's index, and leaves the selection for its caller to fill in. build
 * then passes one vector through the helpers, which append to it, so the order of its calls is the
 * order of the items. Several early returns and skips are there because another item already
 * covers the same cause.
 */
#include "calibration/Checklist.h"

#include <algorithm>

#include "logic/ScreenLayout.h"
#include "logic/Crop.h"

namespace Checklist {

bool sameRectangle(const Coordinate& a, const Coordinate& b) {
    const int rows = ScreenLayout::frameHeight, cols = ScreenLayout::frameWidth;
    return Crop::rect(a, rows, cols) == Crop::rect(b, rows, cols);
}

namespace {

// A list shorter than the catalogue, such as the empty ones of a default Facts, reads as
// `otherwise`: a template without an entry counts as absent. Both arguments must yield the same T,
// hence the spelled-out optional and string defaults at the calls.
template <typename T>
T at(const std::vector<T>& v, size_t i, T otherwise) {
    return i < v.size() ? v[i] : otherwise;
}

// One item for pictures of the wrong size: the folder's, or else the one shown.
void addWrongSize(const Facts& facts, std::vector<Item>& items) {
    Item item{Kind::PictureSizeWrong, nullptr, {}};
    // The folder's pictures take precedence over the one shown. Only the first wrong size is
    // recorded, so three wrong pictures of different sizes make one item with a count of 3 and the
    // size of the first.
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

// Pick numbers that show beside a slot and are read nowhere.
bool shownUnread(const Screenshots& s, int pick) {
    if (!s.selection) return false;
    const auto& p = s.selection->picks;
    return std::any_of(p.begin(), p.end(), [pick](const PickShown& x) { return x.pick == pick && x.readSlot < 0; });
}

void addScreenshots(const Facts& facts, std::vector<Item>& items) {
    // Before the folder has been looked at, nothing can be said about its screenshots, only about
    // the size of the picture shown.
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
        if (at(s.matches, u, 0) != 0) continue;
        const TemplateCatalogue::TemplateTest& t = tests[u];
        if (t.isPickNumber() && shownUnread(s, t.pickNumber)) continue;  // said with the pick slots
        const std::optional<double> miss = at(s.highestMiss, u, std::optional<double>());
        // With nearMatch at 0.5, a best miss of 0.5 or more asks for a better template or region,
        // and 0.41 asks for a screenshot. A pick number goes to ScreenshotMissing even at 0.65,
        // since another number can score that much.
        if (!t.isPickNumber() && miss && *miss >= nearMatch) {
            Item i{Kind::ScreenshotNotMatching, &t};
            i.picture = at(s.highestMissAt, u, std::string());
            i.score = *miss;
            items.push_back(i);
        } else {
            items.push_back({Kind::ScreenshotMissing, &t});
        }
    }
}

void addSelection(const Facts& facts, std::vector<Item>& items) {
    if (!facts.screenshots || !facts.screenshots->selection) return;
    const Selection& sel = *facts.screenshots->selection;
    for (const PartyFit& p : sel.party) {
        Item base{Kind::PartyNotFound};
        base.region = p.region;
        base.picture = sel.picture;
        // Without cards there is nothing to measure against, and with the region off them the
        // sides are not judged, so either case gives a single item and skips the sides.
        if (!p.cards) {
            items.push_back(base);
            continue;
        }
        base.fitted = p.fitted;
        if (p.offCards) {
            base.kind = Kind::PartyRegionOff;
            items.push_back(base);
            continue;
        }
        const bool tiles = p.region == ScreenLayout::partyRegion;
        // One crop can cut the cards on one side and be too wide on another, so each fit gets its
        // own item. A side cut by 5 pixels and another 12 too wide give two items, each holding
        // only its own side's number and 0 for the rest.
        for (PartyFrame::Fit fit : {PartyFrame::Fit::Cuts, PartyFrame::Fit::Wide}) {
            Item i = base;
            i.kind = tiles ? Kind::PartyTilesCut : fit == PartyFrame::Fit::Cuts ? Kind::PartyCropCuts : Kind::PartyCropWide;
            bool any = false;
            for (int side = 0; side < PartyFrame::sideCount; ++side)
                if (p.sides[side].fit == fit) {
                    i.sides[side] = p.sides[side].pixels;
                    any = true;
                }
            if (any) items.push_back(i);
        }
    }
    for (const PickShown& p : sel.picks) {
        // sel.picks lists only numbers that are read wrongly or not at all, so each entry becomes
        // an item. For an unread one, otherSlot stays -1.
        Item i{p.readSlot < 0 ? Kind::PickNumberUnread : Kind::PickNumberWrongSlot};
        i.picture = p.picture;
        i.pick = p.pick;
        i.slot = p.slot;
        i.otherSlot = p.readSlot;
        items.push_back(i);
    }
    if (sel.probesOff > 0) {
        Item i{Kind::ProbesOffSlots};
        i.picture = sel.picture;
        i.pixels = sel.probesOff;
        items.push_back(i);
    }
    if (sel.probesAlwaysLit) items.push_back({Kind::ProbesAlwaysLit});
}

// The party image, too small for the six tiles whatever the picture shows.
void addPartyImageSize(const Facts& facts, std::vector<Item>& items) {
    using namespace ScreenLayout;
    const auto it = facts.regions.find(partyRegion);
    if (it == facts.regions.end()) return;
    const cv::Rect r = Crop::rect(it->second, frameHeight, frameWidth);
    // Falling short in one dimension is enough. This needs only the region table, so it is
    // reported without a selection screenshot too, and addSelection leaves tilesShort to it.
    if (r.width >= partyWidth && r.height >= partyHeight) return;
    Item i{Kind::PartyImageSmall, nullptr, partyRegion};
    i.cols = r.width;
    i.rows = r.height;
    items.push_back(i);
}

}  // namespace

// A side that was not judged is not Fits either, so a default PartyFit, or one whose sides are
// still Unknown, answers false.
bool PartyFit::fits() const {
    if (!cards || offCards || tilesShort) return false;
    return std::all_of(sides.begin(), sides.end(),
                       [](const PartyFrame::SideFit& s) { return s.fit == PartyFrame::Fit::Fits; });
}

Screenshots screenshotsOf(const RobustnessReport::Report& report) {
    Screenshots s;
    s.pictures = static_cast<int>(report.pictures.size());
    // The four lists grow together, one entry per row. build looks them up by catalogue index, so
    // the report's rows must be in catalogue order; a row left out or moved would pin results on
    // the wrong template.
    for (const auto& row : report.rows) {
        s.matches.push_back(row.matches);
        s.silencedByRange.push_back(row.verdict == RobustnessReport::Verdict::LimitedRange);
        s.highestMiss.push_back(row.highestMiss);
        s.highestMissAt.push_back(row.highestMissAt.picture);
    }
    // One limited picture is enough here, even when the folder as a whole counts as Full. The
    // upscaled flag below follows the report's overall verdict alone.
    s.limitedRange = report.range == CaptureHealth::Range::Limited || !report.limitedPictures.empty();
    s.upscaled = report.sharpness == CaptureHealth::Sharpness::Upscaled;
    for (const auto& skipped : report.skipped) {
        if (skipped.why != RobustnessReport::Skipped::Why::WrongSize) continue;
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
    // When the demo was found but its regions are empty, this stays silent, and no region can be
    // reported at its demo value, since the lookups below find nothing to compare with.
    if (!facts.demoFound && facts.demoRegions.empty()) items.push_back({Kind::DemoRegionsUnknown});
    for (const auto& name : TemplateCatalogue::fileRegions()) {
        const auto here = facts.regions.find(name);
        if (here == facts.regions.end()) {
            items.push_back({Kind::RegionUnset, nullptr, name});
            continue;
        }
        const auto demo = facts.demoRegions.find(name);
        if (demo != facts.demoRegions.end() && sameRectangle(here->second, demo->second))
            items.push_back({Kind::RegionAtDemoValue, nullptr, name});
    }
    // The region of an optional template in use, left at the demo's value.
    const auto& all = TemplateCatalogue::all();
    for (size_t u = 0; u < all.size(); ++u) {
        // An optional template that is absent is skipped, so a demo region left under an unused
        // test raises no RegionAtDemoValue here. If the template is present but its region is
        // unset, the last loop reports that.
        if (!all[u].optional || !at(facts.templatePresent, u, false)) continue;
        const std::string& name = all[u].regions.front();
        const auto here = facts.regions.find(name);
        const auto demo = facts.demoRegions.find(name);
        if (here != facts.regions.end() && demo != facts.demoRegions.end() && sameRectangle(here->second, demo->second))
            items.push_back({Kind::RegionAtDemoValue, nullptr, name});
    }
    addPartyImageSize(facts, items);
    addSelection(facts, items);
    const auto& tests = TemplateCatalogue::all();
    for (size_t u = 0; u < tests.size(); ++u) {
        const TemplateCatalogue::TemplateTest& t = tests[u];
        const bool present = at(facts.templatePresent, u, false);
        if (!t.optional) {
            if (!present) items.push_back({Kind::TemplateMissing, &t});
            continue;
        }
        // An optional template and its region go together: either one alone
        // is unfinished work, neither is a choice.
        const bool regionSet = facts.regions.count(t.regions.front()) != 0;
        if (!present && regionSet) items.push_back({Kind::OptionalTemplateMissing, &t});
        if (present && !regionSet) items.push_back({Kind::RegionUnset, nullptr, t.regions.front()});
    }
    if (facts.unsaved) items.push_back({Kind::UnsavedChanges});
    return items;
}

}  // namespace Checklist
