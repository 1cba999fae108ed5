#include "logic/PickDecision.h"

namespace PickDecision {

PickReading readPicks(const std::function<int(int)>& readOne) {
    PickReading r;
    for (int k = 0; k < 4; ++k) {
        int slot = readOne(k);
        if (slot < 0) break;
        r.list[k] = slot;
        ++r.count;
    }
    return r;
}

PickAction decidePicks(const PickReading& reading, int recordedCount, const std::array<int, 4>& stored) {
    if ((recordedCount == 3 || recordedCount == 4) && reading.count == 0) return PickAction::Skip;
    if (reading.list == stored) return PickAction::Skip;
    return PickAction::Store;
}

}  // namespace PickDecision
