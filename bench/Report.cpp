/*
 * Turns the collected samples into text on standard output, deriving the differences, means and
 * ratios as it prints. It keeps no state between calls, so the report's order is the order in
 * which the caller calls. printState() gathers a state's series into rows through stateRows(),
 * prints them with printTable() and adds the per-test table. Column widths are repeated in header,
 * separator and rows, and must be changed together.
 */
#include "Report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <opencv2/core.hpp>

using Measure::Series;

namespace Report {

namespace {

// A separator cell is two wider than its column, for the spaces on both sides: a %-58s column
// takes dashes(60). n must not be negative, as the cast would turn it into a huge length.
std::string dashes(int n) { return std::string(std::size_t(n), '-'); }

// Indented names mark a part of the less indented row above them, and "apart" marks a phase
// measured on its own, whose time need not add up with its neighbours. Each row holds its own copy
// of the series.
std::vector<Row> stateRows(const TimingRun::StateSamples& s, bool armed, bool packedLink) {
    std::vector<Row> rows = {
        {"whole pass without pause", s.pass},
        {"  of it: JPEG decode (libjpeg)", s.passDecode},
        {"  of it: template matching (DFTs, minMaxLoc)", s.passMatch},
        {"  of it: colour conversions and threshold", s.passConv},
        {"  of it: the rest (request, base64, crops, bookkeeping)", s.passRest},
        {"  all but JPEG decode and matching (goal <= 15% of JPEG)", s.overhead},
        {"request GetSourceScreenshot (send to hand-over)", s.request},
    };
    // By its label the parse is timed apart from the request, so a single sample of this rest can
    // fall below zero. The value serves both links; only its label differs.
    const Series requestRest = difference(s.request, {&s.parse});
    if (packedLink) {
        rows.push_back({"  of it: MessagePack parse, parseMsgpack (apart)", s.parse});
        rows.push_back({"  of it: the rest (receive, hand-over)", requestRest});
    } else {
        rows.push_back({"  of it: JSON parse, ResponseParser::parse (apart)", s.parse});
        rows.push_back({"  of it: the rest (receive, UTF-16 round trip, hand-over)", requestRest});
        rows.push_back({"  apart: QString::fromUtf8 of the message", s.fromUtf8});
        rows.push_back({"  apart: ResponseParser::paddedFromUtf16 of that QString", s.toUtf8});
        rows.push_back({"  apart: one padded copy of the message (paddedFromUtf8)", s.copy});
    }
    rows.push_back({"base64 decode, Base64::decode", s.b64});
    rows.push_back({"JPEG decode alone, JpegCodec::decode (a new frame)", s.jpeg});
    if (armed) rows.push_back({"countdown, Logic::countTime (SetInputSettings)", s.countdown});
    rows.push_back({"screen step alone, Logic::recognizeGamen", s.step});
    rows.push_back({"  of it: template matching (DFTs, minMaxLoc)", s.stepMatch});
    rows.push_back({"  apart: template reads (TemplateReader::grey)", s.readGrey});
    rows.push_back({"    apart: the same files' bytes (std::ifstream)", s.readFile});
    rows.push_back({"    apart: a fresh decode + grey of those bytes", s.readDecode});
    rows.push_back({"  of it: colour conversions and threshold", s.stepConv});
    rows.push_back({"  of it: the rest (crops, probes, strings, bookkeeping)", s.stepRest});
    rows.push_back({"  apart: its decisions alone (MatchStep on the answers)", s.decide});
    return rows;
}

void printTestTable(const TimingRun::StateSamples& s, const std::vector<StepTests::TestCall>& tests) {
    namespace fs = std::filesystem;
    std::printf("\nTemplate tests of one pass, in order (CPU ms per call, mean):\n\n");
    std::printf("| %-36s | %-14s | %-10s | %-9s | %13s | %10s |\n", "template", "region", "crop", "template",
                "matching", "read");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", dashes(38).c_str(), dashes(16).c_str(), dashes(12).c_str(),
                dashes(11).c_str(), dashes(15).c_str(), dashes(12).c_str());
    // perMatch[k] and perRead[k] belong to tests[k], so both need an entry for each test, in the
    // same order.
    for (std::size_t k = 0; k < tests.size(); ++k) {
        const StepTests::TestCall& c = tests[k];
        const std::string name = fs::path(c.templatePath).parent_path().filename().string() + "/" +
                                 fs::path(c.templatePath).filename().string() + (c.thresholded ? " (thr.)" : "");
        const std::string crop = std::to_string(c.crop.cols) + "x" + std::to_string(c.crop.rows);
        const std::string tsz = std::to_string(c.greyTempl.cols) + "x" + std::to_string(c.greyTempl.rows);
        std::printf("| %-36s | %-14s | %-10s | %-9s | %13.3f | %10.3f |\n", name.c_str(), c.region.c_str(),
                    crop.c_str(), tsz.c_str(), s.perMatch[k].cpuMean(), s.perRead[k].cpuMean());
    }
}

}  // namespace

