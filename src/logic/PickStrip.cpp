#include "logic/PickStrip.h"

#include <stdexcept>
#include <string>

#include "logic/ScreenLayout.h"
#include "logic/Crop.h"

namespace PickStrip {

using namespace ScreenLayout;

cv::Mat compose(const cv::Mat& partyImg, const ScreenLayout::PickList& picks, int count) {
    if (count < 0 || count > ScreenLayout::pickCount) throw std::invalid_argument("pick count out of range: " + std::to_string(count));
    // OpenCV's encoder takes blue-green-red, the order of the party image,
    // so the tiles are pasted as they are and the file shows true colours.
    cv::Mat canvas(stripHeight, stripPitch * count + 1, CV_8UC3, cv::Scalar::all(0));
    const cv::Rect canvasRect(0, 0, canvas.cols, canvas.rows);
    int i = 0;
    for (int s : picks) {
        if (s == -1) break;
        if (s < 0) throw std::invalid_argument("pick list value out of range: " + std::to_string(s));
        const int top = saturatingAdd(0, static_cast<long long>(slotPitch) * s);
        // The crop rule clamps at the party image's edges; bounds are not
        // negative here, so the visible part starts at the tile's corner and
        // whatever lies beyond the image stays black.
        cv::Mat tile = Crop::cut(partyImg, {top, saturatingAdd(top, tileHeight), 0, tileWidth});
        if (!tile.empty()) {
            cv::Rect dst = cv::Rect(tileWidth * i, 0, tile.cols, tile.rows) & canvasRect;
            if (dst.area() > 0) tile(cv::Rect(0, 0, dst.width, dst.height)).copyTo(canvas(dst));
        }
        ++i;
    }
    return canvas;
}

}  // namespace PickStrip
