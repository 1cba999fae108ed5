#pragma once

#include <vector>

#include "Measure.h"

// The studio benchmark's tables: a header, then one row per measured phase
// with its mean, median, 95th percentile and maximum in milliseconds.
namespace TablePrint {

void header(const char* first);
// A row of `values`; a row of dashes when there are none.
void row(const char* name, const std::vector<double>& values);
// A row of the wall times of `s`, or of its CPU times.
inline void row(const char* name, const Measure::Series& s, bool cpu = false) { row(name, cpu ? s.cpu : s.wall); }

}  // namespace TablePrint