void printTable(const std::vector<Row>& rows) {
    std::printf("| %-58s | %8s | %8s | %8s | %9s | %8s | %8s |\n", "phase (ms per pass)", "CPU mean", "CPU p50",
                "CPU p95", "wall mean", "wall p50", "wall p95");
    // The strings from dashes() are temporaries that live until the end of the whole printf
    // statement, so their c_str() pointers stay valid for the call.
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", dashes(60).c_str(), dashes(10).c_str(), dashes(10).c_str(),
                dashes(10).c_str(), dashes(11).c_str(), dashes(10).c_str(), dashes(10).c_str());
    for (const Row& r : rows) {
        auto c = r.series.cpuSummary();
        auto w = r.series.wallSummary();
        std::printf("| %-58s | %8.2f | %8.2f | %8.2f | %9.2f | %8.2f | %8.2f |\n", r.name.c_str(), c.mean, c.p50, c.p95,
                    w.mean, w.p50, w.p95);
    }
}

// Subtracts sample by sample, so that percentiles are later taken of the differences themselves;
// subtracting one p95 from another would not give that. A sample of 10 ms less parts of 3 and 2 ms
// gives 5. Each series in minus needs at least as many samples as a, and negative results are
// kept.
Series difference(const Series& a, std::initializer_list<const Series*> minus) {
    Series d;
    for (std::size_t i = 0; i < a.cpu.size(); ++i) {
        double wall = a.wall[i], cpu = a.cpu[i];
        for (const Series* m : minus) {
            wall -= m->wall[i];
            cpu -= m->cpu[i];
        }
        d.addRaw(wall, cpu);
    }
    return d;
}

void printHeading(int passes, int reps, int warmup, int port, double connectMs, bool messagePack) {
    std::printf("# zekuBench: %d memory passes, %d timed passes per state (after %d warm-up passes)\n\n", passes,
                reps, warmup);
    std::printf("Simulated OBS in a child process on 127.0.0.1:%d. connectObs (Start) took %.1f ms wall.\n", port,
                connectMs);
    std::printf("Messages: %s.\n", messagePack ? "MessagePack in binary frames (the server took the client's offer)"
                                               : "JSON text (the server refused the MessagePack offer)");
    // CV_VERSION is fixed when the benchmark is compiled, while the thread and CPU counts are
    // asked of the OpenCV library at run time.
    std::printf("OpenCV %s, %d threads for parallel loops, %d CPUs.\n", CV_VERSION, cv::getNumThreads(),
                cv::getNumberOfCPUs());
}

