// How the party regions frame the party's cards: on the demo's selection
// screen and on a layout of the test's own, with crops moved off.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "DemoScreens.h"
#include "calibration/PartyFrame.h"
#include "logic/ScreenLayout.h"

namespace {

using PartyFrame::Fit;
using PartyFrame::SideFit;

// Another game's layout: six cards of 600 x 88 with a one-pixel dark rim,
// 27 rows apart, on a framed panel, with grain over everything and a JPEG
// round trip as a capture gives it.
constexpr int kTop = 231, kLeft = 402, kWidth = 600, kHeight = 88;
// Draws the six cards at rows 231 + 115 * k, so the last one starts at row 806 and ends before row
// 894. The expected values in the tests below are computed from the same constants, so a change to
// the spacing of 115 has to be made there too.
cv::Mat otherLayout() {
    cv::Mat img(1080, 1920, CV_8UC3, cv::Scalar(40, 90, 60));
    cv::rectangle(img, cv::Rect(kLeft - 30, kTop - 25, kWidth + 60, 5 * 115 + kHeight + 50), cv::Scalar(70, 70, 70),
                  cv::FILLED);
    // The panel's light border runs parallel to the cards, 30 columns and 25 rows outside them. It
    // gives the picture straight edges that are not card edges, and the search must not take them
    // for the cards.
    cv::rectangle(img, cv::Rect(kLeft - 30, kTop - 25, kWidth + 60, 5 * 115 + kHeight + 50), cv::Scalar(200, 200, 200), 3);
    for (int k = 0; k < 6; ++k) {
        const cv::Rect card(kLeft, kTop + 115 * k, kWidth, kHeight);
        // Each card has its own fill, from (120, 160, 210) for the first to (220, 160, 85) for the
        // last, so no single colour marks a card.
        cv::rectangle(img, card, cv::Scalar(120 + 20 * k, 160, 210 - 25 * k), cv::FILLED);
        // The rim is drawn on the card's own outermost pixels, so the card's bounds include it:
        // column 402 is already rim.
        cv::rectangle(img, card, cv::Scalar(30, 30, 30), 1);
        cv::circle(img, card.tl() + cv::Point(50, 44), 30, cv::Scalar(40, 40, 90), cv::FILLED);
        cv::putText(img, "NAME " + std::to_string(k), card.tl() + cv::Point(110, 55), cv::FONT_HERSHEY_DUPLEX, 1.2,
                    cv::Scalar(20, 20, 20), 2);
    }
    cv::Mat grain(img.size(), CV_8UC3);
    // The upper bound is exclusive, so the grain is 0 to 20, and taking 10 off afterwards makes it
    // -10 to +10. An 8-bit picture can't hold negative grain, hence the two steps. The fixed seed
    // gives the same picture on every call.
    cv::RNG(7).fill(grain, cv::RNG::UNIFORM, 0, 21);
    cv::add(img, grain, img);
    cv::subtract(img, cv::Scalar::all(10), img);
    return DemoScreens::jpegRoundTrip(img, 90);
}

// Positive amounts move a side outwards, negative ones inwards; the opposite side stays where it
// is. A top of -25 on a crop at row 140 with 700 rows gives row 165 and 675 rows, still ending at
// 840.
cv::Rect grown(const cv::Rect& r, int top, int bottom, int left, int right) {
    return cv::Rect(r.x - left, r.y - top, r.width + left + right, r.height + top + bottom);
}

std::string describe(const std::array<SideFit, 4>& f) {
    std::string s;
    for (const SideFit& x : f)
        s += std::to_string(int(x.fit)) + ":" + std::to_string(x.pixels) + " ";
    return s;
}

}  // namespace

