#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Clocks and summaries for the benchmark.
namespace Measure {

// Wall time (monotonic) and CPU time of the whole process (every thread:
// the calling thread, the WebSocket client's I/O thread, OpenCV's workers),
// both in milliseconds.
struct Stamp {
    double wallMs = 0;
    double cpuMs = 0;
};
Stamp now();

struct Summary {
    double mean = 0, p50 = 0, p95 = 0;
};
Summary summarise(std::vector<double> values);

// Samples of one phase, one per pass.
struct Series {
    std::vector<double> wall, cpu;
    void add(const Stamp& from, const Stamp& to) {
        wall.push_back(to.wallMs - from.wallMs);
        cpu.push_back(to.cpuMs - from.cpuMs);
    }
    // Adds a sample computed elsewhere (for example a sum of several timings).
    void reserve(std::size_t n) {
        wall.reserve(n);
        cpu.reserve(n);
    }
    void addRaw(double wallMs, double cpuMs) {
        wall.push_back(wallMs);
        cpu.push_back(cpuMs);
    }
    Summary wallSummary() const { return summarise(wall); }
    Summary cpuSummary() const { return summarise(cpu); }
    double cpuMean() const { return summarise(cpu).mean; }
    double wallMean() const { return summarise(wall).mean; }
};

// Resident set size now and its peak, from /proc/self/status, in KiB.
struct Memory {
    long rssKb = 0;   // VmRSS
    long peakKb = 0;  // VmHWM
    long anonKb = 0;  // RssAnon: heap, stacks, anonymous mappings
    long fileKb = 0;  // RssFile: pages of mapped files (the libraries' code and data)
};
Memory memory();

// The C library's heap, summed over all its arenas (mallinfo2), in KiB:
// bytes handed out and not yet freed, and bytes the heap holds from the system.
struct Heap {
    long inUseKb = 0;
    long heldKb = 0;
};
Heap heap();

}  // namespace Measure
