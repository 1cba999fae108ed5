// Cut and fit: which region holds a cut, which template it is for, and where
// the region goes around it; a fitted region holds its template on every
// shifted picture of the robustness report.
#include <regex>

#include <gtest/gtest.h>

#include "DemoScreens.h"
#include "WorkTree.h"
#include "logic/CutFit.h"
#include "logic/RobustnessReport.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateCut.h"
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

TEST(CutFit, RegionHoldingTheCut) {
    // Edges are in the order top, bottom, left, right. "small" lies inside "big", "big" and
    // "right" share the columns 900 to 1000, and "empty" has no height.
    const std::vector<std::pair<std::string, Coordinate>> regions = {
        {"big", {0, 500, 0, 1000}},
        {"small", {100, 200, 100, 300}},
        {"right", {0, 500, 900, 1400}},
        {"empty", {300, 300, 0, 1920}},
    };
    struct Case {
        const char* what;
        Coordinate cut;
        const char* holding;
    };
    // Whole containment comes first, the smaller region winning; otherwise the largest share
    // counts, if it is big enough. The cut from 850 to 1300 has 400 of its 450 columns in "right"
    // and goes there. The one from 600 to 1800 has 400 of 1200 in "big" and 500 in "right", less
    // than half in either, so no region is named.
    const Case cases[] = {
        {"inside two: the smaller", {120, 180, 150, 250}, "small"},
        {"inside one", {300, 400, 50, 800}, "big"},
        {"on the edge, whole", {100, 200, 100, 300}, "small"},
        {"in none whole: the one with most of it", {400, 450, 850, 1300}, "right"},
        {"crossing regions, none with half of it", {400, 450, 600, 1800}, ""},
        {"sticking out of the small one only", {150, 250, 250, 350}, "big"},
        {"outside every region", {600, 700, 0, 100}, ""},
        {"an empty cut", {120, 120, 150, 250}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CutFit::regionHolding(regions, c.cut), c.holding) << c.what;
}

// The current template stays if it is tested in the region; otherwise the region's first one is
// chosen. For the pick numbers that means banme2 survives a move to banme3, while sensyutu gives
// way to banme1. A region without a template gives null.
TEST(CutFit, TemplateFollowsTheRegion) {
    const auto* sensyutu = TemplateCatalogue::find("sensyutu.jpg");
    const auto* banme2 = TemplateCatalogue::find("banme2.jpg");
    const auto* kousan = TemplateCatalogue::find("kousan.jpg");
    struct Case {
        const char* region;
        const TemplateCatalogue::TemplateTest* current;
        const char* chosen;  // nullptr: none
    };
    const Case cases[] = {
        {"sensyutu", nullptr, "sensyutu.jpg"},
        {"sensyutu", kousan, "sensyutu.jpg"},
        // Both banner templates are tested in the banner's region: the chosen one stays.
        {"sensyutu", TemplateCatalogue::find("sensyutu2.jpg"), "sensyutu2.jpg"},
        {"banme3", banme2, "banme2.jpg"},
        {"banme3", sensyutu, "banme1.jpg"},
        {"kousan", nullptr, "kousan.jpg"},
        {ScreenLayout::partyRegion, sensyutu, nullptr},
        {"", sensyutu, nullptr},
    };
    for (const Case& c : cases) {
        const auto* got = CutFit::templateFor(c.region, c.current);
        if (!c.chosen)
            EXPECT_EQ(got, nullptr) << c.region;
        else
            EXPECT_EQ(got ? got->file : "none", c.chosen) << c.region;
    }
}

// The fit belongs to the template's test, not to the region the cut was found in. It is the cut
// grown by the margin on each side and stopped at the frame's edges.
TEST(CutFit, RegionAroundTheCut) {
    const int m = CutFit::margin();
    struct Case {
        const char* what;
        const char* file;
        const char* heldBy;
        Coordinate cut;
        const char* region;  // nullptr: no fit
        Coordinate placed;
        const char* through;
    };
    const int pitch = ScreenLayout::slotPitch;
    // At the corner only bottom and left can grow, as top 0 and right W are already the limits.
    // The cut in slot 3 (slots count from 0) is moved up by 3 * pitch before growing, so 170 + 3 *
    // pitch becomes 170 - m in banme1, and through names banme4, where it was made. A cut reaching
    // past the frame is refused, not clipped.
    const Case cases[] = {
        {"in its region", "sensyutu.jpg", "sensyutu", {46, 114, 70, 760}, "sensyutu", {46 - m, 114 + m, 70 - m, 760 + m}, ""},
        {"in another test's region: the test's own", "kousan.jpg", "sensyutu", {46, 114, 70, 760}, "kousan",
         {46 - m, 114 + m, 70 - m, 760 + m}, ""},
        {"at the frame's corner: kept inside", "katimake.jpg", "", {0, 50, 1900, W}, "syoubuni", {0, 50 + m, 1900 - m, W}, ""},
        {"a pick number in slot 3: banme1, three slots up", "banme2.jpg", "banme4",
         {170 + 3 * pitch, 234 + 3 * pitch, 1168, 1232}, "banme1", {170 - m, 234 + m, 1168 - m, 1232 + m}, "banme4"},
        {"a pick number in slot 0", "banme1.jpg", "banme1", {170, 234, 1168, 1232}, "banme1",
         {170 - m, 234 + m, 1168 - m, 1232 + m}, ""},
        {"an empty cut", "sensyutu.jpg", "sensyutu", {46, 46, 70, 760}, nullptr, {}, ""},
        {"a cut beyond the frame", "sensyutu.jpg", "sensyutu", {1000, 1100, 70, 760}, nullptr, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fit = CutFit::fitFor(*TemplateCatalogue::find(c.file), c.heldBy, c.cut, W, H);
        if (!c.region) {
            EXPECT_FALSE(fit.has_value());
            // Without a fit there is nothing to dereference in the checks that follow.
            continue;
        }
        ASSERT_TRUE(fit.has_value());
        EXPECT_EQ(fit->region, c.region);
        EXPECT_EQ(fit->frameRect, c.placed);
        EXPECT_EQ(fit->through, c.through);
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
        // The template is saved before it is read back, so the test judges with what comes out of
        // the file and the reader, not with the pixels in memory.
        TemplateCut::save(TemplateCut::cut(c.screen, rectOf(c.cut)), test, tree.folders());
        TemplateReader reader;
        const cv::Mat grey = reader.grey(TemplateCatalogue::path(test, tree.folders()));
        ASSERT_FALSE(grey.empty());
        // The test's first region stands in for the one that held the cut.
        const auto fit = CutFit::fitFor(test, test.regions.front(), c.cut, W, H);
        ASSERT_TRUE(fit.has_value());
        // The table holds the fitted region alone, so the score cannot come from a default
        // rectangle.
        ConfCoordinate table = ConfCoordinate::empty("coordinate.json");
        table.addCoord(fit->region, fit->frameRect.top, fit->frameRect.bottom, fit->frameRect.left, fit->frameRect.right);
        for (const auto& p : RR::perturbations()) {
            // Screen, table and template stay the same for each perturbation; only the picture is
            // altered, and the score must still reach the test's own accuracy.
            const auto judged = RR::judgePerturbed(c.screen, table, test, fit->region, grey, p);
            EXPECT_GE(judged.score, test.accuracy) << p.name;
        }
    }
}
