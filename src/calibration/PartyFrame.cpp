#include "calibration/PartyFrame.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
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
// A column belongs to a stack when it shows this share of the six tops and
// six bottoms; a stack may have holes of kHole columns (a notch, an icon on
// the edge) that show less.
constexpr double kLeastColumn = 0.7;
constexpr int kHole = 24;
// The least lead of a side's column over the gaps' rows.
constexpr double kLeastSide = 0.35;
// Rows at the ends of a card or gap that the column smoothing mixes with
// its neighbour.
constexpr int kInset = kColumnSmoothing / 2;
// A card is taller than the gap below it, and the gap is at least 3 rows.
constexpr int kMinHeight = slotPitch / 2 + 1;
constexpr int kMaxHeight = slotPitch - 3;
// How far a side may lie from the end of the stack's columns: the row
// smoothing blurs the ends by half its length.
constexpr int kSideWindow = kRowSmoothing + 2;
// How far an edge is looked for, to the pixel, around where it was found.
constexpr int kRefine = 3;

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

// Per row y and column x of the frame, 0..1: how much the row-smoothed
// picture changes from row y - 1 to row y, summed over the six rows y + pitch k.
cv::Mat pitchedRowChanges(const cv::Mat& bgr) {
    const cv::Mat s = smoothed(bgr, cv::Size(kRowSmoothing, 1));
    cv::Mat edges(bgr.rows, bgr.cols, CV_32F, cv::Scalar(0));
    for (int y = 1; y < s.rows; ++y) {
        const auto* above = s.ptr<cv::Vec3s>(y - 1);
        const auto* here = s.ptr<cv::Vec3s>(y);
        float* out = edges.ptr<float>(y);
        for (int x = 0; x < s.cols; ++x) out[x] = float(change(above[x], here[x]));
    }
    cv::Mat folded(bgr.rows, bgr.cols, CV_32F, cv::Scalar(0));
    for (int y = 0; y < bgr.rows; ++y) {
        float* out = folded.ptr<float>(y);
        for (int k = 0; k < slotCount && y + slotPitch * k < bgr.rows; ++k) {
            const float* in = edges.ptr<float>(y + slotPitch * k);
            for (int x = 0; x < bgr.cols; ++x) out[x] += in[x];
        }
    }
    return folded;
}

// A run of columns whose six tops at `top` and six bottoms at top + height show.
struct Candidate {
    int top = 0, height = 0;
    int first = 0, end = 0;  // columns first .. end - 1
    double sum = 0;          // the share shown, summed over the columns that show it
    int shown = 0;           // those columns
};

std::vector<Candidate> candidates(const cv::Mat& folded) {
    std::vector<Candidate> out;
    const float need = float(kLeastColumn * 2 * slotCount);
    std::vector<int> cols;
    for (int top = 1; top + slotPitch * (slotCount - 1) + kMinHeight < folded.rows; ++top) {
        const float* tops = folded.ptr<float>(top);
        // The columns where the tops alone leave the need within reach.
        cols.clear();
        for (int x = 0; x < folded.cols; ++x)
            if (tops[x] >= need - slotCount) cols.push_back(x);
        if (static_cast<int>(cols.size()) < minStackWidth) continue;
        for (int height = kMinHeight; height <= kMaxHeight; ++height) {
            if (top + slotPitch * (slotCount - 1) + height >= folded.rows) break;
            const float* bottoms = folded.ptr<float>(top + height);
            Candidate run;
            int last = -1;
            auto close = [&] {
                if (last >= 0 && last + 1 - run.first >= minStackWidth) {
                    run.end = last + 1;
                    out.push_back(run);
                }
            };
            for (int x : cols) {
                const float shown = tops[x] + bottoms[x];
                if (shown < need) continue;
                if (last < 0 || x - last > kHole + 1) {
                    close();
                    run = Candidate{top, height, x, x, 0, 0};
                }
                run.sum += shown / (2 * slotCount);
                ++run.shown;
                last = x;
            }
            close();
        }
    }
    return out;
}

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

