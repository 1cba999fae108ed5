/*
 * Maps pick-region names to party slots and fills a region table with the slots below the top one,
 * each being the top region moved down by whole slot pitches.
 */
#include "logic/PickRegions.h"

#include "logic/ScreenLayout.h"
#include "files/DataFileError.h"
#include "texts/CoreTexts.h"

using namespace ScreenLayout;

int pickRegionSlot(const std::string& name) {
    for (int slot = 0; slot < slotCount; ++slot)
        if (name == pickRegion(slot)) return slot;
    return -1;
}

// Slot 0 is read from the table and -1 is no pick region, so both give false.
bool isDerivedPickRegion(const std::string& name) { return pickRegionSlot(name) >= 1; }

Coordinate derivedPickRegion(const Coordinate& top, int slot) {
    // Widened before multiplying, so the product is not computed in int.
    const long long offset = static_cast<long long>(slotPitch) * slot;
    return Coordinate{saturatingAdd(top.top, offset), saturatingAdd(top.bottom, offset), top.left, top.right};
}

void addDerivedPickRegions(ConfCoordinate& table, const std::string& path) {
    const std::string baseName = pickRegion(0);
    auto it = table.dicCoord.find(baseName);
    if (it == table.dicCoord.end())
        throw DataFileError(path, CoreTexts::regionMissing(baseName), FailureKind::RegionFileUnusable);
    // Every derived region is computed from the top slot's region as stored,
    // before the crop rule.
    const Coordinate base = it->second;
    // Starts at 1 so that the top slot's own entry stays as stored.
    for (int slot = 1; slot < slotCount; ++slot) {
        const Coordinate c = derivedPickRegion(base, slot);
        table.addCoord(pickRegion(slot), c.top, c.bottom, c.left, c.right);
    }
}