void printMemory(const MemoryRun::Samples& s, const MemoryRun::Figures& f, int passes) {
    std::printf("\n## Resident memory over %d passes of a scripted match\n\n", passes);
    std::printf("The script (%d passes a cycle) plays two matches: menu, selection with 0 to 4 picks, selection end,\n"
                "battle start, battle with the countdown, then a result or a surrender.\n"
                "%d passes in %.1f s (mean pass %.1f ms CPU, %.1f ms wall); %d of %d segment checks failed.\n",
                f.cycle, passes, (s.end.wallMs - s.start.wallMs) / 1000, s.pass.cpuMean(), s.pass.wallMean(),
                s.mismatches, s.checks);
    {
        // decodeCpu and matchCpu are sums over the run, so they are divided by the passes to stand
        // beside the mean pass. A pass of 30 ms with 20 of decode and 7 of matching leaves 3 ms,
        // or 15%. The pass's CPU time covers the whole process, so work of other threads outside
        // the timed calls counts as the rest.
        const double n = passes, pass = s.pass.cpuMean(), decode = s.decodeCpu / n, match = s.matchCpu / n;
        std::printf("Per pass over the whole script (CPU means): JPEG decode %.2f ms, template matching %.2f ms,\n"
                    "the rest %.2f ms = %.0f%% of the JPEG decode (goal at most 15%%).\n\n",
                    decode, match, pass - decode - match, 100 * (pass - decode - match) / decode);
    }
    std::printf("| %-46s | %10s |\n", "memory", "MiB");
    std::printf("|%s|%s|\n", dashes(48).c_str(), dashes(12).c_str());
    auto line = [](const char* what, double kb) { std::printf("| %-46s | %10.1f |\n", what, kb / 1024); };
    line("VmRSS before the first pass", double(s.before.rssKb));
    // f.warm counts passes, so the last warm-up pass is at index f.warm - 1; with 100 warm-up
    // passes that is index 99.
    line("VmRSS after warm-up", double(s.rss[std::size_t(f.warm - 1)]));
    line("VmRSS min after warm-up", double(f.minAfter));
    line("VmRSS max after warm-up", double(f.maxAfter));
    line("VmRSS mean, first tenth after warm-up", f.first);
    line("VmRSS mean, last tenth", f.last);
    line("VmRSS after the last pass", double(s.after.rssKb));
    line("VmHWM (peak) after the last pass", double(s.after.peakKb));
    line("RssAnon, mean of first tenth after warm-up", f.anonFirst);
    line("RssAnon, mean of last tenth", f.anonLast);
    line("RssFile, mean of first tenth after warm-up", f.fileFirst);
    line("RssFile, mean of last tenth", f.fileLast);
    line("heap in use, mean of first tenth after warm-up", f.inUseFirst);
    line("heap in use, mean of last tenth", f.inUseLast);
    line("heap in use, max after warm-up", double(f.maxInUse));
    line("heap held from the system, first tenth", f.heldFirst);
    line("heap held from the system, last tenth", f.heldLast);
    std::printf("\nVmRSS (MiB) after pass:");
    // Multiplying before dividing makes the tenth point land on the last pass: 1005 passes give
    // 100, 201 and so on up to 1005, where 1005 / 10 * 10 would stop at 1000. Pass p is stored at
    // index p - 1.
    for (int k = 1; k <= 10; ++k)
        std::printf(" %d: %.1f%s", passes * k / 10, double(s.rss[std::size_t(passes * k / 10 - 1)]) / 1024,
                    k < 10 ? "," : "\n");
}

// Only a rise of more than 1024 KiB between the two window means is called growth: 1536 KiB prints
// GREW and +1.5 MiB, 900 KiB prints "did not grow" and +0.9 MiB. A fall also reads "did not grow",
// with a minus sign.
void printMemoryVerdict(const MemoryRun::Figures& f, int mismatches) {
    const double growthKb = f.last - f.first;
    const double heapGrowthKb = f.inUseLast - f.inUseFirst;
    std::printf("\nWarm-up: %d passes. After warm-up, VmRSS %s (last tenth minus first tenth %+.1f MiB);\n"
                "the heap in use %s (%+.1f MiB).\n",
                f.warm, growthKb > 1024 ? "GREW" : "did not grow", growthKb / 1024,
                heapGrowthKb > 1024 ? "GREW" : "did not grow", heapGrowthKb / 1024);
    // With mismatches some segments ended in another state than the script meant, so the growth
    // figures above may describe a different workload.
    if (mismatches) std::printf("WARNING: the screen step did not follow the script in %d segments.\n", mismatches);
}

