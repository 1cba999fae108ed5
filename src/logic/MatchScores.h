#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <tuple>

#include <opencv2/core.hpp>

// The TM_CCOEFF_NORMED scores of a grey template in a grey crop, the same
// float for float as cv::matchTemplate gives, with the parts of its work that
// do not depend on both pictures done once and kept:
// - of a template: its mean and deviation, and its spectrum (the forward DFT
//   that the correlation multiplies with) for each DFT size it is matched at;
// - of a crop: the spectra of its tiles, kept for the next template tested in
//   the same crop (two screen templates share a region; a pick-number region
//   is tested with several pick numbers).
// The work is OpenCV's own, step by step and through its own functions (the
// DFT, the spectrum product, the mean and deviation), so every float is
// rounded as in cv::matchTemplate; only the window sums, whole numbers that
// OpenCV takes from double integral images, are counted in integers, which
// gives the same numbers exactly. A constant crop or a constant template
// gives its answer without any DFT (every score 0, every score 1), as
// cv::matchTemplate does. Pairs this path does not cover (a template larger
// than the crop, an empty picture, a build whose matchTemplate takes another
// path) go to cv::matchTemplate itself.
//
// Everything here is used by one thread.
namespace MatchScores {

// How cv::matchTemplate cuts the correlation into tiles for a crop and a
// template of these sizes (the crop at least as large on both sides).
struct Layout {
    cv::Size scores;  // (W - w + 1) x (H - h + 1)
    cv::Size block;   // scores computed per tile
    cv::Size dft;     // the DFT size of every tile
};
Layout layoutOf(cv::Size crop, cv::Size templ);

// A grey template (8-bit, one channel) with its statistics and spectra.
class Template {
public:
    explicit Template(cv::Mat grey);
    const cv::Mat& grey() const { return grey_; }
    // True when every pixel has the same value: cv::matchTemplate then
    // scores 1 everywhere.
    bool flat() const { return flat_; }
    double mean() const { return mean_; }
    // The deviation as the scores divide by it: sqrt(variance) / sqrt(1 / area).
    double norm() const { return norm_; }
    // The spectrum at DFT size `dft`, computed on first use.
    const cv::Mat& spectrum(cv::Size dft);
    // Bytes held by the spectra.
    std::size_t spectrumBytes() const;

private:
    cv::Mat grey_;
    bool flat_ = false;
    double mean_ = 0;
    double norm_ = 0;
    std::map<std::pair<int, int>, cv::Mat> spectra_;
};

// The tile spectra of the grey crops last matched, by a name the caller
// gives each crop (its region and kind of test). A crop whose grey pixels
// equal those kept under its name reuses their spectra; any other pixel makes
// new ones. Bound: the crops whose spectra fit in `budgetBytes` together, the
// most recently used first (the last crop used is always kept, whatever its
// size: 1.2 MB for the largest shipped region); the grey copies of those
// crops. The default keeps what the shipped tests share: the last screen
// crop for the template tested next in it, and the six pick-number crops.
class CropSpectra {
public:
    explicit CropSpectra(std::size_t budgetBytes = std::size_t(512) << 10) : budget_(budgetBytes) {}
    std::size_t bytes() const;
    std::size_t crops() const { return entries_.size(); }

private:
    friend void scores(const cv::Mat&, Template&, cv::Mat&, CropSpectra*, const std::string&);
    // Makes `name` stand for `grey` (the kept pixels compared, the entry
    // renewed when they differ) and moves it to the front.
    void use(const std::string& name, const cv::Mat& grey);
    // The spectrum of one tile of the crop last given to use(): the crop's
    // pixels in `tile`, at the top left of a zeroed DFT-sized picture, by
    // the DFT of that size. `fullBlock` tells which of OpenCV's two forward
    // calls the tile takes (see MatchScores.cpp).
    const cv::Mat& tile(const cv::Rect& tile, cv::Size dft, bool fullBlock);
    // Drops crops beyond the budget.
    void trim();

    struct Entry {
        std::string name;
        cv::Mat grey;
        std::map<std::tuple<int, int, int, int, int, int, bool>, cv::Mat> tiles;
    };
    std::size_t budget_;
    std::list<Entry> entries_;  // most recently used first
};

// The scores of `templ` at every placement inside `greyCrop`: the same as
// cv::matchTemplate(greyCrop, templ.grey(), out, TM_CCOEFF_NORMED). With
// `spectra`, the crop's tile spectra are kept there under `cropName` (and
// taken from there while its pixels stay the same); without, they are
// computed for this call. Throws cv::Exception where cv::matchTemplate does.
void scores(const cv::Mat& greyCrop, Template& templ, cv::Mat& out, CropSpectra* spectra = nullptr,
            const std::string& cropName = {});

// Whether scores() computes the pair itself rather than handing it to
// cv::matchTemplate.
bool covered(const cv::Mat& greyCrop, const cv::Mat& greyTemplate);

}  // namespace MatchScores
