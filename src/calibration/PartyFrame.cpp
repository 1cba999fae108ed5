#include "calibration/PartyFrame.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "logic/ScreenLayout.h"

namespace PartyFrame {

namespace {

using ScreenLayout::slotCount;
using ScreenLayout::slotPitch;

// Smoothing along an edge before the change across it is taken: the grain of
// a capture (a few grey levels from pixel to pixel) averages out, a straight
// edge does not.
constexpr int kRowSmoothing = 15;     // along a row, for the cards' tops and bottoms
constexpr int kColumnSmoothing = 5;   // along a column, for their sides
// The change between two pixels, after smoothing: the sum of the three
// channels' differences, counted up to kFullStep (a change that large counts
// as a whole edge, a smaller one as part of one).
constexpr int kFullStep = 30;
// The least share of the tops and bottoms that must show, and the least lead
// of a side's column over the gaps' rows.
constexpr double kLeast = 0.5;
constexpr double kLeastSide = 0.35;
// Rows at the ends of a card or gap that the column smoothing mixes with
// its neighbour.
constexpr int kInset = kColumnSmoothing / 2;

double change(const cv::Vec3s& a, const cv::Vec3s& b) {
    const int d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    return double(std::min(d, kFullStep)) / kFullStep;
}

cv::Mat smoothed(const cv::Mat& bgr, cv::Size kernel) {
    cv::Mat wide, out;
    bgr.convertTo(wide, CV_16SC3);
    cv::blur(wide, out, kernel, cv::Point(-1, -1), cv::BORDER_REPLICATE);
    return out;
}

// Per row y of the frame: how much row y differs from row y - 1 along `cols`, 0..1.
std::vector<double> rowEdges(const cv::Mat& bgr, cv::Range cols) {
    std::vector<double> share(bgr.rows, 0.0);
    if (cols.size() <= 0) return share;
    const cv::Mat s = smoothed(bgr(cv::Range::all(), cols), cv::Size(kRowSmoothing, 1));
    for (int y = 1; y < s.rows; ++y) {
        double sum = 0;
        const auto* above = s.ptr<cv::Vec3s>(y - 1);
        const auto* here = s.ptr<cv::Vec3s>(y);
        for (int x = 0; x < s.cols; ++x) sum += change(above[x], here[x]);
        share[y] = sum / s.cols;
    }
    return share;
}

double at(const std::vector<double>& v, long long i) { return i >= 0 && i < static_cast<long long>(v.size()) ? v[size_t(i)] : 0.0; }

// The column in `window` (frame columns) where the cards' rows change from
// the column before and the gaps' rows do not; none without a clear lead.
std::optional<int> sideEdge(const cv::Mat& s, int firstCol, cv::Range window, const std::vector<int>& cardRows,
                            const std::vector<int>& gapRows) {
    std::optional<int> best;
    double bestScore = kLeastSide;
    if (cardRows.empty()) return best;
    for (int x = std::max(window.start, firstCol + 1); x < window.end && x - firstCol < s.cols; ++x) {
        auto share = [&](const std::vector<int>& rows) {
            if (rows.empty()) return 0.0;
            double sum = 0;
            for (int y : rows) sum += change(s.at<cv::Vec3s>(y, x - firstCol - 1), s.at<cv::Vec3s>(y, x - firstCol));
            return sum / rows.size();
        };
        const double score = share(cardRows) - share(gapRows);
        if (score > bestScore) {
            bestScore = score;
            best = x;
        }
    }
    return best;
}

}  // namespace

int Cards::gap() const { return slotPitch - height; }
int Cards::bottom() const { return top + slotPitch * (slotCount - 1) + height; }

std::optional<Cards> findCards(const cv::Mat& bgr, const cv::Rect& nearRect) {
    const cv::Rect near = nearRect & cv::Rect(0, 0, bgr.cols, bgr.rows);
    if (bgr.empty() || bgr.type() != CV_8UC3 || near.empty()) return std::nullopt;

    // Tops and bottoms: six of each at the pitch, each card taller than the gap below it.
    const std::vector<double> rows = rowEdges(bgr, cv::Range(near.x, near.x + near.width));
    Cards cards;
    double best = kLeast;
    bool found = false;
    for (int top = near.y - slotPitch; top <= near.y + slotPitch; ++top) {
        double tops = 0;
        for (int k = 0; k < slotCount; ++k) tops += at(rows, top + (long long)slotPitch * k);
        if ((tops + slotCount) / (2 * slotCount) < best) continue;  // cannot win, whatever the bottoms
        for (int height = slotPitch / 2 + 1; height < slotPitch - 2; ++height) {
            double sum = tops;
            for (int k = 0; k < slotCount; ++k) sum += at(rows, top + height + (long long)slotPitch * k);
            const double score = sum / (2 * slotCount);
            if (score > best) {
                best = score;
                found = true;
                cards.top = top;
                cards.height = height;
            }
        }
    }
    if (!found) return std::nullopt;
    cards.strength = best;

    // The sides: columns that change along the cards' rows and not along the gaps'.
    std::vector<int> cardRows, gapRows;
    for (int k = 0; k < slotCount; ++k) {
        const int top = cards.top + slotPitch * k;
        for (int y = top + kInset; y < top + cards.height - kInset; ++y)
            if (y >= 0 && y < bgr.rows) cardRows.push_back(y);
        if (k + 1 < slotCount)
            for (int y = top + cards.height + kInset; y < top + slotPitch - kInset; ++y)
                if (y >= 0 && y < bgr.rows) gapRows.push_back(y);
    }
    const int firstCol = std::max(0, near.x - sideReach - 1);
    const int endCol = std::min(bgr.cols, near.x + near.width + sideReach + 1);
    const cv::Mat s = smoothed(bgr(cv::Range::all(), cv::Range(firstCol, endCol)), cv::Size(1, kColumnSmoothing));
    cards.left = sideEdge(s, firstCol, cv::Range(near.x - sideReach, near.x + sideReach + 1), cardRows, gapRows);
    const int right = near.x + near.width;
    cards.right = sideEdge(s, firstCol, cv::Range(right - sideReach, right + sideReach + 1), cardRows, gapRows);
    return cards;
}

SideFit judgeMargin(int margin, int gap) {
    if (margin < -tolerance) return {Fit::Cuts, -margin};
    if (margin > std::max(gap, 0) + tolerance) return {Fit::Wide, margin};
    return {Fit::Fits, 0};
}

std::array<SideFit, sideCount> fitCrop(const cv::Rect& crop, const Cards& cards) {
    std::array<SideFit, sideCount> fit;
    const int gap = cards.gap();
    fit[Top] = judgeMargin(cards.top - crop.y, gap);
    fit[Bottom] = judgeMargin(crop.y + crop.height - cards.bottom(), gap);
    if (cards.left) fit[Left] = judgeMargin(*cards.left - crop.x, gap);
    if (cards.right) fit[Right] = judgeMargin(crop.x + crop.width - *cards.right, gap);
    return fit;
}

std::array<SideFit, sideCount> fitTiles(const cv::Rect& crop, const Cards& cards) {
    using ScreenLayout::tileHeight;
    using ScreenLayout::tileWidth;
    auto cut = [](int pixels) { return pixels > tolerance ? SideFit{Fit::Cuts, pixels} : SideFit{Fit::Fits, 0}; };
    std::array<SideFit, sideCount> fit;
    // Every tile starts the same distance above its card; the last tiles may
    // be clipped by a crop of fewer rows than the six tiles need.
    fit[Top] = cut(crop.y - cards.top);
    int below = 0;
    for (int k = 0; k < slotCount; ++k) {
        const int tileBottom = std::min(crop.y + slotPitch * k + tileHeight, crop.y + crop.height);
        below = std::max(below, cards.top + slotPitch * k + cards.height - tileBottom);
    }
    fit[Bottom] = cut(below);
    if (cards.left) fit[Left] = cut(crop.x - *cards.left);
    if (cards.right) fit[Right] = cut(*cards.right - std::min(crop.x + tileWidth, crop.x + crop.width));
    return fit;
}

}  // namespace PartyFrame
