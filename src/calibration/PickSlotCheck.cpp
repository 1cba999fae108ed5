/*
 * Locates a template on a selection picture and names the card slot it lies at, all measured from
 * cards already found. searchArea bounds the rows around the cards, find keeps the best match in
 * the area it is given, and slotAt turns that match's middle row into a slot.
 */
#include "calibration/PickSlotCheck.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "logic/ScreenLayout.h"
#include "logic/TemplateScore.h"

namespace PickSlotCheck {

using ScreenLayout::slotCount;
using ScreenLayout::slotPitch;

// Each slot's band starts half a gap above its card: with top 200 and gap 10, row 195 is slot 0
// and row 194 gives -1.
int slotAt(int y, const PartyFrame::Cards& cards) {
    const int start = cards.top - std::max(cards.gap(), 0) / 2;
    // Needed before the division, which rounds toward zero and would put rows just above the start
    // in slot 0.
    if (y < start) return -1;
    const int slot = (y - start) / slotPitch;
    return slot < slotCount ? slot : -1;
}

cv::Rect searchArea(const PartyFrame::Cards& cards, const cv::Size& frame) {
    const int top = cards.top - slotPitch / 2;
    const int bottom = cards.bottom() + slotPitch / 2;
    return cv::Rect(0, top, frame.width, bottom - top) & cv::Rect(cv::Point(0, 0), frame);
}

std::optional<Shown> find(const cv::Mat& bgr, const cv::Rect& areaRect, const cv::Mat& greyTemplate, double accuracy,
                          const PartyFrame::Cards& cards) {
    const cv::Rect area = areaRect & cv::Rect(0, 0, bgr.cols, bgr.rows);
    if (greyTemplate.empty() || area.width < greyTemplate.cols || area.height < greyTemplate.rows) return std::nullopt;
    const cv::Mat grey = TemplateScore::plainGrey(bgr(area));
    cv::Point at;
    const double best = TemplateScore::best(grey, greyTemplate, &at);
    // Written negated so that a NaN score is rejected too.
    if (!(best >= accuracy)) return std::nullopt;
    Shown shown;
    // The match position is relative to the clipped area, so its corner is added to get frame
    // coordinates.
    shown.place = cv::Rect(area.tl() + at, greyTemplate.size());
    shown.score = best;
    shown.slot = slotAt(shown.place.y + shown.place.height / 2, cards);
    return shown;
}

// The larger overhang counts, not the sum: 3 rows above and 5 below give 5.
int probesOffCards(const PartyFrame::Cards& cards) {
    const Coordinate probe = ScreenLayout::probeWindow(0);
    const int above = cards.top - probe.top;                      // the probe starts above the card
    const int below = probe.bottom - (cards.top + cards.height);  // the probe ends below it
    return std::max({above, below, 0});
}

}  // namespace PickSlotCheck
