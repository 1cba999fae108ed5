/*
 * Condenses the samples of one template into a row and judges it. A row starts from emptyRow,
 * takes in samples through count, which keeps the extreme scores and where they occurred, and is
 * then given its verdict by settle. settleRange may replace that verdict, so it has to run after
 * settle. The margins are computed from the stored extremes whenever asked.
 */
#include "calibration/ReportTally.h"

#include <algorithm>
#include <utility>

#include "calibration/ReportPerturbations.h"

namespace RobustnessReport {

using TemplateScore::Status;

// ---- Names

const char* verdictName(Verdict v) {
    switch (v) {
    case Verdict::Ok: return "ok";
    case Verdict::Fragile: return "fragile";
    case Verdict::Unused: return "unused";
    case Verdict::LimitedRange: return "limited_range";
    }
    return "";
}

const char* marginName(MarginOf m) {
    switch (m) {
    case MarginOf::None: return "";
    case MarginOf::Match: return "match";
    case MarginOf::Miss: return "miss";
    case MarginOf::Perturbed: return "perturbed";
    }
    return "";
}

// ---- Margins

namespace {
std::optional<double> minus(const std::optional<double>& a, double b) {
    return a ? std::optional<double>(*a - b) : std::nullopt;
}
// Gives smallestMarginAt something that outlives the call to refer to when the row has no margin.
const Place kNowhere;
}  // namespace

std::optional<double> Row::matchMargin() const { return minus(lowestMatch, accuracy); }
// Reversed against the other two margins, because a miss should stay below the accuracy: with
// accuracy 0.90, a miss at 0.80 and a match at 0.97 leave margins of 0.10 and 0.07.
std::optional<double> Row::missMargin() const {
    return highestMiss ? std::optional<double>(accuracy - *highestMiss) : std::nullopt;
}
std::optional<double> Row::perturbedMargin() const { return minus(perturbedLowest, accuracy); }

MarginOf Row::smallestMargin() const {
    MarginOf which = MarginOf::None;
    double smallest = 0;
    const std::pair<MarginOf, std::optional<double>> margins[] = {
        {MarginOf::Match, matchMargin()}, {MarginOf::Miss, missMargin()}, {MarginOf::Perturbed, perturbedMargin()}};
    // Margins without a value are passed over, and the strict comparison lets the earlier entry
    // win a tie. Negative margins count as smaller than positive ones.
    for (const auto& [kind, value] : margins)
        if (value && (which == MarginOf::None || *value < smallest)) {
            which = kind;
            smallest = *value;
        }
    return which;
}

std::optional<double> Row::smallestMarginValue() const {
    switch (smallestMargin()) {
    case MarginOf::Match: return matchMargin();
    case MarginOf::Miss: return missMargin();
    case MarginOf::Perturbed: return perturbedMargin();
    case MarginOf::None: break;
    }
    return std::nullopt;
}

const Place& Row::smallestMarginAt() const {
    switch (smallestMargin()) {
    case MarginOf::Match: return lowestMatchAt;
    case MarginOf::Miss: return highestMissAt;
    case MarginOf::Perturbed: return perturbedLowestAt;
    case MarginOf::None: break;
    }
    return kNowhere;
}

// ---- Counting

namespace {

std::string problemOf(Status status, const std::string& region) {
    switch (status) {
    case Status::Missing: return "missing";
    case Status::TooLarge: return "too_large:" + region;
    case Status::EmptyRegion: return "empty_region:" + region;
    case Status::NoRegion: return "no_region:" + region;
    case Status::Scored: break;
    }
    return std::string();
}

void countMatch(Row& row, const Sample& s, const Place& at) {
    ++row.matches;
    if (!row.lowestMatch || s.score < *row.lowestMatch) {
        row.lowestMatch = s.score;
        row.lowestMatchAt = at;
    }
    // A negative index means no perturbed score exists for this sample. It must be ruled out
    // before the index is used to look up the name.
    if (s.perturbation >= 0 && (!row.perturbedLowest || s.perturbedLowest < *row.perturbedLowest)) {
        row.perturbedLowest = s.perturbedLowest;
        row.perturbation = perturbations()[static_cast<size_t>(s.perturbation)].name;
        row.perturbedLowestAt = at;
    }
}

}  // namespace

Row emptyRow(const TemplateCatalogue::TemplateTest& test) {
    Row row;
    row.templ = test.file;
    row.accuracy = test.accuracy;
    row.pickNumber = test.isPickNumber();
    row.thresholded = test.thresholded;
    return row;
}

void count(Row& row, const Sample& sample, const Place& at) {
    // A sample that could not be scored leaves the counts and extremes alone. Its problem is noted
    // once per distinct text, so a region that is too large in many pictures appears once.
    if (sample.status != Status::Scored) {
        const std::string p = problemOf(sample.status, at.region);
        if (std::find(row.problems.begin(), row.problems.end(), p) == row.problems.end()) row.problems.push_back(p);
        return;
    }
    ++row.samples;
    if (sample.lostInLimitedRange) ++row.lostInLimitedRange;
    if (sample.matchesInFullRange) ++row.matchesInFullRange;
    if (sample.matched) {
        // Only matches feed the perturbed minimum; a miss can only raise highestMiss, and the
        // first of equal scores keeps its place.
        countMatch(row, sample, at);
    } else if (!row.highestMiss || sample.score > *row.highestMiss) {
        row.highestMiss = sample.score;
        row.highestMissAt = at;
    }
}

void settle(Row& row) {
    // Without a match there is nothing to be fragile about, and the three flags keep their values.
    if (row.matches == 0) {
        row.verdict = Verdict::Unused;
        return;
    }
    // A hair of tolerance, so that a margin printed as 0.050 is not called
    // fragile for the float rounding of its score.
    const double limit = marginLimit - 1e-9;
    row.fragileByMatch = row.matchMargin() && *row.matchMargin() < limit;
    row.fragileByMiss = row.missMargin() && *row.missMargin() < limit;
    // Judged on the accuracy itself, not on the margin limit: a perturbed score that still reaches
    // the accuracy is not fragile, however narrowly.
    row.fragileByPerturbation = row.perturbedLowest && *row.perturbedLowest < row.accuracy;
    row.verdict =
        (row.fragileByMatch || row.fragileByMiss || row.fragileByPerturbation) ? Verdict::Fragile : Verdict::Ok;
}

void settleRange(Row& row, CaptureHealth::Range folder) {
    // Only a thresholded template that was scored and never matched can be reclassified; rows with
    // matches keep the verdict from settle.
    if (!row.thresholded || row.matches > 0 || row.samples == 0) return;
    // Either sign is enough: the whole folder was found to be limited range, or at least one
    // sample matched in full range.
    if (folder == CaptureHealth::Range::Limited || row.matchesInFullRange > 0) row.verdict = Verdict::LimitedRange;
}

}  // namespace RobustnessReport