TEST(PartyFrame, JudgesAMarginAgainstTheGap) {
    // A negative margin means the crop cuts into the card, a positive one is background. With a
    // gap of 10 a margin of 12 still fits and 13 is wide, and then the whole margin is reported,
    // not the excess. Room that fits reports 0 pixels. A negative gap excuses nothing: 3 pixels
    // are already wide.
    const struct {
        int margin, gap;
        Fit fit;
        int pixels;
    } cases[] = {
        // A single pixel cut off the cards cuts: a bound typed one short.
        {0, 10, Fit::Fits, 0},  {-1, 10, Fit::Cuts, 1},  {-3, 10, Fit::Cuts, 3}, {12, 10, Fit::Fits, 0},
        {13, 10, Fit::Wide, 13}, {22, 20, Fit::Fits, 0}, {30, 20, Fit::Wide, 30}, {3, -4, Fit::Wide, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.margin) + " / " + std::to_string(c.gap));
        const SideFit f = PartyFrame::judgeMargin(c.margin, c.gap);
        EXPECT_EQ(f.fit, c.fit);
        EXPECT_EQ(f.pixels, c.pixels);
    }
}

TEST(PartyFrame, FindsTheCardsOnTheDemoAndOnAnotherLayout) {
    const cv::Mat demo = DemoScreens::jpegRoundTrip(DemoScreens::selection({0, 1, 2, 3}), 95);
    const cv::Mat other = otherLayout();
    const cv::Rect my(550, 140, 590, 700), opo(1300, 140, 580, 700), party(560, 150, 570, 680);
    const cv::Rect otherCards(kLeft, kTop, kWidth, 5 * 115 + kHeight);
    const struct {
        const char* name;
        const cv::Mat* frame;
        cv::Rect near;
        // The height is one card's, not the party's, and right is one past the last column, as in
        // the crops.
        int top, height, left, right;
    } cases[] = {
        {"demo, the player's party", &demo, my, 150, 105, 560, 1130},
        {"demo, the party image", &demo, party, 150, 105, 560, 1130},
        {"demo, the party image 40 rows low", &demo, party + cv::Point(0, 40), 150, 105, 560, 1130},
        {"demo, the opponent's party", &demo, opo, 150, 95, 1320, 1860},
        {"another layout, framed exactly", &other, otherCards, kTop, kHeight, kLeft, kLeft + kWidth},
        {"another layout, 10 px wide", &other, grown(otherCards, 10, 10, 10, 10), kTop, kHeight, kLeft, kLeft + kWidth},
        {"another layout, 30 px short", &other, grown(otherCards, -30, -30, -30, -30), kTop, kHeight, kLeft,
         kLeft + kWidth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rectangle only says where to look: the crop that is 30 px short lies inside the
        // cards, and their true edges outside it must still be found.
        const auto cards = PartyFrame::findCards(*c.frame, c.near);
        ASSERT_TRUE(cards);
        // To the pixel, through a capture's JPEG and a card's rim.
        EXPECT_EQ(cards->top, c.top);
        EXPECT_EQ(cards->height, c.height);
        // Both sides are optional and are dereferenced below, so a missing one has to end the test
        // here.
        ASSERT_TRUE(cards->left && cards->right);
        EXPECT_EQ(*cards->left, c.left);
        EXPECT_EQ(*cards->right, c.right);
    }
    // Screens without a party.
    EXPECT_FALSE(PartyFrame::findCards(DemoScreens::battle(), my));
    EXPECT_FALSE(PartyFrame::findCards(DemoScreens::menu(), party));
}

TEST(PartyFrame, CropsThatFitCutOrRunWide) {
    const cv::Mat demo = DemoScreens::jpegRoundTrip(DemoScreens::selection({0, 1}), 95);
    const cv::Mat other = otherLayout();
    const cv::Rect my(550, 140, 590, 700), opo(1300, 140, 580, 700);
    const cv::Rect otherCards(kLeft, kTop, kWidth, 5 * 115 + kHeight);
    const SideFit ok{Fit::Fits, 0};
    auto wide = [](int px) { return SideFit{Fit::Wide, px}; };
    auto cuts = [](int px) { return SideFit{Fit::Cuts, px}; };
    // Room is judged against the gap between the cards. The demo's player cards are 105 high at a
    // spacing of 115, a gap of 10, so 20 px of room is wide. The opponent's are 95 high, a gap of
    // 20: grown by 10, the top has 20 and fits, while the other sides have 30 and don't.
    const struct {
        const char* name;
        const cv::Mat* frame;
        cv::Rect crop;
        std::array<SideFit, 4> fit;  // top, bottom, left, right
    } cases[] = {
        {"demo regions", &demo, my, {ok, ok, ok, ok}},
        {"demo opponent", &demo, opo, {ok, ok, ok, ok}},
        {"demo, 10 px wider on every side", &demo, grown(my, 10, 10, 10, 10), {wide(20), wide(20), wide(20), wide(20)}},
        {"demo opponent, 10 px wider", &demo, grown(opo, 10, 10, 10, 10), {ok, wide(30), wide(30), wide(30)}},
        {"demo, cut 15 px at the top and left", &demo, grown(my, -25, 0, -25, 0), {cuts(15), ok, cuts(15), ok}},
        {"another layout, exact", &other, otherCards, {ok, ok, ok, ok}},
        {"another layout, 10 px wider", &other, grown(otherCards, 10, 10, 10, 10), {ok, ok, ok, ok}},
        {"another layout, 40 px wider", &other, grown(otherCards, 40, 40, 40, 40),
         {wide(40), wide(40), wide(40), wide(40)}},
        {"another layout, cut 8 px on the right", &other, grown(otherCards, 0, 0, 0, -8), {ok, ok, ok, cuts(8)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The crop under test is also the place to search, so even a wrong crop has to lead to the
        // cards before it can be measured against them.
        const auto cards = PartyFrame::findCards(*c.frame, c.crop);
        ASSERT_TRUE(cards);
        const auto fit = PartyFrame::fitCrop(c.crop, *cards);
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(fit[s].fit, c.fit[s].fit) << describe(fit);
            // The verdict must match exactly, but the pixel count may be one off.
            EXPECT_NEAR(fit[s].pixels, c.fit[s].pixels, 1) << describe(fit);
        }
    }
}

TEST(PartyFrame, TilesOfThePartyImage) {
    const cv::Mat demo = DemoScreens::jpegRoundTrip(DemoScreens::selection({}), 95);
    const cv::Rect party(560, 150, 570, 680);
    const SideFit ok{Fit::Fits, 0};
    auto cuts = [](int px) { return SideFit{Fit::Cuts, px}; };
    // Background inside a tile is not reported as wide, unlike for a crop: 30 columns to the
    // right, the tiles lose 30 on the left and run 30 past the cards on the right, yet the right
    // side is expected to fit.
    const struct {
        const char* name;
        cv::Rect crop;
        std::array<SideFit, 4> fit;
    } cases[] = {
        {"the demo's", party, {ok, ok, ok, ok}},
        {"20 rows low: each tile loses its card's top", party + cv::Point(0, 20), {cuts(20), ok, ok, ok}},
        {"20 rows high: each tile loses its card's bottom", party + cv::Point(0, -20), {ok, cuts(20), ok, ok}},
        // The last card ends 280 rows below the crop.
        {"400 rows only: the last tiles are cut off", cv::Rect(560, 150, 570, 400), {ok, cuts(280), ok, ok}},
        {"30 columns right", party + cv::Point(30, 0), {ok, ok, cuts(30), ok}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cards = PartyFrame::findCards(demo, c.crop);
        ASSERT_TRUE(cards);
        // Shifted 20 rows down, the first tile covers rows 170 to 274 while its card covers 150 to
        // 254, so the top loses 20 and the bottom loses nothing.
        const auto fit = PartyFrame::fitTiles(c.crop, *cards);
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(fit[s].fit, c.fit[s].fit) << describe(fit);
            EXPECT_NEAR(fit[s].pixels, c.fit[s].pixels, 1) << describe(fit);
        }
    }
}
