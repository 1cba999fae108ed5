/*
 * Turns the answers of caller-supplied tests into a pick list and decides whether that list
 * replaces the stored one; it keeps no state of its own.
 */
#include "logic/PickDecision.h"

namespace PickDecision {

PickReading readPicks(const std::function<int(int)>& readOne) {
    PickReading r;
    for (int k = 0; k < ScreenLayout::pickCount; ++k) {
        int slot = readOne(k);
        if (slot < 0) break;
        // Entries fill without gaps, so count is also the index of the next free entry.
        r.list[k] = slot;
        ++r.count;
    }
    return r;
}

int slotOfPick(int pickIndex,
               const std::function<bool(const TemplateCatalogue::TemplateTest&, const std::string& region)>& passes) {
    const TemplateCatalogue::TemplateTest& t = TemplateCatalogue::pick(pickIndex);
    for (std::size_t n = 0; n < t.regions.size(); ++n)
        if (passes(t, t.regions[n])) return static_cast<int>(n);
    return -1;
}

std::optional<PickReading> readFrame(const std::function<bool()>& probesLit, const std::function<int(int)>& readOne) {
    if (probesLit()) return std::nullopt;
    return readPicks(readOne);
}

PickAction decidePicks(const PickReading& reading, int recordedCount, const ScreenLayout::PickList& stored) {
    // With 4 recorded, an empty reading keeps the stored list; with 2 recorded, the same reading
    // differs from a stored non-empty list and is stored.
    if ((recordedCount == ScreenLayout::pickCount - 1 || recordedCount == ScreenLayout::pickCount) && reading.count == 0) return PickAction::Skip;
    if (reading.list == stored) return PickAction::Skip;
    return PickAction::Store;
}

}  // namespace PickDecision
