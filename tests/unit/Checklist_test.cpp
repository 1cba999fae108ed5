// What is left to calibrate, from the facts the studio gathers.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/Checklist.h"
#include "logic/TemplateCatalogue.h"
#include "texts/StudioTexts.h"

namespace {

using Checklist::Item;
using Checklist::Kind;

// The pointer leads into the catalogue's own list, so it serves both as an Item's test and, less
// the address of the first entry, as the template's position. A name used here must be in the
// catalogue, or that subtraction has no meaning.
const TemplateCatalogue::TemplateTest* test(const char* file) { return TemplateCatalogue::find(file); }

// Fields not named here keep the defaults of Item. An expected item therefore also says that build
// leaves the rest alone; the helpers below set the further fields a kind carries.
Item item(Kind kind, const TemplateCatalogue::TemplateTest* t = nullptr, const char* region = "") {
    return Item{kind, t, region};
}

// Takes the item by value and returns the changed copy, so it can wrap a call of item() inside a
// list of expected items.
Item seen(Item i, const char* picture) {
    i.picture = picture;
    return i;
}

// A party region measured on a selection screenshot: the sides off by the
// pixels given (negative: cuts, positive: wide), the others fit.
Checklist::PartyFit party(const char* region, std::array<int, 4> off, bool found = true) {
    // The four offsets stand in the order top, bottom, left, right. The sign becomes the kind of
    // fit and the amount is kept positive: {-4, 0, 30, 30} gives a top that cuts by 4, a bottom
    // that fits, and a left and right that are 30 too wide.
    Checklist::PartyFit p;
    p.region = region;
    // Without cards the party counts as not found near the region, which is what PartyNotFound is
    // expected for. The sides are filled in either way.
    if (found) p.cards = PartyFrame::Cards{150, 105, 560, 1130, 0.9};
    for (int s = 0; s < 4; ++s)
        p.sides[s] = off[s] < 0   ? PartyFrame::SideFit{PartyFrame::Fit::Cuts, -off[s]}
                     : off[s] > 0 ? PartyFrame::SideFit{PartyFrame::Fit::Wide, off[s]}
                                  : PartyFrame::SideFit{PartyFrame::Fit::Fits, 0};
    return p;
}

// The sides here are the positive pixels of an expected item, not the signed offsets party()
// takes. The picture is the one selectionFits() names, as build is expected to hand the
// selection's picture on to its party items.
Item partyItem(Kind kind, const char* region, std::array<int, 4> sides) {
    Item i = seen(item(kind, nullptr, region), "shots/02-selection.jpg");
    i.sides = sides;
    return i;
}

// Picks count from 1 and slots from 0: pick 1, slot 0, otherSlot 2 is worded as number 1 beside
// slot 1 but read as slot 3. An otherSlot of -1 means the number was read in no slot.
Item pickItem(Kind kind, int pick, int slot, int otherSlot) {
    Item i = seen(item(kind), "shots/03-pick.jpg");
    i.pick = pick;
    i.slot = slot;
    i.otherSlot = otherSlot;
    return i;
}

// The demo's selection screenshot, measured: everything fits.
Checklist::Selection selectionFits() {
    // An empty offset list is four zeros, so every side fits. The order of the regions matters to
    // the cases below, which reach them as party[0], party[1] and party[2].
    Checklist::Selection sel;
    sel.picture = "shots/02-selection.jpg";
    sel.party = {party("opoPokemon", {}), party("myPokemon", {}), party("mySensyutu", {})};
    return sel;
}

// Every template there, every region of the file set away from the demo's,
// and a folder on which every template matches: nothing is left.
Checklist::Facts finished() {
    // The base every case starts from. It has to give an empty list by itself, or each case would
    // show items it did not cause; a new check in build may need its satisfied facts added here.
    Checklist::Facts f;
    // The lists per template run parallel to the catalogue, one entry for each template in the
    // same order, so all of them are sized by its length.
    const size_t n = TemplateCatalogue::all().size();
    f.templatePresent.assign(n, true);
    // Moves each region 10 rows further down, so no two share a rectangle. The demo's differs from
    // the set one in the right side alone, 120 against 100: with k = 3 they are {30, 80, 0, 120}
    // and {30, 80, 0, 100}. That one side is enough to be away from the demo's value.
    int k = 0;
    std::vector<std::string> names = TemplateCatalogue::fileRegions();
    for (const auto& name : TemplateCatalogue::optionalRegions()) names.push_back(name);
    for (const auto& name : names) {
        f.regions[name] = Coordinate{10 * k, 10 * k + 50, 0, 100};
        f.demoRegions[name] = Coordinate{10 * k, 10 * k + 50, 0, 120};
        ++k;
    }
    // The party image holds its six tiles.
    f.regions["mySensyutu"] = Coordinate{150, 830, 560, 1130};
    Checklist::Screenshots s;
    // Pictures and matches only need to be above zero here: no pictures would give NoScreenshots,
    // and a template without a match would give ScreenshotMissing.
    s.pictures = 12;
    s.matches.assign(n, 2);
    s.silencedByRange.assign(n, false);
    s.selection = selectionFits();
    f.screenshots = s;
    return f;
}

// Used only for the message of a failed comparison, where the words of each item, one to a line,
// are easier to read than the raw fields.
std::string describe(const std::vector<Item>& items) {
    std::string out;
    for (const auto& i : items) out += UserTexts::Checklist::itemText(i) + "\n";
    return out;
}

}  // namespace