// A card's edge departs from the background beyond it by at least this
// share of the card's full departure: a one-pixel rim darker than the card,
// or a row that a blur mixed half-way, still counts as card; the ringing of
// a JPEG beside the edge does not.
constexpr double kEdgeShare = 0.3;

// Where a card edge lies, to the pixel, from the mean grey values of the six
// cards along it: `means[k][i]` is card k's mean at position from + i, the
// last position (`fromEnd`) or the first the background beyond the edge.
// The edge is the outermost position that departs from that background by
// kEdgeShare of the most any does; given as the first position of the card
// when the background lies before it, one past its last when after it.
int edgeAt(const std::vector<std::vector<double>>& means, int from, bool backgroundFirst, int otherwise) {
    if (means.empty() || means.front().size() < 2) return otherwise;
    const int n = static_cast<int>(means.front().size());
    const int ref = backgroundFirst ? 0 : n - 1;
    std::vector<double> departure(size_t(n), 0.0);
    for (const auto& m : means)
        for (int i = 0; i < n; ++i) departure[size_t(i)] += std::abs(m[size_t(i)] - m[size_t(ref)]);
    const double most = *std::max_element(departure.begin(), departure.end());
    if (!(most > 0)) return otherwise;
    if (backgroundFirst) {
        for (int i = 1; i < n; ++i)
            if (departure[size_t(i)] >= kEdgeShare * most) return from + i;
    } else {
        for (int i = n - 2; i >= 0; --i)
            if (departure[size_t(i)] >= kEdgeShare * most) return from + i + 1;
    }
    return otherwise;
}

// The row of a card edge near `y` (the first row of the card for a top, one
// past its last row for a bottom), to the pixel, from the cards' rows
// along their columns `cols`.
int exactRow(const cv::Mat& grey, int y, int reach, cv::Range cols, bool top) {
    if (cols.size() <= 0) return y;
    // The window, inclusive; the six cards' windows inside the frame.
    const int from = std::max(0, y - reach - 1);
    const int to = std::min(grey.rows - 1 - slotPitch * (slotCount - 1), y + reach);
    if (to <= from) return y;
    std::vector<std::vector<double>> means;
    for (int k = 0; k < slotCount; ++k) {
        std::vector<double> m;
        for (int r = from; r <= to; ++r) {
            const uchar* row = grey.ptr<uchar>(r + slotPitch * k);
            long long sum = 0;
            for (int x = cols.start; x < cols.end; ++x) sum += row[x];
            m.push_back(double(sum) / cols.size());
        }
        means.push_back(std::move(m));
    }
    return edgeAt(means, from, top, y);
}

// The column of a card side near `x` (the first column of the cards for a
// left side, one past their last for a right one), to the pixel, from the
// cards' columns along their rows.
int exactColumn(const cv::Mat& grey, int x, const Cards& cards, bool left) {
    const int from = std::max(0, x - kRefine - 1), to = std::min(grey.cols - 1, x + kRefine);
    if (to <= from) return x;
    std::vector<std::vector<double>> means;
    for (int k = 0; k < slotCount; ++k) {
        const int top = std::max(0, cards.top + slotPitch * k + kInset);
        const int end = std::min(grey.rows, cards.top + slotPitch * k + cards.height - kInset);
        if (end <= top) continue;
        std::vector<double> m;
        for (int c = from; c <= to; ++c) {
            long long sum = 0;
            for (int y = top; y < end; ++y) sum += grey.at<uchar>(y, c);
            m.push_back(double(sum) / (end - top));
        }
        means.push_back(std::move(m));
    }
    return edgeAt(means, from, left, x);
}

