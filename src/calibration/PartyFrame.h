#pragma once

#include <array>
#include <optional>

#include <opencv2/core.hpp>

#include "other/Coordinate.h"

// How well the party regions frame the party on a selection screen: the two
// party crops (opoPokemon, myPokemon), written for the stream as they are,
// and the party image (mySensyutu), whose six tiles the pick strip is cut
// from.
//
// The measure looks for the party's cards themselves near a region: six
// cards one above the other at the slot pitch, each card taller than the gap
// below it. A card's top and bottom are rows where the picture changes along
// most of the region's width (after smoothing along the row, so that the
// grain of a capture does not count); the six tops and six bottoms at the
// pitch are looked for together. A card's left and right sides are columns
// where the picture changes along the cards' rows but not along the gaps
// between them: so the edge of a panel behind the whole party (which runs
// through the gaps too) is not taken for the cards' edge.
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

// Searches `bgr` (a frame, blue-green-red) for the party's cards near
// `near` (a region's rectangle in the frame): their tops within a slot pitch
// of its top, their sides within `sideReach` columns of its sides. None when
// no stack of six cards shows clearly.
inline constexpr int sideReach = 57;
std::optional<Cards> findCards(const cv::Mat& bgr, const cv::Rect& near);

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

// Pixels a side may lie inside the cards, or beyond a gap's width of
// background, before it counts as cutting or running wide: the blur of a
// capture spreads an edge over a pixel or two.
inline constexpr int tolerance = 2;

// Margin (the crop's background beyond the cards, negative where it cuts
// into them) judged against the gap between two cards.
SideFit judgeMargin(int margin, int gap);

// The four sides of a party crop (`crop` in frame coordinates, as the crop
// rule cuts it) against the cards.
std::array<SideFit, sideCount> fitCrop(const cv::Rect& crop, const Cards& cards);

// The four sides of the party image's tiles: tile k is rows
// crop.y + pitch k .. + tile height - 1 and the tile's width from crop.x,
// clipped to `crop`. Only cutting counts: the tiles have the tool's fixed
// size, and the background a tile holds beside a smaller card is no fault.
// Top and Bottom say how many rows of the cards a tile leaves out above and
// below, Left and Right how many columns.
std::array<SideFit, sideCount> fitTiles(const cv::Rect& crop, const Cards& cards);

}  // namespace PartyFrame
