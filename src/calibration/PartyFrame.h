#pragma once

#include <array>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "other/Coordinate.h"

// How well the party regions frame the party on a selection screen: the two
// party crops (opoPokemon, myPokemon), written for the stream as they are,
// and the party image (mySensyutu), whose six tiles the pick strip is cut
// from.
//
// The measure looks for the parties' cards themselves, anywhere in the
// frame: six cards one above the other at the slot pitch, each card taller
// than the gap below it. A card's top and bottom are rows where the picture
// changes (after smoothing along the row, so that the grain of a capture does
// not count); the six tops and six bottoms at the pitch are looked for
// together, column by column, and the columns where all twelve show make a
// stack of cards. A card's left and right sides are columns where the
// picture changes along the cards' rows but not along the gaps between them:
// so the edge of a panel behind the whole party (which runs through the gaps
// too) is not taken for the cards' edge. Each edge is then placed to the
// pixel on the grey picture, by the mean change along the edge (grain cancels
// out, a straight edge does not): the outermost row or column where the
// change is at least half the strongest, so that a card's rim, or a blur
// that spreads the edge over two pixels, counts as card.
//
// From the cards and the region: each side's margin, the background the crop
// holds beyond the cards (negative where the crop cuts into them), judged
// against the gap between two cards, which the layout itself sets.
namespace PartyFrame {

enum Side { Top, Bottom, Left, Right };
inline constexpr int sideCount = 4;

// The six cards, in frame coordinates: card k covers rows
// top + pitch k .. top + pitch k + height - 1 and columns left .. right - 1.
// A side that could not be told has no value.
struct Cards {
    int top = 0;
    int height = 0;
    std::optional<int> left, right;
    double strength = 0;  // 0..1: how much of the tops and bottoms was found

    int gap() const;  // rows between two cards
    int bottom() const;  // one past the last card's last row
};

// Every stack of six cards that shows clearly in `bgr` (a frame,
// blue-green-red), strongest first; no two share a column. A stack is at
// least minStackWidth columns wide, so a column of pick marks is none.
inline constexpr int minStackWidth = 160;
std::vector<Cards> findStacks(const cv::Mat& bgr);

// The two parties of a selection screen: of the two strongest stacks, the
// left one is the player's, as the game shows it; a single stack is taken
// for the player's party.
struct Parties {
    std::optional<Cards> mine, theirs;
};
Parties findParties(const cv::Mat& bgr);

// The stack of cards in `bgr` that overlaps `near` (a region's rectangle in
// the frame) most; none when no stack overlaps it.
std::optional<Cards> findCards(const cv::Mat& bgr, const cv::Rect& near);

// The cards' rectangle in the frame: all six, from the first card's top to
// the last one's bottom (bottom and right one past the last pixel).
cv::Rect cardsRect(const Cards& cards);

// How a side of a crop lies against the cards.
enum class Fit {
    Fits,     // on the cards' edge, or with no more background than a gap
    Cuts,     // the crop cuts `pixels` off the cards
    Wide,     // the crop holds `pixels` of background beyond the cards, more than a gap and its tolerance
    Unknown,  // the cards' edge on this side was not found
};
struct SideFit {
    Fit fit = Fit::Unknown;
    int pixels = 0;  // Cuts, Wide: how far the side lies off
};

// Pixels a side may lie beyond a gap's width of background before it counts
// as running wide. A crop that cuts a single pixel of the cards cuts: the
// edges are placed to the pixel, and a region typed one short (the last
// pixel taken for the bound, which is one past it) must not pass.
inline constexpr int tolerance = 2;

// Margin (the crop's background beyond the cards, negative where it cuts
// into them) judged against the gap between two cards.
SideFit judgeMargin(int margin, int gap);

// The four sides of a party crop (`crop` in frame coordinates, as the crop
// rule cuts it) against the cards.
std::array<SideFit, sideCount> fitCrop(const cv::Rect& crop, const Cards& cards);

// The four sides of the party image's tiles: tile k is rows
// crop.y + pitch k .. + tile height - 1 and the tile's width from crop.x,
// clipped to `crop`. Only cutting counts, to the pixel: the tiles have the
// tool's fixed size, and the background a tile holds beside a smaller card
// is no fault.
// Top and Bottom say how many rows of the cards a tile leaves out above and
// below, Left and Right how many columns.
std::array<SideFit, sideCount> fitTiles(const cv::Rect& crop, const Cards& cards);

}  // namespace PartyFrame
