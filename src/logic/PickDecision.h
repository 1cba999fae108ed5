#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "logic/ScreenLayout.h"
#include "logic/TemplateCatalogue.h"

// The decisions of the pick-order reader, free of images and files, so that
// they can be checked by a table. MatchStep's pick reader asks them with the
// frame's tests; the calibration studio asks slotOfPick with the scores it
// shows.
namespace PickDecision {

// One reading of the pick numbers: entry k is the party slot that shows pick
// number k + 1, or -1; the slots fill the list from the front.
struct PickReading {
    ScreenLayout::PickList list = ScreenLayout::noPicks();
    int count = 0;
};

// Reads picks 0..3 in turn with `readOne` (pick index -> slot or -1) and stops
// at the first -1: later picks are not read, whatever the screen shows.
PickReading readPicks(const std::function<int(int)>& readOne);

// The party slot that shows pick index `pickIndex` (0..3): the first of its
// template's regions (the six slots, top slot first) in which `passes` says
// the template's test passes; -1 when none does.
int slotOfPick(int pickIndex,
               const std::function<bool(const TemplateCatalogue::TemplateTest&, const std::string& region)>& passes);

// The reading of one frame: nothing when the near-white probes are lit (a
// dialog covers the slots; `probesLit` is asked first and alone), otherwise
// readPicks with `readOne`.
std::optional<PickReading> readFrame(const std::function<bool()>& probesLit, const std::function<int(int)>& readOne);

enum class PickAction {
    Skip,   // write nothing, store nothing
    Store,  // write the strip (when the count changed), then store count and list
};

// Whether a new reading replaces the stored pick list. A reading of no picks
// after 3 or 4 recorded picks is ignored (the numbers vanish when the
// selection is confirmed); an unchanged list is ignored too.
PickAction decidePicks(const PickReading& reading, int recordedCount, const ScreenLayout::PickList& stored);

}  // namespace PickDecision
