#pragma once

#include <string>

#include "other/ConfCoordinate.h"
#include "other/Coordinate.h"

// The pick-number regions of the party slots: "banme1" (slot 0) is written in
// the region file; banme2..banme6 are derived from it, slot n moved down n
// slot pitches (ScreenLayout). The recognition and the calibration studio
// both derive them here, so that they always agree.

// The party slot (0..5) of a pick-number region's name, -1 for any other name.
int pickRegionSlot(const std::string& name);

// Whether `name` is one of the derived regions banme2..banme6. A region of
// such a name written in the file is replaced by the derived one.
bool isDerivedPickRegion(const std::string& name);

// The region of party slot `slot` (1..5) derived from the top slot's region
// as written, before the crop rule. The sums saturate, so that huge bounds
// cannot overflow.
Coordinate derivedPickRegion(const Coordinate& top, int slot);

// Adds (or replaces) banme2..banme6 in `table` from its banme1. Throws
// DataFileError (RegionFileUnusable, naming `path`) when there is no banme1.
void addDerivedPickRegions(ConfCoordinate& table, const std::string& path);
