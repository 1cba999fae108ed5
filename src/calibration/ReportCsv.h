#pragma once

#include <iosfwd>
#include <string>

#include "calibration/ReportTally.h"

// The robustness report written as CSV, for a spreadsheet or a script.
namespace RobustnessReport {

// The report as CSV (RFC 4180: CRLF line ends, fields with a comma, quote or
// line break quoted, quotes doubled). Columns: template, matches,
// lowest_match, highest_miss, verdict, accuracy, samples, match_margin,
// miss_margin, perturbed_lowest, perturbation, fragile_by, smallest_margin,
// smallest_margin_of, picture, region, problem, silenced_by_limited_range
// ("yes" when a limited-range capture would lose one of the template's
// matches). Numbers have 3 decimals; a cell without a value is empty.
void writeCsv(const Report& report, std::ostream& out);
// One CSV field, quoted when it needs to be.
std::string csvField(const std::string& text);

}  // namespace RobustnessReport
