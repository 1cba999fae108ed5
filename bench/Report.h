#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "Measure.h"
#include "MemoryRun.h"
#include "StepTests.h"
#include "TimingRun.h"

// The benchmark's printed report: Markdown headings and tables on standard
// output, one function per table.
namespace Report {

// One row of a timing table: a phase and its samples.
struct Row {
    std::string name;
    Measure::Series series;
};
// CPU and wall mean, p50 and p95 of every row, in ms per pass.
void printTable(const std::vector<Row>& rows);
// Per-sample difference a - b - c ... of series measured in the same passes.
Measure::Series difference(const Measure::Series& a, std::initializer_list<const Measure::Series*> minus);

// The opening lines: the run's settings, the link and OpenCV.
void printHeading(int passes, int reps, int warmup, int port, double connectMs, bool messagePack);

// The memory run: the table of resident memory and the heap, then (after the
// optional CSV note) the verdict on growth.
void printMemory(const MemoryRun::Samples& s, const MemoryRun::Figures& f, int passes);
void printMemoryVerdict(const MemoryRun::Figures& f, int mismatches);

// One state of the timing run: its phases, and its template tests one by one.
void printState(const TimingRun::StateSetup& setup, const TimingRun::StateSamples& s,
                const std::vector<StepTests::TestCall>& tests, int reps, bool armed, bool packedLink);
// Every state against its JPEG decode.
void printComparison(const std::vector<TimingRun::StateResult>& results);

// Start and Stop: connectObs and disconnectOBS.
void printStartStop(int cycles, const Measure::Series& start, const Measure::Series& stop);

}  // namespace Report
