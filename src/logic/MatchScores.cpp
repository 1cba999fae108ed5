#include "logic/MatchScores.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/core/hal/hal.hpp>
#include <opencv2/core/hal/interface.h>
#include <opencv2/imgproc.hpp>

#include "logic/SamePixels.h"

namespace MatchScores {

namespace {

// cv::matchTemplate's own tiling constants: a tile is about 4.5 templates
// wide and high, and at least 256 pixels with the template's overlap.
constexpr double blockScale = 4.5;
constexpr int minBlockSize = 256;

// One forward or inverse DFT of a single-channel float picture, in place, as
// cv::matchTemplate calls it: through a plan made with the given flags and
// count of non-zero rows (`viaDft`: through cv::dft instead, as it does for
// the last, shorter row of tiles).
void transform(cv::Mat& m, bool inverse, int nonzeroRows, bool viaDft) {
    if (viaDft) {
        cv::dft(m, m, inverse ? cv::DFT_INVERSE + cv::DFT_SCALE : 0, nonzeroRows);
        return;
    }
    int flags = CV_HAL_DFT_IS_INPLACE;
    if (inverse) flags |= CV_HAL_DFT_INVERSE | CV_HAL_DFT_SCALE;
    cv::Ptr<cv::hal::DFT2D> plan = cv::hal::DFT2D::create(m.cols, m.rows, CV_32F, 1, 1, flags, nonzeroRows);
    plan->apply(m.data, m.step, m.data, m.step);
}

// The spectrum of `picture` (8-bit, one channel) placed at the top left of a
// zeroed float picture of size `dft`.
cv::Mat spectrumOf(const cv::Mat& picture, cv::Size dft, int nonzeroRows, bool viaDft) {
    cv::Mat m(dft, CV_32F, cv::Scalar::all(0));
    picture.convertTo(m(cv::Rect(0, 0, picture.cols, picture.rows)), CV_32F);
    transform(m, false, nonzeroRows, viaDft);
    return m;
}

// Every window sum of `grey` (8-bit, one channel) for a window of `w` x `h`:
// the sum of its pixels and of their squares, whole numbers, exactly the
// differences of the double integral images that cv::matchTemplate takes.
struct WindowSums {
    std::vector<double> sum, squares;  // row by row, scores.width per row
};
WindowSums windowSums(const cv::Mat& grey, cv::Size window, cv::Size scores) {
    WindowSums s;
    s.sum.resize(std::size_t(scores.area()));
    s.squares.resize(std::size_t(scores.area()));
    std::vector<std::int64_t> col(std::size_t(grey.cols), 0), colSq(std::size_t(grey.cols), 0);
    for (int y = 0; y < window.height; ++y) {
        const std::uint8_t* p = grey.ptr<std::uint8_t>(y);
        for (int x = 0; x < grey.cols; ++x) {
            col[std::size_t(x)] += p[x];
            colSq[std::size_t(x)] += std::int64_t(p[x]) * p[x];
        }
    }
    for (int i = 0; i < scores.height; ++i) {
        if (i > 0) {
            const std::uint8_t* out = grey.ptr<std::uint8_t>(i - 1);
            const std::uint8_t* in = grey.ptr<std::uint8_t>(i + window.height - 1);
            for (int x = 0; x < grey.cols; ++x) {
                col[std::size_t(x)] += int(in[x]) - int(out[x]);
                colSq[std::size_t(x)] += std::int64_t(in[x]) * in[x] - std::int64_t(out[x]) * out[x];
            }
        }
        std::int64_t a = 0, b = 0;
        for (int x = 0; x < window.width; ++x) {
            a += col[std::size_t(x)];
            b += colSq[std::size_t(x)];
        }
        double* rs = s.sum.data() + std::size_t(i) * std::size_t(scores.width);
        double* rq = s.squares.data() + std::size_t(i) * std::size_t(scores.width);
        for (int j = 0; j < scores.width; ++j) {
            if (j > 0) {
                a += col[std::size_t(j + window.width - 1)] - col[std::size_t(j - 1)];
                b += colSq[std::size_t(j + window.width - 1)] - colSq[std::size_t(j - 1)];
            }
            rs[j] = double(a);
            rq[j] = double(b);
        }
    }
    return s;
}

// Turns the raw correlations in `out` into TM_CCOEFF_NORMED scores, with
// the arithmetic of cv::matchTemplate in the same order, so that each score
// is rounded the same way.
void normalise(const cv::Mat& greyCrop, const Template& templ, cv::Mat& out) {
    const cv::Size window = templ.grey().size();
    const double invArea = 1. / (double(window.height) * window.width);
    const double templMean = templ.mean(), templNorm = templ.norm();
    const WindowSums s = windowSums(greyCrop, window, out.size());
    for (int i = 0; i < out.rows; ++i) {
        float* row = out.ptr<float>(i);
        const double* rs = s.sum.data() + std::size_t(i) * std::size_t(out.cols);
        const double* rq = s.squares.data() + std::size_t(i) * std::size_t(out.cols);
        for (int j = 0; j < out.cols; ++j) {
            double num = row[j];
            const double t = rs[j];
            double wndMean2 = t * t;
            num -= t * templMean;
            wndMean2 *= invArea;
            const double wndSum2 = rq[j];
            const double diff2 = std::max(wndSum2 - wndMean2, 0.);
            // A window this close to flat is scored 0, as OpenCV does to keep
            // rounding from making a score of it.
            double d = 0;
            if (!(diff2 <= std::min(0.5, 10 * FLT_EPSILON * wndSum2))) d = std::sqrt(diff2) * templNorm;
            if (std::fabs(num) < d)
                num /= d;
            else if (std::fabs(num) < d * 1.125)
                num = num > 0 ? 1 : -1;
            else
                num = 0;
            row[j] = float(num);
        }
    }
}

}  // namespace

Layout layoutOf(cv::Size crop, cv::Size templ) {
    Layout l;
    l.scores = cv::Size(crop.width - templ.width + 1, crop.height - templ.height + 1);
    cv::Size block;
    block.width = cvRound(templ.width * blockScale);
    block.width = std::max(block.width, minBlockSize - templ.width + 1);
    block.width = std::min(block.width, l.scores.width);
    block.height = cvRound(templ.height * blockScale);
    block.height = std::max(block.height, minBlockSize - templ.height + 1);
    block.height = std::min(block.height, l.scores.height);
    l.dft.width = std::max(cv::getOptimalDFTSize(block.width + templ.width - 1), 2);
    l.dft.height = cv::getOptimalDFTSize(block.height + templ.height - 1);
    l.block.width = std::min(l.dft.width - templ.width + 1, l.scores.width);
    l.block.height = std::min(l.dft.height - templ.height + 1, l.scores.height);
    return l;
}

Template::Template(cv::Mat grey) : grey_(std::move(grey)) {
    if (grey_.empty()) return;
    cv::Scalar mean, sdv;
    cv::meanStdDev(grey_, mean, sdv);
    double variance = sdv[0] * sdv[0] + sdv[1] * sdv[1] + sdv[2] * sdv[2] + sdv[3] * sdv[3];
    flat_ = variance < DBL_EPSILON;
    mean_ = mean[0];
    const double invArea = 1. / (double(grey_.rows) * grey_.cols);
    norm_ = std::sqrt(variance);
    norm_ /= std::sqrt(invArea);
}

const cv::Mat& Template::spectrum(cv::Size dft) {
    cv::Mat& s = spectra_[{dft.width, dft.height}];
    if (s.empty()) s = spectrumOf(grey_, dft, grey_.rows, false);
    return s;
}

std::size_t Template::spectrumBytes() const {
    std::size_t n = 0;
    for (const auto& kv : spectra_) n += kv.second.total() * kv.second.elemSize();
    return n;
}

void CropSpectra::use(const std::string& name, const cv::Mat& grey) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
    if (it == entries_.end()) {
        entries_.emplace_front();
        entries_.front().name = name;
    } else {
        entries_.splice(entries_.begin(), entries_, it);
    }
    Entry& e = entries_.front();
    if (!samePixels(e.grey, grey)) {
        grey.copyTo(e.grey);
        e.tiles.clear();
    }
}

