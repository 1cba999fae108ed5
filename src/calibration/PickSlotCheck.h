#pragma once

#include <array>
#include <optional>

#include <opencv2/core.hpp>

#include "calibration/PartyFrame.h"

// Whether the pick numbers are read beside the slots where the game shows
// them, and whether the near-white probe windows fall on the slots. The
// slots are told by the party's cards (PartyFrame), which do not move with
// banme1: a pick number found anywhere beside the party belongs to the slot
// whose row band holds it, and the tool must read it there.
namespace PickSlotCheck {

// The slot (0..5) whose band holds row `y`: slot k's band starts half a gap
// above card k and is one pitch high. -1 above the first or below the last.
int slotAt(int y, const PartyFrame::Cards& cards);

// Where a pick-number template shows in a frame.
struct Shown {
    int slot = -1;   // slot of the band it lies in, -1 outside the party's rows
    cv::Rect place;  // in the frame
    double score = 0;
};

// The rows of the frame searched for pick numbers: the party's rows with
// half a pitch of room; every column, wherever the game draws them.
cv::Rect searchArea(const PartyFrame::Cards& cards, const cv::Size& frame);

// Searches `bgr` (blue-green-red frame) in `area` for a pick-number template
// (grey, as TemplateReader gives it) by the plain test's rule; shown when
// its best score reaches `accuracy`. None when it is not shown or the
// template is missing or larger than the area.
std::optional<Shown> find(const cv::Mat& bgr, const cv::Rect& area, const cv::Mat& greyTemplate, double accuracy,
                          const PartyFrame::Cards& cards);

// How many rows the near-white probe windows lie outside their slots'
// cards (the same for all six, as both follow the pitch): 0 when each lies
// within its card's rows.
int probesOffCards(const PartyFrame::Cards& cards);

}  // namespace PickSlotCheck
