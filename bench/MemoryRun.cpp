/*
 * Plays a looped script of screens through Logic and watches whether the process's memory keeps
 * growing. run() joins two matches into one cycle, sample() steps through it pass by pass and
 * checks the state at the end of each completed segment, figuresOf() compares the first and last
 * stretch after a warm-up, and Report prints the outcome. The sample vectors run in parallel:
 * index i is the same pass in all of them.
 */
#include "MemoryRun.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "Interpose.h"
#include "Report.h"
#include "Rig.h"
#include "logic/Logic.h"
#include "logic/ScreenLayout.h"

using Measure::Stamp;

namespace MemoryRun {

namespace {

// Every sample store is reserved up front, so that the benchmark's own
// bookkeeping does not show as growth of the heap.
void reserve(Samples& s, int passes) {
    for (auto* v : {&s.rss, &s.anon, &s.file, &s.inUse, &s.held}) v->reserve(std::size_t(passes));
    s.pass.reserve(std::size_t(passes));
}

// The clocks are read inside the Interpose window, and memory only after both have closed, so the
// cost of reading it stays out of the pass's times. Interpose::start() zeroes its totals, hence
// the sums over the run are kept in s. Just the decode and match slots are kept; time in the read
// and convert slots ends up in the report's rest.
void samplePass(Logic& logic, Samples& s) {
    Interpose::start();
    Stamp t0 = Measure::now();
    Rig::pass(logic);
    Stamp t1 = Measure::now();
    const Interpose::Totals in = Interpose::stop();
    s.pass.add(t0, t1);
    s.decodeCpu += in.cpuMs[Interpose::Decode];
    s.matchCpu += in.cpuMs[Interpose::Match];
    const Measure::Memory m = Measure::memory();
    s.rss.push_back(m.rssKb);
    s.anon.push_back(m.anonKb);
    s.file.push_back(m.fileKb);
    const Measure::Heap h = Measure::heap();
    s.inUse.push_back(h.inUseKb);
    s.held.push_back(h.heldKb);
}

// Plays the script over and over for `passes` passes, checking the state at
// the end of every segment.
Samples sample(Logic& logic, int passes, const std::vector<Segment>& script) {
    // The first menu segment needs a known state, whatever the logic did before.
    logic.step().state.situation = Situation::FLAT;
    logic.step().state.blCountDown = false;
    Samples s;
    reserve(s, passes);
    std::size_t seg = 0;
    int inSeg = 0;
    s.start = Measure::now();
    s.before = Measure::memory();
    for (int i = 0; i < passes; ++i) {
        Rig::setSource(logic, script[seg].source);
        samplePass(logic, s);
        // A run that stops inside a segment leaves that segment unchecked, so checks counts
        // completed segments only. After the last segment the script starts again without a reset
        // of the state.
        if (++inSeg == script[seg].passes) {
            ++s.checks;
            if (!script[seg].check(logic)) ++s.mismatches;
            inSeg = 0;
            seg = (seg + 1) % script.size();
        }
    }
    s.end = Measure::now();
    s.after = Measure::memory();
    return s;
}

double meanOf(const std::vector<long>& v, int from, int count) {
    double sum = 0;
    for (int i = from; i < from + count; ++i) sum += double(v[std::size_t(i)]);
    return sum / count;
}

Figures figuresOf(const Samples& s, int passes, int cycle) {
    Figures f;
    f.cycle = cycle;
    // Warm-up is a tenth of the run but at least one cycle, capped at half the run. With a cycle
    // of 98, 1000 passes give warm 100, window 90 and a last window from index 910; 100 passes
    // give warm 50, window 5 and index 95.
    f.warm = std::min(passes / 2, std::max(passes / 10, cycle));
    f.window = std::max(1, (passes - f.warm) / 10);
    const int lastFrom = passes - f.window;
    // The minimum starts from a real sample, since a start of 0 would never be replaced.
    f.minAfter = s.rss.empty() ? 0 : s.rss[std::size_t(f.warm)];
    for (int i = f.warm; i < passes; ++i) {
        f.maxInUse = std::max(f.maxInUse, s.inUse[std::size_t(i)]);
        f.maxAfter = std::max(f.maxAfter, s.rss[std::size_t(i)]);
        f.minAfter = std::min(f.minAfter, s.rss[std::size_t(i)]);
    }
    f.first = meanOf(s.rss, f.warm, f.window);
    f.last = meanOf(s.rss, lastFrom, f.window);
    f.anonFirst = meanOf(s.anon, f.warm, f.window);
    f.anonLast = meanOf(s.anon, lastFrom, f.window);
    f.fileFirst = meanOf(s.file, f.warm, f.window);
    f.fileLast = meanOf(s.file, lastFrom, f.window);
    f.inUseFirst = meanOf(s.inUse, f.warm, f.window);
    f.inUseLast = meanOf(s.inUse, lastFrom, f.window);
    f.heldFirst = meanOf(s.held, f.warm, f.window);
    f.heldLast = meanOf(s.held, lastFrom, f.window);
    return f;
}

void writeCsv(const Samples& s, int passes, const std::string& csvPath) {
    std::ofstream csv(csvPath);
    csv << "pass,vmrss_kib,rssanon_kib,rssfile_kib,heap_in_use_kib,heap_held_kib,cpu_ms,wall_ms\n";
    for (std::size_t i = 0; i < std::size_t(passes); ++i)
        csv << i + 1 << "," << s.rss[i] << "," << s.anon[i] << "," << s.file[i] << "," << s.inUse[i] << ","
            << s.held[i] << "," << s.pass.cpu[i] << "," << s.pass.wall[i] << "\n";
    std::printf("Per-pass samples written to %s.\n", csvPath.c_str());
}

}  // namespace

std::vector<Segment> matchScript(bool surrender) {
    auto in = [](Situation s) { return [s](const Logic& l) { return l.step().state.situation == s; }; };
    auto armedBattle = [](const Logic& l) { return l.step().state.situation == Situation::BATTLE && l.step().state.blCountDown; };
    std::vector<Segment> script;
    // The first cycle enters the menu as FLAT, later ones as MATCHING from the previous match's
    // end, so both are accepted.
    script.push_back({"menu", 6, [](const Logic& l) {
                          return l.step().state.situation == Situation::FLAT || l.step().state.situation == Situation::MATCHING;
                      }});
    script.push_back({Rig::selectionSource(0), 3, in(Situation::SENSYUTU)});
    for (int n = 1; n <= ScreenLayout::pickCount; ++n) {
        ScreenLayout::PickList want = ScreenLayout::noPicks();
        // The picks appear in kPicks order; entries from n on keep their noPicks() value. The list
        // is captured by value because the check runs after this loop.
        for (int k = 0; k < n; ++k) want[k] = Rig::kPicks[k];
        script.push_back({Rig::selectionSource(n), 3, [want](const Logic& l) {
                              return l.step().state.situation == Situation::SENSYUTU && l.step().state.sensyutuPoke == want;
                          }});
    }
    script.push_back({"selection-end", 3, in(Situation::BEFOREBATTLE)});
    script.push_back({"battle-start", 2, armedBattle});
    script.push_back({"battle", 20, armedBattle});
    script.push_back({surrender ? "surrender" : "result", 3, in(Situation::MATCHING)});
    return script;
}

void run(Logic& logic, int passes, const std::string& csvPath) {
    std::vector<Segment> script = matchScript(false);
    for (auto& s : matchScript(true)) script.push_back(s);
    int cycle = 0;
    for (const auto& s : script) cycle += s.passes;

    const Samples s = sample(logic, passes, script);
    const Figures f = figuresOf(s, passes, cycle);
    Report::printMemory(s, f, passes);
    if (!csvPath.empty()) writeCsv(s, passes, csvPath);
    Report::printMemoryVerdict(f, s.mismatches);
}

}  // namespace MemoryRun
