// The party check against ground truth: on the demo's selection screen and
// on a layout the test draws, the party regions set right or wrong in the
// ways a user sets them give the checklist items, the words and the advice
// that the drawn cards call for.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DemoScreens.h"
#include "DrawnParty.h"
#include "calibration/Checklist.h"
#include "calibration/ChecklistSelection.h"
#include "calibration/PartyRegions.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateCatalogue.h"
#include "texts/StudioTexts.h"

namespace {

using Checklist::Item;
using Checklist::Kind;
namespace T = UserTexts::Checklist;

// The player's cards as large as the tool's tiles, at 483, 201 (all six:
// rows 201..880, columns 483..1052); the opponent's of 500 x 92 at 1290, 187
// (rows 187..853, columns 1290..1789).
const DrawnParty::Layout kLayout{{{483, 201, 570, 105}, {120, 170, 200}}, {{1290, 187, 500, 92}, {90, 60, 150}}};

bool partyKind(Kind k) {
    return k == Kind::PartyNotFound || k == Kind::PartyRegionOff || k == Kind::PartyCropCuts ||
           k == Kind::PartyCropWide || k == Kind::PartyTilesCut || k == Kind::PartyImageSmall;
}

struct Measured {
    std::vector<Checklist::PartyFit> fits;
    std::vector<Item> items;  // the party items only
};

// The checklist's party items for `regions` on `frame`, measured as the
// studio measures a selection screenshot.
Measured measure(const cv::Mat& frame, const std::vector<std::pair<std::string, Coordinate>>& regions) {
    const PartyFrame::Parties parties = PartyFrame::findParties(frame);
    Checklist::Selection sel;
    sel.picture = "shots/selection.jpg";
    Checklist::Facts facts;
    facts.templatePresent.assign(TemplateCatalogue::all().size(), true);
    for (const auto& [name, bounds] : regions) {
        const auto& cards = name == "opoPokemon" ? parties.theirs : parties.mine;
        sel.party.push_back(ChecklistSelection::judgeParty(name, bounds, cards, frame.size()));
        facts.regions[name] = bounds;
    }
    Checklist::Screenshots shots;
    shots.pictures = 1;
    shots.selection = sel;
    facts.screenshots = shots;
    Measured m;
    m.fits = sel.party;
    for (const Item& i : Checklist::build(facts))
        if (partyKind(i.kind)) m.items.push_back(i);
    return m;
}

std::string words(const std::vector<Item>& items) {
    std::string out;
    for (const Item& i : items) out += T::itemText(i) + "\n";
    return out;
}

struct Expected {
    Kind kind;
    std::array<int, 4> sides;  // top, bottom, left, right
};

}  // namespace

