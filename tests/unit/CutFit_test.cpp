// Cut and fit: which region holds a cut, which template it is for, and where
// the region goes around it; a fitted region holds its template on every
// shifted picture of the robustness report.
#include <algorithm>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "DemoScreens.h"
#include "WorkTree.h"
#include "calibration/CutFit.h"
#include "calibration/RobustnessReport.h"
#include "logic/ScreenLayout.h"
#include "calibration/TemplateCut.h"
#include "logic/TemplateReader.h"
#include "other/ConfCoordinate.h"

namespace {

namespace RR = RobustnessReport;
constexpr int W = ScreenLayout::frameWidth;
constexpr int H = ScreenLayout::frameHeight;

// Right and bottom are exclusive: {46, 114, 70, 760} becomes x 70, y 46, 690 wide and 68 high.
cv::Rect rectOf(const Coordinate& c) { return cv::Rect(c.left, c.top, c.right - c.left, c.bottom - c.top); }

}  // namespace

// The margin is the report's largest shift, and that is the largest shift
// the report's perturbations make.
TEST(CutFit, MarginIsTheReportsLargestShift) {
    EXPECT_EQ(CutFit::margin(), RR::largestShift);
    int largest = 0;
    // The size of a shift is known only from its name. regex_match needs the whole name to fit, so
    // other perturbations are passed over; if the naming changed, largest would stay 0 and the
    // last check would show it.
    const std::regex shift("shift-[a-z]+-([0-9]+)px");
    for (const auto& p : RR::perturbations()) {
        std::smatch m;
        if (std::regex_match(p.name, m, shift)) largest = std::max(largest, std::stoi(m[1]));
    }
    EXPECT_EQ(largest, RR::largestShift);
}

TEST(CutFit, RegionsHoldingTheCut) {
    const std::vector<std::pair<std::string, Coordinate>> regions = {
        {"big", {0, 500, 0, 1000}},
        {"small", {100, 200, 100, 300}},
        {"right", {0, 500, 900, 1400}},
        {"empty", {300, 300, 0, 1920}},
    };
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        Coordinate cut;
        Names holding;
    };
    const Case cases[] = {
        {"inside two: both", {120, 180, 150, 250}, {"big", "small"}},
        {"inside one", {300, 400, 50, 800}, {"big"}},
        {"on the edge, whole", {100, 200, 100, 300}, {"big", "small"}},
        {"in none whole: the one with half of it", {400, 450, 850, 1300}, {"right"}},
        {"in none whole, half in each of two", {400, 450, 800, 1200}, {"big", "right"}},
        {"crossing regions, none with half of it", {400, 450, 600, 1800}, {}},
        {"sticking out of the small one only", {150, 250, 250, 350}, {"big"}},
        {"outside every region", {600, 700, 0, 100}, {}},
        {"an empty cut", {120, 120, 150, 250}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CutFit::regionsHolding(regions, c.cut), c.holding) << c.what;
}

