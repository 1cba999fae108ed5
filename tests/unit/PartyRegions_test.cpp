// The party regions fitted to the cards of a selection screen, at the sizes
// the tool cuts: on the demo's screen and on layouts of the test's own.
#include <gtest/gtest.h>

#include "DemoScreens.h"
#include "DrawnParty.h"
#include "calibration/PartyRegions.h"
#include "logic/Crop.h"
#include "logic/PickStrip.h"
#include "logic/ScreenLayout.h"

#include <opencv2/imgproc.hpp>

namespace {

using ScreenLayout::frameHeight;
using ScreenLayout::frameWidth;

std::string text(const Coordinate& c) {
    return std::to_string(c.top) + "," + std::to_string(c.bottom) + "," + std::to_string(c.left) + "," +
           std::to_string(c.right);
}

Coordinate bounds(const cv::Rect& r) { return Coordinate{r.y, r.y + r.height, r.x, r.x + r.width}; }

// Layouts that share nothing with the demo: the player's cards as large as
// the tool's tiles, smaller, with a rim, near the frame's edge; the
// opponent's elsewhere and of another size.
const DrawnParty::Layout kTileSized{{{483, 201, 570, 105}, {120, 170, 200}}, {{1290, 187, 500, 92}, {90, 60, 150}}};
const DrawnParty::Layout kSmaller{{{95, 88, 548, 99}, {160, 200, 120}, true}, {{1111, 240, 611, 101}, {40, 150, 190}}};
const DrawnParty::Layout kAtTheEdge{{{3, 400, 541, 96}, {200, 150, 90}}, {{1370, 405, 547, 90}, {60, 60, 170}}};

}  // namespace

