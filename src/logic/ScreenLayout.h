#pragma once

#include <array>
#include <climits>
#include <string>

#include "other/Coordinate.h"

// Where things lie on the game's screens, in pixels of the frame: the frame
// itself, the player's six party slots with their pick-number regions, the
// near-white probe windows beside them, and the tiles of the pick strip. The
// regions of the region file are data; these are the fixed parts of the
// layout that the recognition, the calibration programs, the demo screens
// and the benchmark share.
namespace ScreenLayout {

// The frame as the recognition source delivers it.
inline constexpr int frameWidth = 1920;
inline constexpr int frameHeight = 1080;
// Whether a picture of `cols` x `rows` pixels has the frame's size: the one
// size that the recognition, the calibration and the replay accept.
constexpr bool isFrameSize(long long cols, long long rows) { return cols == frameWidth && rows == frameHeight; }

// The player's party: six slots one above the other, 115 rows apart.
inline constexpr int slotCount = 6;
inline constexpr int slotPitch = 115;
// The picks: four of the six party members, in pick order. A pick list holds
// in entry k the party slot that shows pick number k + 1, or -1 for none.
inline constexpr int pickCount = 4;
using PickList = std::array<int, pickCount>;
constexpr PickList noPicks() {
    PickList list{};
    for (int& slot : list) slot = -1;
    return list;
}
// A slot's tile in the party image (region "mySensyutu").
inline constexpr int tileWidth = 570;
inline constexpr int tileHeight = 105;
// The party image holds all six tiles whole from this size on.
inline constexpr int partyWidth = tileWidth;
inline constexpr int partyHeight = slotPitch * (slotCount - 1) + tileHeight;
inline constexpr const char* partyRegion = "mySensyutu";

// The pick-number region of a party slot: "banme1" for slot 0 comes from the
// region file; the others are derived from it, slot n moved down n pitches.
inline std::string pickRegion(int slot) { return "banme" + std::to_string(slot + 1); }

// A bound moved by a number of pitches; the sum saturates, so that huge
// bounds read from a file cannot overflow.
constexpr int saturatingAdd(int a, long long b) {
    const long long v = static_cast<long long>(a) + b;
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// The pick strip: a tile every 575 columns (5 black columns after each tile,
// one more at the right end) on a canvas of 106 rows (one black row below).
inline constexpr int stripPitch = 575;
inline constexpr int stripHeight = 106;

// The near-white probe windows, one beside each party slot: while a dialog
// covers the slots, these light up and the pick numbers are not read.
inline constexpr int probeTop = 165;
inline constexpr int probeRows = 10;
inline constexpr int probeLeft = 1144;
inline constexpr int probeCols = 9;
// A pixel is near-white when each channel is at least this.
inline constexpr int nearWhiteLow = 240;
// A window lights up when it holds more than this many non-zero channel
// values (each near-white pixel adds three: 24 pixels and more).
inline constexpr int nearWhiteLimit = 70;

// Probe window n (0..5) in frame coordinates: rows 165 + 115 n .. 174 + 115 n,
// columns 1144 .. 1152.
constexpr Coordinate probeWindow(int n) {
    const int top = probeTop + slotPitch * n;
    return Coordinate{top, top + probeRows, probeLeft, probeLeft + probeCols};
}

}  // namespace ScreenLayout
