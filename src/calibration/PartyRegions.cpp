#include "calibration/PartyRegions.h"

#include <algorithm>

#include "logic/ScreenLayout.h"

namespace PartyRegions {

namespace {

// The start of a span of `length` pixels centred on [first, end), moved to
// lie inside 0 .. limit where it can.
int centred(int first, int end, int length, int limit) {
    const int start = first - (length - (end - first)) / 2;
    return std::clamp(start, 0, std::max(0, limit - length));
}

}  // namespace

Coordinate cropOf(const PartyFrame::Cards& cards) {
    const cv::Rect r = PartyFrame::cardsRect(cards);
    return Coordinate{r.y, r.y + r.height, r.x, r.x + r.width};
}

Coordinate tilesOf(const PartyFrame::Cards& cards, int frameWidth, int frameHeight) {
    using namespace ScreenLayout;
    const cv::Rect r = PartyFrame::cardsRect(cards);
    // Centred on the first card: every tile then lies on its card alike.
    const int top = centred(cards.top, cards.top + cards.height, tileHeight, frameHeight - (partyHeight - tileHeight));
    const int left = centred(r.x, r.x + r.width, partyWidth, frameWidth);
    return Coordinate{top, top + partyHeight, left, left + partyWidth};
}

std::vector<Fitted> fit(const cv::Mat& selection) {
    std::vector<Fitted> out;
    const PartyFrame::Parties parties = PartyFrame::findParties(selection);
    if (parties.theirs) out.push_back({"opoPokemon", cropOf(*parties.theirs), *parties.theirs});
    if (parties.mine) {
        out.push_back({"myPokemon", cropOf(*parties.mine), *parties.mine});
        out.push_back({ScreenLayout::partyRegion, tilesOf(*parties.mine, selection.cols, selection.rows), *parties.mine});
    }
    return out;
}

}  // namespace PartyRegions