const cv::Mat& CropSpectra::tile(const cv::Rect& r, cv::Size dft, bool fullBlock) {
    Entry& e = entries_.front();
    cv::Mat& s = e.tiles[{r.x, r.y, r.width, r.height, dft.width, dft.height, fullBlock}];
    if (s.empty()) s = spectrumOf(e.grey(r), dft, r.height, !fullBlock);
    return s;
}

void CropSpectra::trim() {
    std::size_t total = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        std::size_t n = 0;
        for (const auto& kv : it->tiles) n += kv.second.total() * kv.second.elemSize();
        total += n;
        if (it != entries_.begin() && total > budget_)
            it = entries_.erase(it);
        else
            ++it;
    }
}

std::size_t CropSpectra::bytes() const {
    std::size_t n = 0;
    for (const Entry& e : entries_) {
        n += e.grey.total() * e.grey.elemSize();
        for (const auto& kv : e.tiles) n += kv.second.total() * kv.second.elemSize();
    }
    return n;
}

bool covered(const cv::Mat& greyCrop, const cv::Mat& greyTemplate) {
    if (greyCrop.empty() || greyTemplate.empty()) return false;
    if (greyCrop.type() != CV_8UC1 || greyTemplate.type() != CV_8UC1) return false;
    if (greyTemplate.cols > greyCrop.cols || greyTemplate.rows > greyCrop.rows) return false;
    // A build with Intel's primitives takes them for a template small beside
    // the crop; their sums are not these.
    if (cv::ipp::useIPP() && greyTemplate.size().area() * 4 <= greyCrop.size().area()) return false;
    return true;
}

