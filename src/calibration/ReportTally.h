#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calibration/CaptureHealth.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateScore.h"

// The robustness report's rows: one per template, counted up from the
// template's scores on every picture, and the verdict drawn from them.
namespace RobustnessReport {

// A margin smaller than this (to the accuracy, from either side) makes a
// template fragile.
inline constexpr double marginLimit = 0.05;

enum class Verdict {
    Ok,       // both margins at least marginLimit, and no perturbation takes a match below the accuracy
    Fragile,  // a margin below marginLimit, or a perturbation takes a match below the accuracy
    Unused,   // matches no picture
    // A thresholded template that matches no picture because the capture is
    // in limited range: the folder looks limited range, or the template
    // matches some of its pictures once they are stretched to full range.
    LimitedRange,
};
// "ok", "fragile", "unused", "limited_range".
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
    bool thresholded = false;
    std::optional<double> lowestMatch;
    Place lowestMatchAt;
    std::optional<double> highestMiss;
    Place highestMissAt;
    std::optional<double> perturbedLowest;  // lowest score of a match under any perturbation
    std::string perturbation;               // the perturbation that gave it
    Place perturbedLowestAt;
    Verdict verdict = Verdict::Unused;
    bool fragileByMatch = false, fragileByMiss = false, fragileByPerturbation = false;
    // Of the matches, those lost once the picture is mapped to limited range
    // (for information: a limited-range capture would silence the template).
    int lostInLimitedRange = 0;
    // Of the misses on pictures that do not show full range, those that
    // match once the picture is stretched to full range.
    int matchesInFullRange = 0;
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
    bool silencedByLimitedRange() const { return lostInLimitedRange > 0; }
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
    // The colour range the pictures show (CaptureHealth::folderRange), and
    // the pictures on which a thresholded template matches only once they
    // are stretched to full range, in name order.
    CaptureHealth::Range range = CaptureHealth::Range::Unknown;
    std::vector<std::string> limitedPictures;
    // Whether the pictures were scaled up from a smaller capture
    // (CaptureHealth::folderSharpness).
    CaptureHealth::Sharpness sharpness = CaptureHealth::Sharpness::Unknown;
};

// One score of one template in one region of one picture.
struct Sample {
    TemplateScore::Status status = TemplateScore::Status::Missing;
    double score = 0;
    bool matched = false;
    // Under the perturbations (matches only): the lowest score and the index
    // into perturbations() of the perturbation that gave it, -1 while none
    // was scored.
    double perturbedLowest = 0;
    int perturbation = -1;
    // A match lost on the picture mapped to limited range; a miss of a
    // thresholded template, on a picture that does not show full range, that
    // matches once the picture is stretched to full range.
    bool lostInLimitedRange = false;
    bool matchesInFullRange = false;
};

// The row of `test` before anything is counted.
Row emptyRow(const TemplateCatalogue::TemplateTest& test);
// Counts `sample`, taken at `at`, into `row`: a scored sample into the
// samples, matches and extreme scores (of equal scores the first counted
// keeps its place), any other into the problems, each problem once.
void count(Row& row, const Sample& sample, const Place& at);
// Sets the verdict and the fragile flags from what was counted.
void settle(Row& row);
// After settle, with the colour range of the folder: a thresholded template
// that was scored but matches nothing gets LimitedRange when the folder looks
// limited range or when it matches pictures stretched to full range.
void settleRange(Row& row, CaptureHealth::Range folder);

}  // namespace RobustnessReport
