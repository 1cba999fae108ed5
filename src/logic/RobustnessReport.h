#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "logic/TemplateCatalogue.h"
#include "logic/TemplateScore.h"
#include "other/ConfCoordinate.h"
#include "other/WorkFolders.h"

// How safely every template of the catalogue recognises its screen, measured
// over a folder of the user's own screenshots before going live.
//
// For each template the report counts the pictures it matches (for a
// pick-number template: the party slots it matches, over the pictures of the
// selection), the lowest score among them and the highest score among the
// rest, and how far both lie from the template's accuracy. Every match is
// scored again on the picture changed in the small ways that capture set-ups
// differ (brightness, contrast, a pixel or two of shift, a slight blur, a
// stronger JPEG), and the lowest of those scores is kept with the change that
// gave it. Scores are the tool's own (TemplateScore::judge).
namespace RobustnessReport {

// ---- Perturbations: pure functions on a blue-green-red picture; each gives
// a new picture of the same size and type.
namespace Perturb {
// Every channel value times `gain`, rounded and saturated (0.95: 5 % darker).
cv::Mat brightness(const cv::Mat& bgr, double gain);
// Every channel value's distance from mid grey (128) times `gain`, rounded
// and saturated.
cv::Mat contrast(const cv::Mat& bgr, double gain);
// The content moved `dx` columns right and `dy` rows down (negative: left,
// up); the uncovered edge repeats the picture's border pixels.
cv::Mat shift(const cv::Mat& bgr, int dx, int dy);
// A slight Gaussian blur: 3 x 3 kernel, sigma 0.8.
cv::Mat blur(const cv::Mat& bgr);
// Encoded as JPEG of `quality` (OpenCV's scale) and decoded again.
cv::Mat jpeg(const cv::Mat& bgr, int quality);
}  // namespace Perturb

struct Perturbation {
    std::string name;  // ASCII, no comma: "brightness-5%", "shift-left-2px", "jpeg70"
    std::function<cv::Mat(const cv::Mat&)> apply;
};
// The largest shift among the perturbations, in pixels: a region that holds
// its template with this much room on every side still holds it on every
// shifted picture.
inline constexpr int largestShift = 2;
// The perturbations of the report: brightness and contrast 5 % up and down,
// shifts of 1 to largestShift pixels in each of the four directions, the
// blur, JPEG of quality 70.
const std::vector<Perturbation>& perturbations();

// The tool's score of `test` in `region` of the frame changed by
// `perturbation`: the same as TemplateScore::judge on perturbation.apply(frame),
// but only the part of the frame around the region is changed, which costs a
// fraction of the whole frame.
TemplateScore::Judgement judgePerturbed(const cv::Mat& frame, const ConfCoordinate& table,
                                        const TemplateCatalogue::TemplateTest& test, const std::string& region,
                                        const cv::Mat& greyTemplate, const Perturbation& perturbation);

// ---- The report.

// A margin smaller than this (to the accuracy, from either side) makes a
// template fragile.
inline constexpr double marginLimit = 0.05;

enum class Verdict {
    Ok,       // both margins at least marginLimit, and no perturbation takes a match below the accuracy
    Fragile,  // a margin below marginLimit, or a perturbation takes a match below the accuracy
    Unused,   // matches no picture
};
// "ok", "fragile", "unused".
const char* verdictName(Verdict v);

// Which of a template's margins is meant.
enum class MarginOf {
    None,       // no margin at all (nothing scored)
    Match,      // lowest match to the accuracy
    Miss,       // accuracy to the highest miss
    Perturbed,  // lowest perturbed match to the accuracy
};
// "", "match", "miss", "perturbed".
const char* marginName(MarginOf m);

// One picture and region of a score.
struct Place {
    std::string picture;  // path as listed
    std::string region;
};

struct Row {
    std::string templ;  // template file name, e.g. "sensyutu.jpg"
    double accuracy = 0;
    bool pickNumber = false;
    int samples = 0;  // scores taken: pictures, or for a pick-number template picture x slot
    int matches = 0;  // of them, at or above the accuracy
    std::optional<double> lowestMatch;
    Place lowestMatchAt;
    std::optional<double> highestMiss;
    Place highestMissAt;
    std::optional<double> perturbedLowest;  // lowest score of a match under any perturbation
    std::string perturbation;               // the perturbation that gave it
    Place perturbedLowestAt;
    Verdict verdict = Verdict::Unused;
    bool fragileByMatch = false, fragileByMiss = false, fragileByPerturbation = false;
    // What kept the template from being scored somewhere, once each:
    // "missing" (the template file), "too_large:REGION", "empty_region:REGION",
    // "no_region:REGION".
    std::vector<std::string> problems;