// Each case changes the finished facts in one way and gives the complete list build must return.
// The comparison covers the order as well as the contents, so an extra item fails just as a
// missing one does.
TEST(Checklist, ItemsInTheOrderOfTheWork) {
    struct Case {
        const char* name;
        std::function<void(Checklist::Facts&)> change;
        std::vector<Item> items;
    };
    // Turns a file name into the position used in templatePresent, matches and the other lists per
    // template. The lambdas that call it capture by reference and run in the loop below, while it
    // is still in scope.
    auto index = [](const char* file) { return size_t(test(file) - &TemplateCatalogue::all().front()); };
    const std::vector<Case> cases = {
        {"nothing left", [](Checklist::Facts&) {}, {}},
        {"a missing template is not also a missing screenshot",
         [&](Checklist::Facts& f) {
             // The match count is zeroed too, since a template that is not there matches nothing.
             // Only the missing template may be said; its screenshot cannot be judged yet.
             f.templatePresent[index("kousan.jpg")] = false;
             f.screenshots->matches[index("kousan.jpg")] = 0;
         },
         {item(Kind::TemplateMissing, test("kousan.jpg"))}},
        // The win and loss screens are optional: neither template nor region
        // is a choice; one of the two alone is work begun.
        {"no win or loss screen at all",
         [&](Checklist::Facts& f) {
             for (const char* t : {"kati.jpg", "make.jpg"}) {
                 f.templatePresent[index(t)] = false;
                 f.screenshots->matches[index(t)] = 0;
             }
             f.regions.erase("kati");
             f.regions.erase("make");
         },
         {}},
        {"a win region without its template, a loss template without its region",
         [&](Checklist::Facts& f) {
             // The two halves are taken from different screens: kati keeps its region and loses
             // its template, make keeps its template and loses its region. Each remaining half
             // counts as work begun and asks for the other.
             f.templatePresent[index("kati.jpg")] = false;
             f.screenshots->matches[index("kati.jpg")] = 0;
             f.regions.erase("make");
         },
         {item(Kind::OptionalTemplateMissing, test("kati.jpg")), item(Kind::RegionUnset, nullptr, "make")}},
        {"the win region at the demo's value: said since its template is there; the loss region without its template: not",
         [&](Checklist::Facts& f) {
             // Both regions are at the demo's value, but for make the missing template is said
             // instead. With the case before, this shows the items following the screens, kati
             // then make, and not being grouped by kind.
             f.demoRegions["kati"] = f.regions["kati"];
             f.demoRegions["make"] = f.regions["make"];
             f.templatePresent[index("make.jpg")] = false;
             f.screenshots->matches[index("make.jpg")] = 0;
         },
         {item(Kind::RegionAtDemoValue, nullptr, "kati"), item(Kind::OptionalTemplateMissing, test("make.jpg"))}},
        {"screens and pick numbers without a screenshot",
         [&](Checklist::Facts& f) {
             f.screenshots->matches[index("katimake.jpg")] = 0;
             f.screenshots->matches[index("banme4.jpg")] = 0;
         },
         {item(Kind::ScreenshotMissing, test("katimake.jpg")), item(Kind::ScreenshotMissing, test("banme4.jpg"))}},
        {"a limited-range folder: the range, not the screenshots",
         [&](Checklist::Facts& f) {
             // The range alone does not hide a missing screenshot; the mark in silencedByRange
             // does, template by template. In the order case further down the range is limited
             // too, but aitewomiru.jpg carries no mark and is still reported.
             f.screenshots->limitedRange = true;
             for (const char* t : {"katimake.jpg", "kousan.jpg"}) {
                 f.screenshots->matches[index(t)] = 0;
                 f.screenshots->silencedByRange[index(t)] = true;
             }
         },
         {item(Kind::CaptureLimited)}},
        {"an empty folder",
         [](Checklist::Facts& f) {
             // No template matches in an empty folder. One NoScreenshots stands for all of them,
             // in place of a ScreenshotMissing for each template.
             f.screenshots->pictures = 0;
             f.screenshots->matches.assign(f.screenshots->matches.size(), 0);
         },
         {item(Kind::NoScreenshots)}},
        {"a folder not looked at yet", [](Checklist::Facts& f) { f.screenshots.reset(); }, {}},
        {"regions unset, or at the demo's rectangle in another notation",
         [](Checklist::Facts& f) {
             // The expected items follow the order of the regions, not that of the changes made
             // here, and unset regions and those at the demo's value are mixed in it.
             f.regions.erase("kousan");
             f.regions.erase("banme1");
             f.regions["sensyutu"] = f.demoRegions["sensyutu"];
             // A negative side counts back from the frame's 1080 rows or 1920 columns: the demo's
             // right side of 120 becomes -1800. The left side is kept as it is, so both notations
             // occur in one rectangle, and build must compare the places they mean, not the
             // numbers.
             const Coordinate demo = f.demoRegions["opoPokemon"];
             // The same rectangle counted from the far edges.
             f.regions["opoPokemon"] = Coordinate{demo.top - 1080, demo.bottom - 1080, demo.left, demo.right - 1920};
         },
         {item(Kind::RegionAtDemoValue, nullptr, "sensyutu"),
          item(Kind::RegionUnset, nullptr, "kousan"),
          item(Kind::RegionAtDemoValue, nullptr, "opoPokemon"),
          item(Kind::RegionUnset, nullptr, "banme1")}},
        {"demo regions unknown: no region is at its demo value",
         [](Checklist::Facts& f) {
             // Copied before the map is cleared; afterwards operator[] would insert a default
             // rectangle. demoFound is left alone, so the empty map by itself must give no item,
             // unlike the case below that sets it to false.
             f.regions["sensyutu"] = f.demoRegions["sensyutu"];
             f.demoRegions.clear();
         },
         {}},
        {"the order: capture, screenshots, regions, templates",
         [&](Checklist::Facts& f) {
             // The facts are changed in another order than the items are expected in, so the
             // result shows build's own order.
             f.templatePresent[index("sensyutu.jpg")] = false;
             f.regions["myPokemon"] = f.demoRegions["myPokemon"];
             f.screenshots->matches[index("aitewomiru.jpg")] = 0;
             f.screenshots->limitedRange = true;
         },
         {item(Kind::CaptureLimited),
          item(Kind::ScreenshotMissing, test("aitewomiru.jpg")),
          item(Kind::RegionAtDemoValue, nullptr, "myPokemon"),
          item(Kind::TemplateMissing, test("sensyutu.jpg"))}},
        {"unsaved region changes", [](Checklist::Facts& f) { f.unsaved = true; }, {item(Kind::UnsavedChanges)}},
        {"the bundled template not found: said once, no region at its demo value",
         [](Checklist::Facts& f) {
             f.regions["sensyutu"] = f.demoRegions["sensyutu"];
             f.demoRegions.clear();
             f.demoFound = false;
         },
         {item(Kind::DemoRegionsUnknown)}},
        {"a screenshot that comes near its template is there; a far one is not; pick numbers are not judged so",
         [&](Checklist::Facts& f) {
             auto& s = *f.screenshots;
             // finished() leaves these two lists unfilled, so they are sized to the catalogue
             // before single entries are written by index.
             s.highestMiss.assign(s.matches.size(), std::nullopt);
             s.highestMissAt.assign(s.matches.size(), "");
             for (const char* t : {"katimake.jpg", "aitewomiru.jpg", "sensyutuowari.jpg", "banme2.jpg"})
                 s.matches[index(t)] = 0;
             s.highestMiss[index("katimake.jpg")] = 0.69;
             s.highestMissAt[index("katimake.jpg")] = "shots/10-result.jpg";
             // A score exactly at nearMatch already counts as near, so the limit is inclusive. The
             // 0.69 above is near as well, while 0.41 is far and leaves the screenshot missing.
             s.highestMiss[index("aitewomiru.jpg")] = Checklist::nearMatch;
             s.highestMissAt[index("aitewomiru.jpg")] = "shots/08-start.jpg";
             s.highestMiss[index("sensyutuowari.jpg")] = 0.41;
             // A pick number stays ScreenshotMissing whatever its highest miss, so this score must
             // not turn up in the result.
             s.highestMiss[index("banme2.jpg")] = 0.64;
         },
         {item(Kind::ScreenshotMissing, test("sensyutuowari.jpg")),
          [&] {
              // Built in a lambda called on the spot, because the helpers do not set a score. The
              // items come in the order of the catalogue, with missing and not matching ones side
              // by side.
              Item i = seen(item(Kind::ScreenshotNotMatching, test("aitewomiru.jpg")), "shots/08-start.jpg");
              i.score = Checklist::nearMatch;
              return i;
          }(),
          [&] {
              Item i = seen(item(Kind::ScreenshotNotMatching, test("katimake.jpg")), "shots/10-result.jpg");
              i.score = 0.69;
              return i;
          }(),
          item(Kind::ScreenshotMissing, test("banme2.jpg"))}},
        {"pick numbers shown: read in no slot (not also missing), read in another slot",
         [&](Checklist::Facts& f) {
             f.screenshots->matches[index("banme1.jpg")] = 0;
             // Each entry holds the pick, the slot it is shown beside, the slot it is read in, and
             // the picture. Pick 1 is beside slot 2 and read nowhere; that shows its picture
             // exists, so the zero matches of banme1.jpg must not add a ScreenshotMissing.
             f.screenshots->selection->picks = {{1, 2, -1, "shots/03-pick.jpg"}, {2, 0, 2, "shots/03-pick.jpg"}};
         },
         {pickItem(Kind::PickNumberUnread, 1, 2, -1), pickItem(Kind::PickNumberWrongSlot, 2, 0, 2)}},
        {"the party regions: wide, cut, tiles cut, not found",
         [](Checklist::Facts& f) {
             // One region can give two items: opoPokemon cuts 4 at the top and is 30 too wide at
             // the left and right, so it is split into a cut item and a wide item, each holding
             // only its own sides. For mySensyutu a cut has a kind of its own, PartyTilesCut.
             f.screenshots->selection->party = {party("opoPokemon", {-4, 0, 30, 30}), party("myPokemon", {20, 20, 20, 20}),
                                                party("mySensyutu", {-20, 0, 0, 0})};
         },
         {partyItem(Kind::PartyCropCuts, "opoPokemon", {4, 0, 0, 0}),
          partyItem(Kind::PartyCropWide, "opoPokemon", {0, 0, 30, 30}),
          partyItem(Kind::PartyCropWide, "myPokemon", {20, 20, 20, 20}),
          partyItem(Kind::PartyTilesCut, "mySensyutu", {20, 0, 0, 0})}},
        {"the party image one pixel short at the right and the bottom: the last pixel typed for the bound",
         [](Checklist::Facts& f) { f.regions["mySensyutu"] = Coordinate{150, 829, 560, 1129}; },
         {[] {
             Item i = item(Kind::PartyImageSmall, nullptr, "mySensyutu");
             // The bottom and right bounds are exclusive: 829 - 150 gives 679 rows and 1129 - 560
             // gives 569 columns, one short of the 680 x 570 in finished(). The item names no
             // picture, since it follows from the region alone.
             i.cols = 569;
             i.rows = 679;
             return i;
         }()}},
        {"a party region off its cards",
         [](Checklist::Facts& f) {
             // All four sides still say they fit, so offCards alone must bring the item. The
             // rectangle in fitted is handed on to it unchanged.
             auto& p = f.screenshots->selection->party[0];
             p.offCards = true;
             p.fitted = Coordinate{187, 854, 1290, 1790};
         },
         {[] {
             Item i = partyItem(Kind::PartyRegionOff, "opoPokemon", {});
             i.fitted = Coordinate{187, 854, 1290, 1790};
             return i;
         }()}},
        {"the party not found near a region",
         [](Checklist::Facts& f) { f.screenshots->selection->party[1] = party("myPokemon", {}, false); },
         {partyItem(Kind::PartyNotFound, "myPokemon", {})}},
        {"the probe windows off the slots, and lit on every selection screenshot",
         [](Checklist::Facts& f) {
             // The two findings are independent and both are said. The first carries its pixels
             // and the selection's picture; the second concerns all selection screenshots and so
             // names none.
             f.screenshots->selection->probesOff = 15;
             f.screenshots->selection->probesAlwaysLit = true;
         },
         {[] {
              Item i = seen(item(Kind::ProbesOffSlots), "shots/02-selection.jpg");
              i.pixels = 15;
              return i;
          }(),
          item(Kind::ProbesAlwaysLit)}},
        {"no selection screenshot: nothing about the party",
         [](Checklist::Facts& f) { f.screenshots->selection.reset(); }, {}},
        {"the whole order",
         [&](Checklist::Facts& f) {
             // Set first and expected last: unsaved changes close the list, after the templates.
             f.unsaved = true;
             f.templatePresent[index("kousan.jpg")] = false;
             f.screenshots->selection->probesOff = 3;
             // The template of this number still has its matches from finished(). Being read in
             // the wrong slot is reported even so.
             f.screenshots->selection->picks = {{1, 0, 2, "shots/03-pick.jpg"}};
             // For mySensyutu a positive offset is expected as PartyTilesCut too, like the -20 of
             // the earlier case; the item holds the 7 pixels of the bottom side.
             f.screenshots->selection->party[2] = party("mySensyutu", {0, 7, 0, 0});
             f.regions.erase("banme1");
             f.demoRegions.clear();
             f.demoFound = false;
             f.screenshots->matches[index("aitewomiru.jpg")] = 0;
             f.screenshots->limitedRange = true;
         },
         {item(Kind::CaptureLimited), item(Kind::ScreenshotMissing, test("aitewomiru.jpg")),
          item(Kind::DemoRegionsUnknown), item(Kind::RegionUnset, nullptr, "banme1"),
          partyItem(Kind::PartyTilesCut, "mySensyutu", {0, 7, 0, 0}), pickItem(Kind::PickNumberWrongSlot, 1, 0, 2),
          [] {
              Item i = seen(item(Kind::ProbesOffSlots), "shots/02-selection.jpg");
              i.pixels = 3;
              return i;
          }(),
          item(Kind::TemplateMissing, test("kousan.jpg")), item(Kind::UnsavedChanges)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh facts for each case, so that no change carries over to the next one.
        Checklist::Facts f = finished();
        c.change(f);
        const std::vector<Item> items = Checklist::build(f);
        EXPECT_EQ(items, c.items) << describe(items);
    }
}

// A few texts are checked word for word, and then a wide set of items for what must hold in
// general: a text and a detail that are not empty, no text used twice, and the name of the region
// or file in it.
TEST(Checklist, EveryItemHasJapaneseWords) {
    namespace T = UserTexts::Checklist;
    // Screens and regions in words, the file names in brackets.
    EXPECT_EQ(T::itemText(item(Kind::ScreenshotMissing, test("katimake.jpg"))),
              "勝敗画面（katimake.jpg）のスクリーンショットがありません");
    EXPECT_EQ(T::itemText(item(Kind::RegionAtDemoValue, nullptr, "syoubuni")),
              "勝敗画面の文字の領域（syoubuni）がデモの値のままです");
    Item near = seen(item(Kind::ScreenshotNotMatching, test("sensyutu.jpg")), "/x/shots/02-selection.jpg");
    // The score is shown with two decimals, 0.686 as 0.69, and the picture by its file name
    // without the folders.
    near.score = 0.686;
    EXPECT_EQ(T::itemText(near), "選出画面（sensyutu.jpg）のテンプレートが、撮ってある画面に一致しません（02-selection.jpg で 0.69）");
    // Sides of 0 are left out of the words: {10, 10, 0, 12} names top, bottom and right, and not
    // the left.
    EXPECT_EQ(T::itemText(partyItem(Kind::PartyCropWide, "myPokemon", {10, 10, 0, 12})),
              "自分のパーティの領域（myPokemon）が枠より広すぎます（余白 上10・下10・右12ピクセル）");
    EXPECT_EQ(T::itemText(pickItem(Kind::PickNumberWrongSlot, 1, 0, 2)),
              "選出番号1は枠1の横に出ていますが、枠3として読まれます（03-pick.jpg）");

    std::vector<Item> all = {item(Kind::CaptureLimited), item(Kind::NoScreenshots), item(Kind::RegionUnset, nullptr, "kousan"),
                             item(Kind::RegionAtDemoValue, nullptr, "kousan"), item(Kind::DemoRegionsUnknown),
                             item(Kind::UnsavedChanges), item(Kind::ProbesAlwaysLit),
                             seen(item(Kind::ProbesOffSlots), "shots/02-selection.jpg"),
                             pickItem(Kind::PickNumberUnread, 1, 2, -1), pickItem(Kind::PickNumberWrongSlot, 2, 0, 2)};
    for (Kind k : {Kind::PartyNotFound, Kind::PartyRegionOff, Kind::PartyCropCuts, Kind::PartyCropWide})
        for (const char* r : {"opoPokemon", "myPokemon"}) all.push_back(partyItem(k, r, {3, 0, 0, 0}));
    all.push_back(partyItem(Kind::PartyTilesCut, "mySensyutu", {3, 0, 0, 0}));
    all.push_back(partyItem(Kind::PartyImageSmall, "mySensyutu", {}));
    // Taken by reference because the items keep the address of t; the address of a loop copy would
    // not outlive its turn.
    for (const auto& t : TemplateCatalogue::all()) {
        all.push_back(item(Kind::ScreenshotMissing, &t));
        all.push_back(item(Kind::TemplateMissing, &t));
        // Pick numbers are left out because a near miss is not judged for them, so this kind does
        // not arise with their templates.
        if (!t.isPickNumber()) all.push_back(seen(item(Kind::ScreenshotNotMatching, &t), "shots/x.jpg"));
    }
    // From here on this name hides the helper seen(), so items that need a picture have to be
    // built above.
    std::vector<std::string> seen;
    for (const Item& i : all) {
        const std::string text = UserTexts::Checklist::itemText(i);
        SCOPED_TRACE(text);
        EXPECT_FALSE(text.empty());
        EXPECT_FALSE(UserTexts::Checklist::itemDetail(i).empty());
        // Every item says something of its own.
        EXPECT_EQ(std::find(seen.begin(), seen.end(), text), seen.end());
        // Added only after the search; before it, each text would find itself.
        seen.push_back(text);
        // Names what it is about.
        const std::string subject = !i.region.empty() ? i.region : i.test ? i.test->file : "";
        EXPECT_NE(text.find(subject), std::string::npos);
    }
}

// Pictures of the wrong size and a scaled-up capture: one item each, with
// the facts the words need.
TEST(Checklist, WrongSizeAndScaledUpCaptures) {
    // A count of 0 pictures stands for a picture opened on its own, and the words change with it;
    // a count above 0 speaks of the folder.
    auto sized = [](int pictures, int cols, int rows) {
        Item i = item(Kind::PictureSizeWrong);
        i.pictures = pictures;
        i.cols = cols;
        i.rows = rows;
        return i;
    };
    struct Case {
        const char* name;
        std::function<void(Checklist::Facts&)> change;
        std::vector<Item> items;
    };
    // The pictures count leaves out those of the wrong size, so 15 of them and nothing else gives
    // 0. It is wrongSize that tells this folder from an empty one and keeps NoScreenshots away.
    auto allWrong = [](Checklist::Facts& f) {
        f.screenshots->pictures = 0;
        f.screenshots->matches.assign(f.screenshots->matches.size(), 0);
        f.screenshots->wrongSize = 15;
        f.screenshots->wrongCols = 1280;
        f.screenshots->wrongRows = 720;
    };
    const std::vector<Case> cases = {
        {"a folder of 1280 x 720 pictures: the size, not 'no screenshots'", allWrong, {sized(15, 1280, 720)}},
        {"and a wrong-size picture shown from it: still one item",
         [&](Checklist::Facts& f) {
             // The shown picture has the size the folder's item already reports, so no second item
             // is expected.
             allWrong(f);
             f.shownCols = 1280;
             f.shownRows = 720;
         },
         {sized(15, 1280, 720)}},
        {"a few of a folder's pictures",
         [](Checklist::Facts& f) {
             // The folder's 12 usable pictures and their matches stay, so the size item comes
             // alone and counts just the 2.
             f.screenshots->wrongSize = 2;
             f.screenshots->wrongCols = 960;
             f.screenshots->wrongRows = 540;
         },
         {sized(2, 960, 540)}},
        {"one picture opened on its own",
         [](Checklist::Facts& f) {
             f.shownCols = 1280;
             f.shownRows = 720;
         },
         {sized(0, 1280, 720)}},
        {"a picture shown before the folder is looked at",
         [](Checklist::Facts& f) {
             // The size of the shown picture is kept in the facts themselves, not in the
             // screenshots, so it is still judged after the reset.
             f.screenshots.reset();
             f.shownCols = 640;
             f.shownRows = 480;
         },
         {sized(0, 640, 480)}},
        {"an empty folder and a wrong-size picture opened on its own",
         [](Checklist::Facts& f) {
             // Here wrongSize is not set, so the folder really is empty. Both items are said, the
             // shown picture's size first.
             f.screenshots->pictures = 0;
             f.screenshots->matches.assign(f.screenshots->matches.size(), 0);
             f.shownCols = 1280;
             f.shownRows = 720;
         },
         {sized(0, 1280, 720), item(Kind::NoScreenshots)}},
        {"a scaled-up folder", [](Checklist::Facts& f) { f.screenshots->upscaled = true; }, {item(Kind::CaptureUpscaled)}},
        {"the capture's items in their order",
         [](Checklist::Facts& f) {
             f.screenshots->upscaled = true;
             f.screenshots->limitedRange = true;
             f.screenshots->wrongSize = 1;
             f.screenshots->wrongCols = 1280;
             f.screenshots->wrongRows = 720;
         },
         {item(Kind::CaptureLimited), sized(1, 1280, 720), item(Kind::CaptureUpscaled)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Checklist::Facts f = finished();
        c.change(f);
        const std::vector<Item> items = Checklist::build(f);
        EXPECT_EQ(items, c.items) << describe(items);
    }
    EXPECT_EQ(UserTexts::Checklist::itemText(sized(15, 1280, 720)),
              "フォルダの画像 15 枚が 1280 x 720 です（1920 x 1080 が必要です）");
    EXPECT_EQ(UserTexts::Checklist::itemText(sized(0, 1280, 720)), "表示した画像が 1280 x 720 です（1920 x 1080 が必要です）");
    // Where 1920 x 1080 pictures come from, and the setting of a scaled-up capture.
    const std::string size = UserTexts::Checklist::itemDetail(sized(15, 1280, 720));
    // Only the names of the two ways to get pictures are looked for, so the rest of the detail can
    // be reworded freely.
    EXPECT_NE(size.find("「スクショ」"), std::string::npos) << size;
    EXPECT_NE(size.find("「OBSから取り込む」"), std::string::npos) << size;
    const std::string upscaled = UserTexts::Checklist::itemDetail(item(Kind::CaptureUpscaled));
    EXPECT_NE(upscaled.find("「解像度」を 1920x1080"), std::string::npos) << upscaled;
    // The detail must also say that cutting the templates again does not help.
    EXPECT_NE(upscaled.find("切り直しても直りません"), std::string::npos) << upscaled;
}

// What a report's skipped pictures and sharpness give the checklist.
TEST(Checklist, ScreenshotsOfAReportCountTheWrongSizeAndTheScaling) {
    RobustnessReport::Report report;
    // The unreadable picture does not count as one of the wrong size, so two of the three remain.
    // The size kept is that of b.jpg, the first of the two, and not of c.jpg.
    report.skipped = {{"a.jpg", RobustnessReport::Skipped::Why::Unreadable, 0, 0},
                      {"b.jpg", RobustnessReport::Skipped::Why::WrongSize, 1280, 720},
                      {"c.jpg", RobustnessReport::Skipped::Why::WrongSize, 960, 540}};
    report.sharpness = CaptureHealth::Sharpness::Upscaled;
    const Checklist::Screenshots s = Checklist::screenshotsOf(report);
    EXPECT_EQ(s.wrongSize, 2);
    EXPECT_EQ(s.wrongCols, 1280);
    EXPECT_EQ(s.wrongRows, 720);
    EXPECT_TRUE(s.upscaled);
    // The same report with only the sharpness changed, which shows that upscaled follows this
    // value and not the skipped pictures.
    report.sharpness = CaptureHealth::Sharpness::Sharp;
    EXPECT_FALSE(Checklist::screenshotsOf(report).upscaled);
}