void scores(const cv::Mat& greyCrop, Template& templ, cv::Mat& out, CropSpectra* spectra, const std::string& cropName) {
    if (!covered(greyCrop, templ.grey())) {
        cv::matchTemplate(greyCrop, templ.grey(), out, cv::TM_CCOEFF_NORMED);
        return;
    }
    const cv::Size ts = templ.grey().size();
    const Layout l = layoutOf(greyCrop.size(), ts);
    if (l.dft.width <= 0 || l.dft.height <= 0) {
        cv::matchTemplate(greyCrop, templ.grey(), out, cv::TM_CCOEFF_NORMED);
        return;
    }
    out.create(l.scores, CV_32F);
    if (templ.flat()) {
        out.setTo(cv::Scalar::all(1));
        return;
    }
    double lo = 0, hi = 0;
    cv::minMaxLoc(greyCrop, &lo, &hi);
    if (lo == hi) {
        // Every window is flat: cv::matchTemplate scores each 0, whatever
        // the correlation gave.
        out.setTo(cv::Scalar::all(0));
        return;
    }

    if (spectra) spectra->use(cropName, greyCrop);
    const cv::Mat& templSpectrum = templ.spectrum(l.dft);
    const int tilesX = (l.scores.width + l.block.width - 1) / l.block.width;
    const int tilesY = (l.scores.height + l.block.height - 1) / l.block.height;
    cv::Mat work;
    for (int i = 0; i < tilesX * tilesY; ++i) {
        const int x = (i % tilesX) * l.block.width;
        const int y = (i / tilesX) * l.block.height;
        const cv::Size bsz(std::min(l.block.width, l.scores.width - x), std::min(l.block.height, l.scores.height - y));
        const cv::Rect area(x, y, bsz.width + ts.width - 1, bsz.height + ts.height - 1);
        // A tile of the full block height goes through plans made for that
        // height; the last, shorter row of tiles through cv::dft.
        const bool fullBlock = bsz.height == l.block.height;
        if (spectra) {
            spectra->tile(area, l.dft, fullBlock).copyTo(work);
        } else {
            work = spectrumOf(greyCrop(area), l.dft, area.height, !fullBlock);
        }
        cv::mulSpectrums(work, templSpectrum, work, 0, true);
        transform(work, true, fullBlock ? l.block.height : bsz.height, !fullBlock);
        work(cv::Rect(0, 0, bsz.width, bsz.height)).copyTo(out(cv::Rect(x, y, bsz.width, bsz.height)));
    }
    if (spectra) spectra->trim();
    normalise(greyCrop, templ, out);
}

}  // namespace MatchScores
