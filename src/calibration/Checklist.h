#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "calibration/PartyFrame.h"
#include "calibration/RobustnessReport.h"
#include "logic/TemplateCatalogue.h"
#include "other/Coordinate.h"

// What is left to calibrate, from what the studio already knows: the
// template files that are there, the regions as edited (saved or not), the
// bundled demo regions, the robustness report over the folder of
// screenshots, and what the selection screenshots show of the party and the
// pick numbers. A pure function of those facts; the studio gathers them
// (ChecklistSelection measures the selection screenshots) and words the items.
namespace Checklist {

enum class Kind {
    CaptureLimited,     // the folder's screenshots look limited range: the thresholded tests cannot match
    PictureSizeWrong,   // `pictures` of the folder (0: the picture shown) are `cols` x `rows`, not the frame's size
    CaptureUpscaled,    // the folder's screenshots look scaled up from a smaller capture
    NoScreenshots,      // the folder holds no usable screenshot
    ScreenshotMissing,  // no screenshot of the folder matches `test` (a screen, or a pick number), nor comes near it
    RegionUnset,        // `region`, which the tool reads from the region file, is not in it
    RegionAtDemoValue,  // `region` still covers the bundled demo's rectangle
    TemplateMissing,    // the template file of `test` is missing
    // The template file of the optional `test` (win or loss) is missing
    // while its region is set: the user has begun on it. Without the region
    // nothing is said, since the tool works without both.
    OptionalTemplateMissing,
    // A screenshot of `test`'s screen seems to be there, its template does
    // not match it yet: its best score `score`, on `picture`, lies between
    // nearMatch and the accuracy.
    ScreenshotNotMatching,
    DemoRegionsUnknown,  // the bundled template was not found: no region can be told at its demo value
    PartyNotFound,       // the six cards of `region`'s party show nowhere on `picture`
    PartyRegionOff,      // `region` lies off its party's cards on `picture`: they are at `fitted`
    // The party crop `region` cuts `sides` pixels off the cards on
    // `picture` (PartyCropCuts), or holds `sides` pixels of background, more
    // than a gap (PartyCropWide); `fitted` frames the cards exactly.
    PartyCropCuts,
    PartyCropWide,
    // The party image's tiles (`region`) leave `sides` pixels of the cards
    // out; at `fitted` each tile holds its card.
    PartyTilesCut,
    // The party image `region` is `cols` x `rows` in the frame, less than
    // the six tiles need: the strip's tiles get black columns or rows.
    PartyImageSmall,
    // Pick number `pick` shows beside slot `slot` on `picture` and is read
    // in no slot (PickNumberUnread) or in slot `otherSlot` (PickNumberWrongSlot).
    PickNumberUnread,
    PickNumberWrongSlot,
    ProbesOffSlots,   // the near-white probe windows lie `pixels` rows off their slots' cards
    ProbesAlwaysLit,  // the probes light up on every selection screenshot: no pick would be read
    UnsavedChanges,   // the regions were changed and not saved: the tool reads the file
};

struct Item {
    Kind kind;
    const TemplateCatalogue::TemplateTest* test = nullptr;  // ScreenshotMissing, ScreenshotNotMatching, (Optional)TemplateMissing
    std::string region;                                     // the region kinds and the party kinds
    std::string picture;                                    // the screenshot it was seen on
    std::array<int, PartyFrame::sideCount> sides{};         // party kinds: pixels per side, 0 where it fits
    int pick = 0;        // pick number 1..4
    int slot = -1;       // slot 0..5 beside which the number shows
    int otherSlot = -1;  // slot 0..5 where it is read
    int pixels = 0;      // ProbesOffSlots
    double score = 0;    // ScreenshotNotMatching
    int pictures = 0, cols = 0, rows = 0;  // PictureSizeWrong; cols, rows: PartyImageSmall
    std::optional<Coordinate> fitted;       // party kinds: where the region fits the cards