TEST(PartyRegions, FitsTheRegionsToTheCards) {
    const cv::Mat demo = DemoScreens::jpegRoundTrip(DemoScreens::selection({2, 0, 5}), 95);
    const cv::Mat tileSized = DrawnParty::selection(kTileSized);
    const cv::Mat smaller = DrawnParty::selection(kSmaller);
    const cv::Mat edge = DrawnParty::selection(kAtTheEdge);
    const struct {
        const char* name;
        const cv::Mat* frame;
        Coordinate opo, my, party;
    } cases[] = {
        // The demo's cards are the tiles themselves: the party image is the
        // bundled one; the crops frame the cards without the bundled margin.
        {"demo", &demo, {150, 820, 1320, 1860}, {150, 830, 560, 1130}, {150, 830, 560, 1130}},
        {"cards as large as the tiles", &tileSized, bounds(DrawnParty::cards(kTileSized.theirs)),
         bounds(DrawnParty::cards(kTileSized.mine)), {201, 881, 483, 1053}},
        // 22 columns and 6 rows of background shared on both sides.
        {"smaller cards with a rim", &smaller, bounds(DrawnParty::cards(kSmaller.theirs)),
         bounds(DrawnParty::cards(kSmaller.mine)), {85, 765, 84, 654}},
        // Centred it would start at column -11: moved in, never negative.
        {"cards at the frame's left edge", &edge, bounds(DrawnParty::cards(kAtTheEdge.theirs)),
         bounds(DrawnParty::cards(kAtTheEdge.mine)), {396, 1076, 0, 570}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fitted = PartyRegions::fit(*c.frame);
        ASSERT_EQ(fitted.size(), 3u);
        EXPECT_EQ(fitted[0].region, "opoPokemon");
        EXPECT_EQ(text(fitted[0].bounds), text(c.opo));
        EXPECT_EQ(fitted[1].region, "myPokemon");
        EXPECT_EQ(text(fitted[1].bounds), text(c.my));
        EXPECT_EQ(fitted[2].region, "mySensyutu");
        EXPECT_EQ(text(fitted[2].bounds), text(c.party));
    }
}

TEST(PartyRegions, ThePartyImageGivesWholeTilesOfTheCards) {
    // Cut by the crop rule from the frame, the fitted party image gives six
    // tiles that hold their cards and no black: a strip of four picks has
    // black only in the strip's own seams.
    const cv::Mat frame = DrawnParty::selection(kTileSized);
    const auto fitted = PartyRegions::fit(frame);
    ASSERT_EQ(fitted.size(), 3u);
    const cv::Mat party = Crop::cut(frame, fitted[2].bounds);
    ASSERT_EQ(party.cols, ScreenLayout::partyWidth);
    ASSERT_EQ(party.rows, ScreenLayout::partyHeight);
    const cv::Mat strip = PickStrip::compose(party, {5, 4, 1, 0}, 4);
    for (int i = 0; i < 4; ++i) {
        const cv::Rect tile(ScreenLayout::tileWidth * i, 0, ScreenLayout::tileWidth, ScreenLayout::tileHeight);
        cv::Mat grey;
        cv::cvtColor(strip(tile), grey, cv::COLOR_BGR2GRAY);
        double least = 0;
        cv::minMaxLoc(grey.col(0), &least);
        EXPECT_GT(least, 60) << "tile " << i << ": its first column is dark";
        cv::minMaxLoc(grey.col(grey.cols - 1), &least);
        EXPECT_GT(least, 60) << "tile " << i << ": its last column is dark";
        cv::minMaxLoc(grey.row(grey.rows - 1), &least);
        EXPECT_GT(least, 60) << "tile " << i << ": its last row is dark";
    }
}

TEST(PartyRegions, NothingWithoutParties) {
    EXPECT_TRUE(PartyRegions::fit(DemoScreens::battle()).empty());
    EXPECT_TRUE(PartyRegions::fit(DemoScreens::menu()).empty());
    EXPECT_TRUE(PartyRegions::fit(DemoScreens::battleStart()).empty());
    EXPECT_TRUE(PartyRegions::fit(cv::Mat()).empty());
}

TEST(PartyRegions, TilesKeepInsideTheFrame) {
    // Pure geometry: cards of other sizes, and cards near the frame's edges.
    const struct {
        int top, height, left, right;
        Coordinate party;
    } cases[] = {
        {150, 105, 560, 1130, {150, 830, 560, 1130}},  // the tiles themselves
        {150, 95, 600, 1140, {145, 825, 585, 1155}},   // 10 rows and 30 columns more: half each side
        {150, 96, 600, 1141, {146, 826, 586, 1156}},   // odd: the leftover pixel right and down
        {150, 110, 560, 1140, {152, 832, 565, 1135}},  // larger than a tile: cut alike on both sides
        {2, 95, 1400, 1910, {0, 680, 1350, 1920}},     // at the top right corner: moved in
        {410, 95, 20, 530, {400, 1080, 0, 570}},       // at the bottom left corner: moved in
    };
    for (const auto& c : cases) {
        PartyFrame::Cards cards;
        cards.top = c.top;
        cards.height = c.height;
        cards.left = c.left;
        cards.right = c.right;
        const Coordinate got = PartyRegions::tilesOf(cards, frameWidth, frameHeight);
        EXPECT_EQ(text(got), text(c.party)) << c.top << " " << c.height << " " << c.left << " " << c.right;
        EXPECT_EQ(text(PartyRegions::cropOf(cards)), text(Coordinate{c.top, c.top + 575 + c.height, c.left, c.right}));
    }
}

TEST(PartyRegions, TheUnseenLayoutGivesItsAnswerKey) {
    // The layout nobody calibrated for: the fitted regions are the answer
    // key's, on every selection screen of its match.
    const auto& unseen = DemoScreens::Layout::unseen();
    const auto key = DemoScreens::regions(unseen);
    auto keyed = [&key](const std::string& name) {
        const auto& r = key.at(name);
        return Coordinate{r.at("top").get<int>(), r.at("bottom").get<int>(), r.at("left").get<int>(),
                          r.at("right").get<int>()};
    };
    for (const auto& screen : DemoScreens::match(unseen)) {
        if (screen.name.rfind("selection", 0) != 0 || screen.name == "selection end") continue;
        SCOPED_TRACE(screen.name);
        const auto fitted = PartyRegions::fit(DemoScreens::jpegRoundTrip(screen.picture, 95));
        ASSERT_EQ(fitted.size(), 3u);
        for (const auto& f : fitted) EXPECT_EQ(text(f.bounds), text(keyed(f.region))) << f.region;
    }
}
