// Whether the pick numbers are read beside the slots that show them, and
// whether the probe windows fall on the slots, told by the party's cards.
#include <gtest/gtest.h>

#include "CalibrationTree.h"
#include "calibration/PickSlotCheck.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateReader.h"

namespace {

PartyFrame::Cards cards(int top, int height) {
    PartyFrame::Cards c;
    c.top = top;
    c.height = height;
    return c;
}

}  // namespace

TEST(PickSlotCheck, SlotOfARowAndTheProbes) {
    // The demo's cards: 105 rows from row 150, a gap of 10.
    const struct {
        int y, slot;
    } rows[] = {{144, -1}, {145, 0}, {150, 0}, {259, 0}, {260, 1}, {374, 1}, {375, 2}, {834, 5}, {835, -1}};
    for (const auto& r : rows) EXPECT_EQ(PickSlotCheck::slotAt(r.y, cards(150, 105)), r.slot) << r.y;

    // The probe windows: rows 165..174 beside slot 0, at the pitch.
    const struct {
        int top, height, off;
    } probes[] = {
        {150, 105, 0},   // the demo
        {165, 10, 0},    // exactly the probe's rows
        {166, 100, 1},   // one row below the probe's top
        {70, 105, 0},    // the probe in the last rows of the card
        {60, 100, 15},   // the card ends at 160: the probe 15 rows below it
        {230, 80, 65},   // another layout, its cards lower
    };
    for (const auto& p : probes)
        EXPECT_EQ(PickSlotCheck::probesOffCards(cards(p.top, p.height)), p.off) << p.top << " " << p.height;
}

class PickSlotCheckTest : public CalibrationTest {};

TEST_F(PickSlotCheckTest, FindsTheNumbersBesideTheirSlots) {
    const WorkFolders folders = tree.folders();
    TemplateReader reader;
    // Pick 1 beside the third slot, pick 2 beside the first, pick 3 beside the sixth.
    const cv::Mat frame = DemoScreens::jpegRoundTrip(DemoScreens::selection({2, 0, 5}), 95);
    const PartyFrame::Cards party = cards(150, 105);
    const cv::Rect area = PickSlotCheck::searchArea(party, frame.size());
    EXPECT_EQ(area, cv::Rect(0, 150 - 57, 1920, 680 + 114));
    const int want[4] = {2, 0, 5, -1};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const auto& t = TemplateCatalogue::pick(k);
        const auto shown = PickSlotCheck::find(frame, area, reader.grey(TemplateCatalogue::path(t, folders)),
                                               t.accuracy, party);
        if (want[k] < 0) {
            EXPECT_FALSE(shown);
            continue;
        }
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->slot, want[k]);
        EXPECT_GE(shown->score, t.accuracy);
    }
    // A missing template is not shown anywhere.
    EXPECT_FALSE(PickSlotCheck::find(frame, area, cv::Mat(), 0.85, party));
}