    bool operator==(const Item& o) const {
        return kind == o.kind && test == o.test && region == o.region && picture == o.picture && sides == o.sides &&
               pick == o.pick && slot == o.slot && otherSlot == o.otherSlot && pixels == o.pixels && score == o.score &&
               pictures == o.pictures && cols == o.cols && rows == o.rows && fitted == o.fitted;
    }
};

// A screen template's best score on the folder's other pictures stays well
// below this (on the demo's screens at most 0.41); a best miss at or above
// it is a picture of its screen that the template or region does not fit
// yet (moved, cropped, scaled, cut from another capture). Pick numbers are
// not judged so: another number beside a slot scores up to 0.65.
inline constexpr double nearMatch = 0.5;

// What the selection screenshots show of the party and the pick numbers.
struct PartyFit {
    std::string region;                       // opoPokemon, myPokemon or mySensyutu
    std::optional<PartyFrame::Cards> cards;   // the region's party; none: its cards do not show
    // PartyFrame::fitCrop, or fitTiles for mySensyutu; not judged (Unknown)
    // while the region lies off the cards.
    std::array<PartyFrame::SideFit, PartyFrame::sideCount> sides{};
    bool offCards = false;             // the region holds less than half of the cards
    bool tilesShort = false;           // mySensyutu: smaller than the six tiles need
    std::optional<Coordinate> fitted;  // PartyRegions::cropOf, or tilesOf for mySensyutu

    // Whether the region gives what the tool needs of it: every side fits,
    // and for the party image the six tiles whole.
    bool fits() const;
};
struct PickShown {
    int pick = 0;       // 1..4
    int slot = -1;      // where it shows
    int readSlot = -1;  // where the tool reads it, -1 nowhere
    std::string picture;
};
struct Selection {
    std::string picture;          // the selection screenshot the party was measured on
    std::vector<PartyFit> party;  // the party regions that are in the table
    // Each pick number that shows beside one slot and is read in another or
    // in none, on the first picture where it does.
    std::vector<PickShown> picks;
    int probesOff = 0;             // PickSlotCheck::probesOffCards, by the party image's cards
    bool probesAlwaysLit = false;  // on every selection screenshot
};

// What the report over the folder of screenshots found.
struct Screenshots {
    int pictures = 0;  // usable pictures
    // Per template of the catalogue, in its order: the pictures (for a
    // pick-number template, the slots) it matches, whether it finds no
    // match because of the capture's colour range, and its best score on a
    // picture it does not match, with that picture.
    std::vector<int> matches;
    std::vector<bool> silencedByRange;
    std::vector<std::optional<double>> highestMiss;
    std::vector<std::string> highestMissAt;
    bool limitedRange = false;  // pictures of the folder look limited range
    bool upscaled = false;      // the pictures look scaled up from a smaller capture
    // Pictures left out for not being of the frame's size, and the size of
    // the first of them.
    int wrongSize = 0;
    int wrongCols = 0, wrongRows = 0;
    // None when the folder holds no selection screenshot.
    std::optional<Selection> selection;
};

// Whether two regions cover the same rectangle of the frame by the crop
// rule, whatever their notation: a region at its demo value.
bool sameRectangle(const Coordinate& a, const Coordinate& b);

// What a robustness report over the folder found (without the selection).
Screenshots screenshotsOf(const RobustnessReport::Report& report);

struct Facts {
    // Per template of the catalogue, in its order: whether its file is there.
    std::vector<bool> templatePresent;
    // The regions of the region file, as written (as edited, saved or not).
    std::map<std::string, Coordinate> regions;
    // Whether the edited regions differ from the file.
    bool unsaved = false;
    // The bundled demo's regions; empty when they are not known, and then
    // `demoFound` says whether the bundled template was found at all.
    std::map<std::string, Coordinate> demoRegions;
    bool demoFound = true;
    // None while the folder has not been looked at.
    std::optional<Screenshots> screenshots;
    // The size of the picture shown when it is not the frame's (a file
    // opened on its own); 0 x 0 otherwise.
    int shownCols = 0, shownRows = 0;
};

// The items in the order of the work: the capture (one PictureSizeWrong for
// the folder's pictures, or else for the picture shown), the screenshots, the
// regions (in the order of TemplateCatalogue::fileRegions), the party and
// pick slots on the selection screenshots, the templates (catalogue order),
// the unsaved changes. A region counts as at its demo value when it covers
// the same rectangle of the frame by the crop rule, whatever its notation. A
// template whose file is missing, or that the colour range silences, is not
// also listed for a missing screenshot: nothing can be told about its
// screenshots. A pick number that shows but is read nowhere is not also
// listed as missing.
std::vector<Item> build(const Facts& facts);

}  // namespace Checklist
