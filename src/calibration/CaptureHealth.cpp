/*
 * Judges a picture twice over, once for its colour range and once for whether it was scaled up,
 * then checks region by region whether the thresholded tests could match. The range comes from a
 * grey histogram whose extreme ends are left out; the sharpness comes from the spectra of square
 * tiles, as the ratio of fine to coarse detail. measure runs both on the whole picture and repeats
 * the level count on each region's crop. Both verdicts stay Unknown when the picture holds too
 * little to tell.
 */
#include "calibration/CaptureHealth.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "logic/TemplateScore.h"
#include "logic/Crop.h"

namespace CaptureHealth {

namespace {

using Histogram = std::array<long long, 256>;

Histogram histogramOf(const cv::Mat& grey) {
    Histogram h{};
    for (int y = 0; y < grey.rows; ++y) {
        const uchar* row = grey.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x) ++h[row[x]];
    }
    return h;
}

}  // namespace

Levels levels(const cv::Mat& bgr) {
    Levels l;
    if (bgr.empty()) return l;
    const cv::Mat grey = TemplateScore::nitikaGrey(bgr);
    const Histogram h = histogramOf(grey);
    l.pixels = static_cast<long long>(grey.total());
    const long long skip = ringingAllowance(l.pixels);
    // The first level from each end past which more than `skip` pixels lie.
    long long seen = 0;
    // A picture with pixels always holds more of them than the allowance, so both loops stop at a
    // level. With a skip of 10 and counts of 4, 5 and 6 at levels 0, 1 and 2, the sum runs 4, 9,
    // 15 and darkest becomes 2. A crop of fewer than 2000 pixels has a skip of 0, which gives its
    // plain minimum and maximum.
    for (int v = 0; v < 256; ++v)
        if ((seen += h[v]) > skip) {
            l.darkest = v;
            break;
        }
    seen = 0;
    for (int v = 255; v >= 0; --v)
        if ((seen += h[v]) > skip) {
            l.brightest = v;
            break;
        }
    for (int v = TemplateScore::brightThreshold + 1; v < 256; ++v) l.aboveThreshold += h[v];
    return l;
}

// The threshold check must come first: once it fails, brightest cannot exceed 240, so Limited
// means 234 to 240. A full frame with 481 pixels above 240 stays under its allowance of 1036 and
// is Limited if brightest is 235.
Range rangeOf(const Levels& l) {
    if (l.pixels == 0) return Range::Unknown;
    if (l.thresholdReached()) return Range::Full;
    return l.brightest >= nearLimitedWhite ? Range::Limited : Range::Unknown;
}

const char* rangeName(Range range) {
    switch (range) {
    case Range::Full: return "full";
    case Range::Limited: return "limited";
    case Range::Unknown: return "unknown";
    }
    return "";
}

const char* sharpnessName(Sharpness s) {
    switch (s) {
    case Sharpness::Sharp: return "sharp";
    case Sharpness::Upscaled: return "upscaled";
    case Sharpness::Unknown: return "unknown";
    }
    return "";
}

namespace {

constexpr int tileSize = 64;

// Which ring of a tile's spectrum each coefficient lies in, by its larger
// frequency (cycles per pixel, either axis): the coarse detail that every
// capture size holds, and the fine detail above what 1280 x 720 holds. The
// fine ring stays clear of the limit (a third), where scaling filters roll
// off.
enum Ring : uchar { None = 0, Coarse = 1, Fine = 2 };
constexpr double coarseFrom = 0.06, coarseTo = 0.20, fineFrom = 0.375;

// Indices above n / 2 are negative frequencies, so 63 of 64 counts as -1/64. Taking the larger
// axis makes the rings square. For n = 64 the coarse ring holds frequency indices 4 to 12 and the
// fine ring 25 to 32; index 24 is exactly 0.375 and stays out.
cv::Mat ringsOf(int n) {
    cv::Mat rings(n, n, CV_8U, cv::Scalar(0));
    for (int v = 0; v < n; ++v)
        for (int u = 0; u < n; ++u) {
            const double fu = std::abs((u <= n / 2 ? u : u - n) / double(n));
            const double fv = std::abs((v <= n / 2 ? v : v - n) / double(n));
            const double r = std::max(fu, fv);
            uchar ring = None;
            if (r >= coarseFrom && r <= coarseTo) ring |= Coarse;
            if (r > fineFrom) ring |= Fine;
            rings.at<uchar>(v, u) = ring;
        }
    return rings;
}

struct TileEnergy {
    double coarse = 0, fine = 0;
};

// The share of the fine ring's energy in the coarse ring's, over the
// sharpest tenth (at least one) of the tiles listed.
double sharpestShare(std::vector<TileEnergy> tiles) {
    // Dividing by coarse needs it above zero, or a NaN could break the sort's ordering. detailOf
    // ensures this by listing only tiles that reach its energy floor.
    std::sort(tiles.begin(), tiles.end(),
              [](const TileEnergy& a, const TileEnergy& b) { return a.fine / a.coarse > b.fine / b.coarse; });
    // 480 busy tiles give 48, and 8 give 1 through the max. Energies are summed before dividing,
    // so a tile with strong detail weighs more than a faint one.
    const size_t n = std::max<size_t>(1, tiles.size() / 10);
    double f = 0, c = 0;
    for (size_t i = 0; i < n; ++i) {
        f += tiles[i].fine;
        c += tiles[i].coarse;
    }
    return c > 0 ? f / c : 0;
}

}  // namespace