    std::optional<double> matchMargin() const;      // lowestMatch - accuracy
    std::optional<double> missMargin() const;       // accuracy - highestMiss
    std::optional<double> perturbedMargin() const;  // perturbedLowest - accuracy
    // The smallest of the three margins, and where it was (for a perturbed
    // margin, the picture before the perturbation named in `perturbation`).
    MarginOf smallestMargin() const;
    std::optional<double> smallestMarginValue() const;
    const Place& smallestMarginAt() const;
};

// A picture that the report could not use.
struct Skipped {
    enum class Why { Unreadable, WrongSize };
    std::string picture;
    Why why = Why::Unreadable;
    int cols = 0, rows = 0;  // WrongSize: the picture's size
};

struct Report {
    std::vector<Row> rows;  // one per template of the catalogue, in its order
    std::vector<std::string> pictures;  // the pictures scored, in name order
    std::vector<Skipped> skipped;
    int selectionPictures = 0;  // pictures on which the pick numbers were scored
    bool cancelled = false;
};

struct Options {
    bool perturb = true;
    int threads = 0;  // pictures scored at once; 0: one per processor core
    // Set from another thread to stop after the pictures under way; the
    // report then has `cancelled` and covers only part of the pictures.
    const std::atomic<bool>* cancel = nullptr;
    // Counts the pictures done, for a progress display on another thread.
    std::atomic<int>* done = nullptr;
};

// The .jpg, .jpeg and .png files (any letter case) directly in `folder`, in
// name order. Empty for a folder without pictures or a missing folder.
std::vector<std::string> picturesIn(const std::string& folder);

// Scores every template of the catalogue on `pictures`: the region table
// `table` must hold the derived pick-number regions; the template files are
// read from the template folders of `folders` as the tool reads them.
// A picture that cannot be read, or is not of the frame's size, is skipped.
Report build(const std::vector<std::string>& pictures, const ConfCoordinate& table, const WorkFolders& folders,
             const Options& options = {});

// The report as CSV (RFC 4180: CRLF line ends, fields with a comma, quote or
// line break quoted, quotes doubled). Columns: template, matches,
// lowest_match, highest_miss, verdict, accuracy, samples, match_margin,
// miss_margin, perturbed_lowest, perturbation, fragile_by, smallest_margin,
// smallest_margin_of, picture, region, problem. Numbers have 3 decimals; a
// cell without a value is empty.
void writeCsv(const Report& report, std::ostream& out);
// One CSV field, quoted when it needs to be.
std::string csvField(const std::string& text);

// The report of the pictures in `pictureFolder` (the screenshot folder of
// `folders` when empty) with the region file and templates of `folders`:
// the CSV on `out` and 0; or a Japanese error on `err` and a non-zero status
// for a missing folder, a folder without usable pictures, or a region file
// that is missing or unusable. Skipped pictures and missing templates are
// noted on `err` in Japanese.
int runReport(const WorkFolders& folders, const std::string& pictureFolder, std::ostream& out, std::ostream& err,
              const Options& options = {});

}  // namespace RobustnessReport
