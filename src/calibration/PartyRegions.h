#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "calibration/PartyFrame.h"
#include "other/Coordinate.h"

// The party regions fitted to the cards of a selection screen: the two
// party crops and the party image, at the sizes the tool cuts them. Pure
// functions of a picture; the studio shows the result and saves it on the
// user's word. All bounds in frame pixels (top, bottom, left, right; bottom
// and right one past the last pixel, as the region file has them).
namespace PartyRegions {

// A party crop (opoPokemon, myPokemon) that frames `cards` exactly: from the
// first card's top-left pixel to one past the last card's bottom-right
// pixel. The tool writes the crop for the stream as it is, so the crop holds
// all six cards and no background beside them.
Coordinate cropOf(const PartyFrame::Cards& cards);

// The party image (mySensyutu) for the player's `cards`: exactly
// ScreenLayout::partyWidth x partyHeight (570 x 680), so that its six tiles
// of 570 x 105 at the slot pitch are whole, each tile centred on its card
// (the background a smaller card leaves is shared equally, the leftover
// pixel going right and down). Kept inside a frame of frameWidth x
// frameHeight, moving rather than shrinking, since a negative bound would
// count from the far edge.
Coordinate tilesOf(const PartyFrame::Cards& cards, int frameWidth, int frameHeight);

// One fitted region.
struct Fitted {
    std::string region;  // "opoPokemon", "myPokemon" or "mySensyutu"
    Coordinate bounds;
    PartyFrame::Cards cards;  // the cards it was fitted to
};

// The party regions fitted to the cards found in `selection` (a selection
// screen, blue-green-red, 1920 x 1080): opoPokemon from the opponent's
// party, then myPokemon and mySensyutu from the player's (the parties as
// PartyFrame::findParties tells them). A party whose six cards do not show
// is left out: an empty list when none shows.
std::vector<Fitted> fit(const cv::Mat& selection);

}  // namespace PartyRegions
