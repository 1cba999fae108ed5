/*
 * Reads clocks, memory figures and heap statistics, and boils sample lists down to a mean and two
 * percentiles. A phase is measured by taking now() on either side and subtracting. No state is
 * kept between calls.
 */
#include "Measure.h"

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <string>

namespace Measure {

namespace {
double ms(const timespec& t) { return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6; }

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    // With 10 values p95 gives ceil(9.5) = 10, the last one, and p50 gives rank 5, index 4.
    std::size_t rank = std::size_t(std::ceil(p / 100.0 * double(sorted.size())));
    if (rank < 1) rank = 1;
    return sorted[std::min(rank, sorted.size()) - 1];
}
}  // namespace

Stamp now() {
    timespec w{}, c{};
    clock_gettime(CLOCK_MONOTONIC, &w);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c);
    return {ms(w), ms(c)};
}

// Takes a copy, so sorting leaves the caller's per-pass order intact; an empty list gives all
// zeros.
Summary summarise(std::vector<double> values) {
    Summary s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.mean = std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    s.p50 = percentile(values, 50);
    s.p95 = percentile(values, 95);
    return s;
}

Memory memory() {
    Memory m;
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) m.rssKb = std::stol(line.substr(6));
        else if (line.rfind("VmHWM:", 0) == 0) m.peakKb = std::stol(line.substr(6));
        else if (line.rfind("RssAnon:", 0) == 0) m.anonKb = std::stol(line.substr(8));
        else if (line.rfind("RssFile:", 0) == 0) m.fileKb = std::stol(line.substr(8));
    }
    return m;
}

Heap heap() {
    struct mallinfo2 m = mallinfo2();
    // Blocks mapped on their own (hblkhd) lie outside the arenas, so they are added to both
    // figures.
    return {long((m.uordblks + m.hblkhd) / 1024), long((m.arena + m.hblkhd) / 1024)};
}

}  // namespace Measure