Detail detailOf(const cv::Mat& bgr) {
    Detail d;
    if (bgr.cols < tileSize || bgr.rows < tileSize) return d;
    static const cv::Mat rings = ringsOf(tileSize);
    cv::Mat window;
    cv::createHanningWindow(window, cv::Size(tileSize, tileSize), CV_32F);
    cv::Mat grey8, grey;
    cv::cvtColor(bgr, grey8, cv::COLOR_BGR2GRAY);
    grey8.convertTo(grey, CV_32F);
    // Parseval: a tile's spectral energy is its pixel count times the sum of
    // its squared values; the floor is a mean square in the coarse ring.
    const double n = double(tileSize) * tileSize;
    const double floor = busyTileEnergy * n * n;
    std::vector<TileEnergy> busy;
    cv::Mat tile, spectrum;
    for (int y = 0; y + tileSize <= grey.rows; y += tileSize)
        for (int x = 0; x + tileSize <= grey.cols; x += tileSize) {
            grey(cv::Rect(x, y, tileSize, tileSize)).copyTo(tile);
            // The mean goes before the window is applied; otherwise the window would spread the
            // tile's brightness into frequencies other than zero.
            tile -= cv::mean(tile)[0];
            tile = tile.mul(window);
            // The complex output holds the full 64 x 64 spectrum instead of OpenCV's packed half,
            // so its indices line up with those of rings.
            cv::dft(tile, spectrum, cv::DFT_COMPLEX_OUTPUT);
            TileEnergy e;
            for (int v = 0; v < tileSize; ++v) {
                const cv::Vec2f* row = spectrum.ptr<cv::Vec2f>(v);
                const uchar* ring = rings.ptr<uchar>(v);
                for (int u = 0; u < tileSize; ++u) {
                    if (!ring[u]) continue;
                    const double p = double(row[u][0]) * row[u][0] + double(row[u][1]) * row[u][1];
                    if (ring[u] & Coarse) e.coarse += p;
                    if (ring[u] & Fine) e.fine += p;
                }
            }
            if (e.coarse >= floor) busy.push_back(e);
        }
    d.busyTiles = int(busy.size());
    // busyTiles is already set, so a caller can see how few tiles counted even though the
    // sharpness stays Unknown.
    if (d.busyTiles < leastBusyTiles) return d;
    d.fineShare = sharpestShare(std::move(busy));
    d.sharpness = d.fineShare > fineShareLimit ? Sharpness::Sharp : Sharpness::Upscaled;
    return d;
}

Sharpness folderSharpness(const std::vector<Sharpness>& pictures) {
    if (std::find(pictures.begin(), pictures.end(), Sharpness::Sharp) != pictures.end()) return Sharpness::Sharp;
    if (std::find(pictures.begin(), pictures.end(), Sharpness::Upscaled) != pictures.end()) return Sharpness::Upscaled;
    return Sharpness::Unknown;
}

Health measure(const cv::Mat& bgr, const ConfCoordinate& table) {
    Health h;
    h.levels = levels(bgr);
    h.range = rangeOf(h.levels);
    h.detail = detailOf(bgr);
    for (const auto& test : TemplateCatalogue::all()) {
        if (!test.thresholded) continue;
        for (const auto& region : test.regions) {
            RegionLight light;
            light.test = &test;
            light.region = region;
            const auto it = table.dicCoord.find(region);
            // A region that is not in the table still gets its row, with present false and no
            // pixels, so canFire answers false. Otherwise the ringing allowance follows the crop's
            // own size: 10 pixels for a crop of 200 x 100.
            if (it != table.dicCoord.end() && !bgr.empty()) {
                const cv::Mat crop = Crop::cut(bgr, it->second);
                light.present = !crop.empty();
                light.levels = levels(crop);
            }
            h.thresholded.push_back(light);
        }
    }
    return h;
}

cv::Mat toLimited(const cv::Mat& bgr) {
    cv::Mat out;
    const double span = limitedWhite - limitedBlack;
    bgr.convertTo(out, -1, span / 255.0, limitedBlack);
    return out;
}

cv::Mat toFull(const cv::Mat& bgr) {
    cv::Mat out;
    const double gain = 255.0 / (limitedWhite - limitedBlack);
    // On 8-bit pictures 16 becomes 0 and 235 becomes 255, while values outside that span saturate:
    // 10 would give about -7 and ends at 0.
    bgr.convertTo(out, -1, gain, -limitedBlack * gain);
    return out;
}

Range folderRange(const std::vector<Range>& pictures) {
    if (std::find(pictures.begin(), pictures.end(), Range::Full) != pictures.end()) return Range::Full;
    if (std::find(pictures.begin(), pictures.end(), Range::Limited) != pictures.end()) return Range::Limited;
    return Range::Unknown;
}

}  // namespace CaptureHealth
