/*
 * Prints Markdown tables to standard output, a header first and then its rows, all with the same
 * column widths.
 */
#include "TablePrint.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace TablePrint {

void header(const char* first) {
    std::printf("| %-58s | %8s | %8s | %8s | %8s |\n", first, "mean", "p50", "p95", "max");
    // Each run of dashes covers its column and the space on either side: 58 + 2 = 60 and 8 + 2 =
    // 10.
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(10, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str(), std::string(10, '-').c_str());
}

void row(const char* name, const std::vector<double>& values) {
    // Returning here also keeps max_element below from being dereferenced on an empty range.
    if (values.empty()) {
        std::printf("| %-58s | %8s | %8s | %8s | %8s |\n", name, "-", "-", "-", "-");
        return;
    }
    const Measure::Summary m = Measure::summarise(values);
    std::printf("| %-58s | %8.1f | %8.1f | %8.1f | %8.1f |\n", name, m.mean, m.p50, m.p95,
                *std::max_element(values.begin(), values.end()));
}

}  // namespace TablePrint
