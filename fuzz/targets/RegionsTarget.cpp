// Any bytes as the region file: loading fails only with DataFileError, and
// every loaded region crops to a rectangle inside the frame.
#include "FuzzTargets.h"
#include <cstdlib>

#include <string>

#include "other/ConfCoordinate.h"
#include "logic/Crop.h"
#include "files/DataFileError.h"

int FuzzTargets::regions(const uint8_t* data, size_t size) {
    try {
        const ConfCoordinate table =
            ConfCoordinate::fromText(std::string(reinterpret_cast<const char*>(data), size), "coordinate.json");
        for (const auto& [name, c] : table.dicCoord) {
            cv::Rect r = Crop::rect(c, 1080, 1920);
            if (r.x < 0 || r.y < 0 || r.width < 0 || r.height < 0 || r.x + r.width > 1920 || r.y + r.height > 1080)
                std::abort();
        }
    } catch (const DataFileError&) {
    }
    return 0;
}
