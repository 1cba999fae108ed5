#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "calibration/Checklist.h"
#include "other/ConfCoordinate.h"
#include "files/WorkFolders.h"

// Measures what the checklist says about the selection screenshots of a
// folder: how the party regions frame the party (PartyFrame) on the first
// one, and on every one whether the pick numbers shown are read beside their
// slots and whether the probe windows fall on the slots (PickSlotCheck).
namespace ChecklistSelection {

// A picture is a selection screenshot when the selection screen's test
// (sensyutu.jpg or sensyutu2.jpg in "sensyutu") passes on it. `table` must
// hold the derived pick-number regions; the templates are read from the
// template folders of `folders`. None when no picture of `pictures` is a
// selection screenshot, or when `cancel` is raised meanwhile.
std::optional<Checklist::Selection> measure(const std::vector<std::string>& pictures, const ConfCoordinate& table,
                                            const WorkFolders& folders, const std::atomic<bool>* cancel = nullptr);

// How the party region `region` (opoPokemon, myPokemon or mySensyutu) at
// `bounds` frames its party's `cards` (none: not found) in a frame of
// `frame` size: the opponent's party for opoPokemon, the player's for the
// others. The crop rule cuts the region.
Checklist::PartyFit judgeParty(const std::string& region, const Coordinate& bounds,
                               const std::optional<PartyFrame::Cards>& cards, const cv::Size& frame);

// The party regions measured, in this order.
const std::vector<std::string>& partyRegions();

// The party's cards that tell the slots: those near the party image
// (mySensyutu), else those near the player's party crop (myPokemon).
std::optional<PartyFrame::Cards> slotCards(const Checklist::Selection& selection);

}  // namespace ChecklistSelection