Cards refine(const cv::Mat& bgr, const cv::Mat& grey, const Candidate& c) {
    Cards cards;
    cards.top = c.top;
    cards.height = c.height;
    cards.strength = c.shown > 0 ? c.sum / c.shown : 0;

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
    const int firstCol = std::max(0, c.first - kSideWindow - 1);
    const int endCol = std::min(bgr.cols, c.end + kSideWindow + 1);
    const cv::Mat s = smoothed(bgr(cv::Range::all(), cv::Range(firstCol, endCol)), cv::Size(1, kColumnSmoothing));
    int left = sideEdge(s, firstCol, cv::Range(c.first - kSideWindow, c.first + kSideWindow + 1), cardRows, gapRows)
                   .value_or(c.first);
    int right =
        sideEdge(s, firstCol, cv::Range(c.end - kSideWindow, c.end + kSideWindow + 1), cardRows, gapRows).value_or(c.end);

    // Each edge to the pixel: the rows along the cards' columns (clear of
    // their corners), then the columns along the cards' rows. The reach
    // stays within half a gap, clear of the neighbouring card's edge.
    const int reach = std::clamp((cards.gap() - 1) / 2, 0, kRefine);
    const cv::Range inner(std::min(left + kRefine, right), std::max(left, right - kRefine));
    const int top = exactRow(grey, cards.top, reach, inner, true);
    const int bottom = exactRow(grey, cards.top + cards.height, reach, inner, false);
    if (bottom > top) {
        cards.top = top;
        cards.height = bottom - top;
    }
    cards.left = exactColumn(grey, left, cards, true);
    cards.right = exactColumn(grey, right, cards, false);
    return cards;
}

bool overlaps(const Candidate& a, const Candidate& b) { return a.first < b.end && b.first < a.end; }

}  // namespace

int Cards::gap() const { return slotPitch - height; }
int Cards::bottom() const { return top + slotPitch * (slotCount - 1) + height; }

cv::Rect cardsRect(const Cards& cards) {
    const int left = cards.left.value_or(0), right = cards.right.value_or(left);
    return cv::Rect(left, cards.top, std::max(0, right - left), cards.bottom() - cards.top);
}

std::vector<Cards> findStacks(const cv::Mat& bgr) {
    std::vector<Cards> stacks;
    if (bgr.empty() || bgr.type() != CV_8UC3) return stacks;
    std::vector<Candidate> all = candidates(pitchedRowChanges(bgr));
    std::sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
        return a.sum != b.sum ? a.sum > b.sum : std::tie(a.top, a.height, a.first) < std::tie(b.top, b.height, b.first);
    });
    // The strongest run of each part of the frame: a stack's runs moved a
    // pitch up or down (five cards of six) or a row off share its columns.
    std::vector<Candidate> chosen;
    for (const Candidate& c : all)
        if (std::none_of(chosen.begin(), chosen.end(), [&](const Candidate& o) { return overlaps(c, o); }))
            chosen.push_back(c);
    if (chosen.empty()) return stacks;
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    for (const Candidate& c : chosen) stacks.push_back(refine(bgr, grey, c));
    return stacks;
}

Parties findParties(const cv::Mat& bgr) {
    const std::vector<Cards> stacks = findStacks(bgr);
    Parties parties;
    if (stacks.empty()) return parties;
    if (stacks.size() == 1) {
        parties.mine = stacks[0];
        return parties;
    }
    const bool firstLeft = cardsRect(stacks[0]).x <= cardsRect(stacks[1]).x;
    parties.mine = stacks[firstLeft ? 0 : 1];
    parties.theirs = stacks[firstLeft ? 1 : 0];
    return parties;
}

std::optional<Cards> findCards(const cv::Mat& bgr, const cv::Rect& near) {
    std::optional<Cards> best;
    int bestArea = 0;
    for (const Cards& c : findStacks(bgr)) {
        const int area = (cardsRect(c) & near).area();
        if (area > bestArea) {
            bestArea = area;
            best = c;
        }
    }
    return best;
}

SideFit judgeMargin(int margin, int gap) {
    if (margin < 0) return {Fit::Cuts, -margin};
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
    auto cut = [](int pixels) { return pixels > 0 ? SideFit{Fit::Cuts, pixels} : SideFit{Fit::Fits, 0}; };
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
