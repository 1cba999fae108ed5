/*
 * Turns a finished report into CSV text, one header line and then one line per row. Each row is
 * first made into plain text cells, and quoting is applied only when a line is written, so cell
 * text may hold commas or quotes.
 */
#include "calibration/ReportCsv.h"

#include <cstdio>
#include <optional>
#include <ostream>
#include <vector>

namespace RobustnessReport {

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string q = "\"";
    for (char c : text) {
        // A quote inside is preceded by another, so a"b becomes "a""b".
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

namespace {

std::string number(const std::optional<double>& v) {
    if (!v) return std::string();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", *v);
    std::string s = buf;
    // A tiny negative such as -0.0004 rounds to -0.000, which is written without its sign.
    if (s == "-0.000") s = "0.000";
    return s;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts) s += (s.empty() ? "" : " ") + p;
    return s;
}

void writeLine(std::ostream& out, const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) out << (i ? "," : "") << csvField(cells[i]);
    out << "\r\n";
}

std::vector<std::string> cellsOf(const Row& r) {
    // The reasons are independent, so a row can carry several, as in "match_margin perturbation".
    std::vector<std::string> by;
    if (r.fragileByMatch) by.push_back("match_margin");
    if (r.fragileByMiss) by.push_back("miss_margin");
    if (r.fragileByPerturbation) by.push_back("perturbation");
    const Place& at = r.smallestMarginAt();
    // The cells must stay in the order of the header in writeCsv, as nothing else ties the two
    // together.
    return {r.templ, std::to_string(r.matches), number(r.lowestMatch), number(r.highestMiss), verdictName(r.verdict),
            number(r.accuracy), std::to_string(r.samples), number(r.matchMargin()), number(r.missMargin()),
            number(r.perturbedLowest), r.perturbation, joined(by), number(r.smallestMarginValue()),
            marginName(r.smallestMargin()), at.picture, at.region, joined(r.problems),
            r.silencedByLimitedRange() ? "yes" : ""};
}

}  // namespace

void writeCsv(const Report& report, std::ostream& out) {
    writeLine(out, {"template", "matches", "lowest_match", "highest_miss", "verdict", "accuracy", "samples",
                    "match_margin", "miss_margin", "perturbed_lowest", "perturbation", "fragile_by", "smallest_margin",
                    "smallest_margin_of", "picture", "region", "problem", "silenced_by_limited_range"});
    for (const Row& r : report.rows) writeLine(out, cellsOf(r));
}

}  // namespace RobustnessReport
