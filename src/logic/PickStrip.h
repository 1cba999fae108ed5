#pragma once

#include <array>

#include <opencv2/core.hpp>

#include "logic/ScreenLayout.h"

// The picture of the pick strip, in memory: the tiles of the picked party
// slots side by side in pick order. The tool writes it to its output folder;
// the calibration studio shows it.
namespace PickStrip {

// The strip of the first `count` picks of `picks` (slot indices, -1 ends the
// list) cut from `partyImg` (the party region's crop, blue-green-red): a
// canvas of ScreenLayout::stripHeight rows and stripPitch * count + 1
// columns, black where a tile reaches beyond the party image. Throws
// std::invalid_argument for a count outside 0..4 or a negative slot index.
cv::Mat compose(const cv::Mat& partyImg, const ScreenLayout::PickList& picks, int count);

}  // namespace PickStrip