TEST(PartyCheck, EachWrongRegionGetsItsItem) {
    const cv::Mat drawn = DrawnParty::selection(kLayout);
    const cv::Mat demo = DemoScreens::jpegRoundTrip(DemoScreens::selection({1, 4}), 95);
    const struct {
        const char* name;
        const cv::Mat* frame;
        std::string region;
        Coordinate bounds;
        std::vector<Expected> items;
        std::vector<std::string> said;  // in the items' words
    } cases[] = {
        {"the demo's party crop", &demo, "myPokemon", {140, 840, 550, 1140}, {}, {}},
        {"the demo's opponent", &demo, "opoPokemon", {140, 840, 1300, 1880}, {}, {}},
        {"the demo's party image", &demo, "mySensyutu", {150, 830, 560, 1130}, {}, {}},
        {"exactly on the drawn cards", &drawn, "myPokemon", {201, 881, 483, 1053}, {}, {}},
        {"a gap's width of room all round", &drawn, "myPokemon", {191, 891, 473, 1063}, {}, {}},
        // The left cuts 80 columns into the cards, past their white icons;
        // the right holds 90 columns of background.
        {"cards cut on the left, background on the right", &drawn, "myPokemon", {201, 881, 563, 1143},
         {{Kind::PartyCropCuts, {0, 0, 80, 0}}, {Kind::PartyCropWide, {0, 0, 0, 90}}},
         {"枠を切っています（左80ピクセル）", "広すぎます（余白 右90ピクセル）"}},
        {"background on the right", &drawn, "myPokemon", {201, 881, 483, 1100},
         {{Kind::PartyCropWide, {0, 0, 0, 47}}}, {"右47ピクセル"}},
        // The last pixel of the cards typed for right and bottom, which are
        // one past it.
        {"one pixel short at the right and the bottom", &drawn, "myPokemon", {201, 880, 483, 1052},
         {{Kind::PartyCropCuts, {0, 1, 0, 1}}}, {"枠を切っています（下1・右1ピクセル）"}},
        {"one pixel short at the bottom only", &drawn, "opoPokemon", {187, 853, 1290, 1790},
         {{Kind::PartyCropCuts, {0, 1, 0, 0}}}, {"下1ピクセル"}},
        {"ten columns cut on the right", &drawn, "myPokemon", {201, 881, 483, 1043},
         {{Kind::PartyCropCuts, {0, 0, 0, 10}}}, {"右10ピクセル"}},
        {"too wide on both sides", &drawn, "myPokemon", {170, 910, 440, 1100},
         {{Kind::PartyCropWide, {31, 29, 43, 47}}}, {"上31・下29・左43・右47ピクセル"}},
        {"the party image one pixel short", &drawn, "mySensyutu", {201, 880, 483, 1052},
         {{Kind::PartyImageSmall, {}}, {Kind::PartyTilesCut, {0, 1, 0, 1}}},
         {"569 x 679 ピクセル", "タイルが枠を切っています（下1・右1ピクセル）"}},
        // The bundled party image on the drawn layout: it starts 77 columns
        // inside the cards and 51 rows above them.
        {"the bundled party image on another layout", &drawn, "mySensyutu", {150, 830, 560, 1130},
         {{Kind::PartyTilesCut, {0, 51, 77, 0}}}, {"下51・左77ピクセル"}},
        {"the demo's opponent crop on another layout", &drawn, "opoPokemon", {140, 840, 1300, 1880},
         {{Kind::PartyCropCuts, {0, 14, 10, 0}}, {Kind::PartyCropWide, {47, 0, 0, 90}}}, {}},
        {"a crop on the other party", &drawn, "myPokemon", {187, 854, 1290, 1790},
         {{Kind::PartyRegionOff, {}}}, {"枠は 上 201・下 881・左 483・右 1053"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Measured m = measure(*c.frame, {{c.region, c.bounds}});
        ASSERT_EQ(m.fits.size(), 1u);
        const std::string said = words(m.items);
        ASSERT_EQ(m.items.size(), c.items.size()) << said;
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(m.items[i].kind, c.items[i].kind) << said;
            if (c.items[i].kind != Kind::PartyImageSmall) EXPECT_EQ(m.items[i].sides, c.items[i].sides) << said;
        }
        for (const std::string& w : c.said) EXPECT_NE(said.find(w), std::string::npos) << w << "\n" << said;
        // The preview says it fits exactly when the checklist has nothing.
        const std::string caption = T::previewCaption(m.fits.front());
        EXPECT_EQ(caption.find("合っています") != std::string::npos, c.items.empty()) << caption;
        EXPECT_EQ(m.fits.front().fits(), c.items.empty());
    }
}

TEST(PartyCheck, TheAdviceNeverCutsMore) {
    // Every item names where the region fits the cards; set there, the
    // region fits, and each side it moves moves out where the region cut and
    // in where it ran wide.
    const cv::Mat drawn = DrawnParty::selection(kLayout);
    const std::vector<std::pair<std::string, Coordinate>> wrong = {
        {"myPokemon", {201, 881, 563, 1143}}, {"myPokemon", {170, 910, 440, 1100}},
        {"myPokemon", {201, 880, 483, 1052}}, {"opoPokemon", {140, 840, 1300, 1880}},
        {"mySensyutu", {150, 830, 560, 1130}}, {"mySensyutu", {230, 910, 470, 1040}},
    };
    for (const auto& [region, bounds] : wrong) {
        SCOPED_TRACE(region + " " + std::to_string(bounds.top) + " " + std::to_string(bounds.left));
        const Measured m = measure(drawn, {{region, bounds}});
        ASSERT_FALSE(m.items.empty());
        for (const Item& i : m.items) {
            if (i.kind == Kind::PartyImageSmall) continue;
            ASSERT_TRUE(i.fitted);
            const Coordinate& to = *i.fitted;
            const std::string detail = T::itemDetail(i);
            EXPECT_NE(detail.find("右 " + std::to_string(to.right)), std::string::npos) << detail;
            const int out[4] = {bounds.top - to.top, to.bottom - bounds.bottom, bounds.left - to.left,
                                to.right - bounds.right};  // > 0: the side moves outwards
            for (int s = 0; s < 4; ++s) {
                if (i.sides[s] == 0) continue;
                if (i.kind == Kind::PartyCropWide) EXPECT_LT(out[s], 0) << "side " << s;
                else if (i.kind == Kind::PartyCropCuts) EXPECT_GT(out[s], 0) << "side " << s;
            }
            const Measured after = measure(drawn, {{region, to}});
            EXPECT_TRUE(after.items.empty()) << words(after.items);
        }
    }
}

TEST(PartyCheck, TheBundledRegionsOnTheUnseenLayout) {
    // The regions every new user starts from, on a layout nobody calibrated
    // for: nothing of them is said to fit, and each item says where the
    // cards are; the answer key's regions leave nothing.
    const auto& unseen = DemoScreens::Layout::unseen();
    const cv::Mat frame = DemoScreens::jpegRoundTrip(DemoScreens::selection(unseen, {2, 0}), 95);
    auto regions = [](const nlohmann::ordered_json& j) {
        std::vector<std::pair<std::string, Coordinate>> out;
        for (const std::string name : {"opoPokemon", "myPokemon", "mySensyutu"}) {
            const auto& r = j.at(name);
            out.push_back({name, {r.at("top").get<int>(), r.at("bottom").get<int>(), r.at("left").get<int>(),
                                  r.at("right").get<int>()}});
        }
        return out;
    };
    const Measured bundled = measure(frame, regions(DemoScreens::regions()));
    for (const auto& fit : bundled.fits) {
        EXPECT_FALSE(fit.fits()) << fit.region;
        EXPECT_EQ(T::previewCaption(fit).find("合っています"), std::string::npos) << T::previewCaption(fit);
    }
    ASSERT_GE(bundled.items.size(), 3u) << words(bundled.items);
    for (const Item& i : bundled.items) EXPECT_TRUE(i.fitted) << T::itemText(i);
    const Measured key = measure(frame, regions(DemoScreens::regions(unseen)));
    EXPECT_TRUE(key.items.empty()) << words(key.items);
    for (const auto& fit : key.fits) EXPECT_TRUE(fit.fits()) << fit.region;
}