void printState(const TimingRun::StateSetup& setup, const TimingRun::StateSamples& s,
                const std::vector<StepTests::TestCall>& tests, int reps, bool armed, bool packedLink) {
    std::printf("\n### %s\n\n", setup.label.c_str());
    std::printf("Source \"%s\": message %zu bytes, JPEG %zu bytes; %zu template tests per pass%s.\n\n",
                setup.source.c_str(), s.messageBytes, s.jpegBytes, tests.size(),
                armed ? "; the countdown is armed" : "");
    printTable(stateRows(s, armed, packedLink));
    // s.faults is a sum over the timed passes, so reps has to be the number of passes it was
    // gathered over. With 4096-byte pages, 512 faults per pass are 2.0 MiB.
    std::printf("\nMinor page faults per whole pass: %.0f (%.1f MiB of fresh pages).\n", s.faults / reps,
                s.faults / reps * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024));
    printTestTable(s, tests);
}

void printComparison(const std::vector<TimingRun::StateResult>& results) {
    std::printf("\n## Against the JPEG decode\n\n");
    std::printf("\"The rest\" is everything in the pass except the JPEG decode and OpenCV's template matching\n"
                "(both timed inside the pass); the goal is at most 15%% of the JPEG decode's CPU time.\n"
                "pass/JPEG: the whole pass over the JPEG decode alone, measured in the same run.\n\n");
    std::printf("| %-40s | %7s | %7s | %8s | %8s | %9s | %9s | %9s | %9s |\n", "state", "pass", "JPEG", "matching",
                "the rest", "rest/JPEG", "rest/JPEG", "pass/JPEG", "pass/JPEG");
    std::printf("| %-40s | %7s | %7s | %8s | %8s | %9s | %9s | %9s | %9s |\n", "", "CPU ms", "CPU ms", "CPU ms",
                "CPU ms", "means", "medians", "CPU", "wall");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", dashes(42).c_str(), dashes(9).c_str(), dashes(9).c_str(),
                dashes(10).c_str(), dashes(10).c_str(), dashes(11).c_str(), dashes(11).c_str(), dashes(11).c_str(),
                dashes(11).c_str());
    // The two rest/JPEG columns divide by the decode timed inside the pass, the pass/JPEG columns
    // by the decode measured alone. The medians column is a ratio of two medians, not the median
    // of per-pass ratios, so it can differ from the means column without either being wrong.
    for (const auto& r : results)
        std::printf("| %-40s | %7.2f | %7.2f | %8.2f | %8.2f | %8.0f%% | %8.0f%% | %9.2f | %9.2f |\n",
                    r.label.c_str(), r.passCpu, r.decodeCpu, r.matchCpu, r.restCpu, 100 * r.restCpu / r.decodeCpu,
                    100 * r.restP50 / r.decodeP50, r.passCpu / r.jpegCpu, r.passWall / r.jpegWall);
    std::printf("\n");
    std::printf("A scripted loop of the same pass spends about 300 ms of CPU; this one is");
    // A pass of 50 ms prints 6.0, and the goal of 5 means at most 60 ms. The state names in the
    // closing text are fixed, so results must hold menu, selection and battle in that order.
    for (std::size_t k = 0; k < results.size(); ++k)
        std::printf(" %.1f%s", 300 / results[k].passCpu, k + 1 < results.size() ? "," : "");
    std::printf(" times below that (menu, selection, battle; goal at least 5).\n");
}

void printStartStop(int cycles, const Series& start, const Series& stop) {
    const auto a = start.wallSummary(), b = stop.wallSummary();
    // Summary carries no maximum, so it is taken from the raw samples. The result of max_element
    // is dereferenced, so both series need at least one sample.
    auto maxOf = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("\n## Start and Stop\n\n%d cycles of connectObs, the worker running passes with the 0.1 s pause, and "
                "disconnectOBS\nafter 0.5 to 0.8 s (wall ms):\n\n",
                cycles);
    std::printf("| %-40s | %7s | %7s | %7s |\n", "", "mean", "p50", "max");
    std::printf("|%s|%s|%s|%s|\n", dashes(42).c_str(), dashes(9).c_str(), dashes(9).c_str(), dashes(9).c_str());
    std::printf("| %-40s | %7.1f | %7.1f | %7.1f |\n", "Start: connectObs (goal within 100 ms)", a.mean, a.p50,
                maxOf(start.wall));
    std::printf("| %-40s | %7.1f | %7.1f | %7.1f |\n", "Stop: disconnectOBS (goal within a pass)", b.mean, b.p50,
                maxOf(stop.wall));
}

}  // namespace Report