// Only a place that leaves no choice chooses: one region with one template.
TEST(CutFit, TemplateFollowsTheOneRegionWithOneTemplate) {
    using Names = std::vector<std::string>;
    struct Case {
        Names holders;
        const char* chosen;  // nullptr: none
    };
    const Case cases[] = {
        {{"syoubuni"}, "katimake.jpg"},
        {{"kousan"}, "kousan.jpg"},
        {{"sensyutuowari"}, "sensyutuowari.jpg"},
        // Two banner templates and four pick numbers: the user chooses.
        {{"sensyutu"}, nullptr},
        {{"banme3"}, nullptr},
        // A region without a template cannot be meant: the battle start's
        // mark lies in the party's capture regions too.
        {{"aitewomiru", "myPokemon", ScreenLayout::partyRegion}, "aitewomiru.jpg"},
        // Regions without a template only, several regions with one, none.
        {{ScreenLayout::partyRegion}, nullptr},
        {{"myPokemon", ScreenLayout::partyRegion}, nullptr},
        {{"aitewomiru", "banme3"}, nullptr},
        {{"syoubuni", "kousan"}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        const auto* got = CutFit::templateFor(c.holders, {});
        const std::string what = c.holders.empty() ? "none" : c.holders.front();
        if (!c.chosen)
            EXPECT_EQ(got, nullptr) << what << " chose " << (got ? got->file : "");
        else
            EXPECT_EQ(got ? got->file : "none", c.chosen) << what;
    }
    EXPECT_EQ(CutFit::templatesIn("banme5").size(), 4u);
    EXPECT_EQ(CutFit::templatesIn("sensyutu").size(), 2u);
    EXPECT_TRUE(CutFit::templatesIn("myPokemon").empty());
}

// A region still at the bundled demo's value, or whose template is not made
// yet, says nothing of the layout at hand: a cut inside it chooses nothing.
TEST(CutFit, ARegionThatSaysNothingChoosesNothing) {
    using Untold = CutFit::Untold;
    using Why = Untold::Why;
    const std::map<std::string, Coordinate> demo = {
        {"make", {750, 990, 520, 1400}}, {"kousan", {600, 780, 300, 1620}}, {"syoubuni", {380, 560, 400, 1520}}};
    auto present = [](std::vector<const char*> files) {
        std::vector<bool> out;
        for (const auto& t : TemplateCatalogue::all())
            out.push_back(std::find_if(files.begin(), files.end(), [&](const char* f) { return t.file == f; }) !=
                          files.end());
        return out;
    };
    const std::vector<bool> all = present({"katimake.jpg", "kousan.jpg", "kati.jpg", "make.jpg"});
    struct Case {
        const char* what;
        std::vector<std::string> holders;
        std::map<std::string, Coordinate> regions;
        std::vector<bool> present;
        std::vector<Untold> untold;
        const char* chosen;  // nullptr: none
    };
    const Case cases[] = {
        // The surrender sign of another layout lies in the demo's loss region.
        {"a cut in the demo's make region", {"make"}, demo, all, {{"make", Why::AtDemoValue}}, nullptr},
        {"the same rectangle counted from the far edges", {"make"},
         {{"make", {750 - 1080, 990 - 1080, 520 - 1920, 1400 - 1920}}}, all, {{"make", Why::AtDemoValue}}, nullptr},
        {"make moved by the user, its template there", {"make"}, {{"make", {700, 990, 520, 1400}}}, all, {},
         "make.jpg"},
        {"make moved, no make.jpg yet", {"make"}, {{"make", {700, 990, 520, 1400}}},
         present({"katimake.jpg", "kousan.jpg"}), {{"make", Why::TemplateMissing}}, nullptr},
        {"no template at all, regions at the demo's", {"syoubuni"}, demo, present({}),
         {{"syoubuni", Why::AtDemoValue}}, nullptr},
        // Regions without templates say nothing and are not listed.
        {"the party regions only", {"myPokemon"}, {{"myPokemon", {140, 840, 550, 1140}}}, all, {}, nullptr},
        {"a fitted region with its template", {"syoubuni", "myPokemon"}, {{"syoubuni", {380, 560, 400, 1500}}}, all,
         {}, "katimake.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto silent = CutFit::untold(c.holders, c.regions, demo, c.present);
        EXPECT_EQ(silent, c.untold);
        const auto* got = CutFit::templateFor(c.holders, silent);
        if (!c.chosen)
            EXPECT_EQ(got, nullptr) << "chose " << (got ? got->file : "");
        else
            EXPECT_EQ(got ? got->file : "none", c.chosen);
    }
}

// The slot of a pick-number cut comes from the party region's rows, which do
// not move with banme1: slot k holds rows top + 115 k .. top + 115 k + 114.
TEST(CutFit, SlotOfACutFromThePartyRows) {
    const int pitch = ScreenLayout::slotPitch;
    const Coordinate party{150, 830, 560, 1130};  // the demo's mySensyutu
    struct Case {
        const char* what;
        Coordinate cut;
        Coordinate party;
        int slot;
    };
    const Case cases[] = {
        {"the top slot's number", {170, 234, 1168, 1232}, party, 0},
        {"the third slot's number", {170 + 2 * pitch, 234 + 2 * pitch, 1168, 1232}, party, 2},
        {"the sixth slot's number", {170 + 5 * pitch, 234 + 5 * pitch, 1168, 1232}, party, 5},
        // The middle row decides: rows 150 + 115 .. 150 + 229 are slot 1.
        {"middle on slot 1's first row", {250, 281, 1168, 1232}, party, 1},
        {"middle on slot 0's last row", {249, 281, 1168, 1232}, party, 0},
        {"above the party", {100, 140, 1168, 1232}, party, -1},
        {"below the sixth slot", {150 + 6 * pitch, 150 + 6 * pitch + 40, 1168, 1232}, party, -1},
        // The party region of another layout, 40 rows lower.
        {"a lower party: the same cut is a slot higher", {170 + 2 * pitch, 234 + 2 * pitch, 1168, 1232},
         {190 + pitch, 870 + pitch, 560, 1130}, 1},
        {"an empty party region", {170, 234, 1168, 1232}, {150, 150, 560, 1130}, -1},
        {"an empty cut", {170, 170, 1168, 1232}, party, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(CutFit::slotOf(c.cut, c.party), c.slot) << c.what;
}

TEST(CutFit, RegionAroundTheCut) {
    const int m = CutFit::margin();
    struct Case {
        const char* what;
        const char* file;
        int slot;
        Coordinate cut;
        const char* region;  // nullptr: no fit
        Coordinate placed;
    };
    const int pitch = ScreenLayout::slotPitch;
    const Case cases[] = {
        {"a screen template: its region", "sensyutu.jpg", -1, {46, 114, 70, 760}, "sensyutu",
         {46 - m, 114 + m, 70 - m, 760 + m}},
        {"a screen template ignores a slot", "kousan.jpg", 3, {46, 114, 70, 760}, "kousan",
         {46 - m, 114 + m, 70 - m, 760 + m}},
        {"at the frame's corner: kept inside", "katimake.jpg", -1, {0, 50, 1900, W}, "syoubuni",
         {0, 50 + m, 1900 - m, W}},
        // Beside slot k, banme1 goes k pitches above the cut.
        {"a pick number beside slot 3: banme1, three slots up", "banme2.jpg", 3,
         {170 + 3 * pitch, 234 + 3 * pitch, 1168, 1232}, "banme1", {170 - m, 234 + m, 1168 - m, 1232 + m}},
        {"a pick number beside slot 2", "banme1.jpg", 2, {170 + 2 * pitch, 234 + 2 * pitch, 1168, 1232}, "banme1",
         {170 - m, 234 + m, 1168 - m, 1232 + m}},
        {"a pick number beside slot 0", "banme1.jpg", 0, {170, 234, 1168, 1232}, "banme1",
         {170 - m, 234 + m, 1168 - m, 1232 + m}},
        {"a pick number, slot not known", "banme1.jpg", -1, {170, 234, 1168, 1232}, nullptr, {}},
        {"a pick number, no such slot", "banme1.jpg", 6, {170, 234, 1168, 1232}, nullptr, {}},
        {"an empty cut", "sensyutu.jpg", -1, {46, 46, 70, 760}, nullptr, {}},
        {"a cut beyond the frame", "sensyutu.jpg", -1, {1000, 1100, 70, 760}, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fit = CutFit::fitFor(*TemplateCatalogue::find(c.file), c.slot, c.cut, W, H);
        if (!c.region) {
            EXPECT_FALSE(fit.has_value());
            continue;
        }
        ASSERT_TRUE(fit.has_value());
        EXPECT_EQ(fit->region, c.region);
        EXPECT_EQ(fit->frameRect, c.placed);
        EXPECT_EQ(fit->slot, TemplateCatalogue::find(c.file)->isPickNumber() ? c.slot : -1);
    }
}

// The whole point of the margin: a template cut from a screen, in a region
// fitted around the cut, still matches on every perturbed picture of the
// report, shifts included; a plain test and a thresholded one.
TEST(CutFit, FittedRegionHoldsTheTemplateUnderEveryPerturbation) {
    WorkTree tree;
    struct Case {
        const char* file;
        cv::Mat screen;
        Coordinate cut;
    };
    const Case cases[] = {
        {"sensyutu.jpg", DemoScreens::jpegRoundTrip(DemoScreens::selection({0})), {46, 114, 70, 760}},
        {"kousan.jpg", DemoScreens::jpegRoundTrip(DemoScreens::surrender()), {640, 740, 340, 1580}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto& test = *TemplateCatalogue::find(c.file);
        TemplateCut::save(TemplateCut::cut(c.screen, rectOf(c.cut)), test, tree.folders());
        TemplateReader reader;
        const cv::Mat grey = reader.grey(TemplateCatalogue::path(test, tree.folders()));
        ASSERT_FALSE(grey.empty());
        const auto fit = CutFit::fitFor(test, -1, c.cut, W, H);
        ASSERT_TRUE(fit.has_value());
        ConfCoordinate table = ConfCoordinate::empty("coordinate.json");
        table.addCoord(fit->region, fit->frameRect.top, fit->frameRect.bottom, fit->frameRect.left, fit->frameRect.right);
        for (const auto& p : RR::perturbations()) {
            const auto judged = RR::judgePerturbed(c.screen, table, test, fit->region, grey, p);
            EXPECT_GE(judged.score, test.accuracy) << p.name;
        }
    }
}
