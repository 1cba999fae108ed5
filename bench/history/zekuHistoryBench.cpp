// zekuHistoryBench: what a long match history costs. Writes a history file of
// --lines lines (default 1,000,000: matches with their open lines, a stream
// line every 20 matches, a few corrections) in a temporary working folder,
// then times, each --reps times:
//   - the tool's Start: reading the current stream from the end of the file;
//   - a match's end, as the match record runs it: the open line at the battle
//     end, then the settled line and the record written into OBS's "record"
//     input (over a real local WebSocket to the simulated OBS);
//   - the whole file read as every match's end used to read it (for
//     comparison);
//   - the studio's 戦績 tab: the time until its reading is shown, and the
//     longest the window's event loop went without running meanwhile.
// Prints one line per figure: median and maximum in milliseconds.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "SimObsServer.h"
#include "logic/CurrentStream.h"
#include "logic/HistoryOverview.h"
#include "logic/MatchHistory.h"
#include "logic/MatchWatcher.h"
#include "logic/ImageRecognition.h"
#include "logic/Obs.h"
#include "files/WorkFolders.h"
#include "studio/RecordTab.h"

namespace {

using Clock = MatchHistory::Clock;

// A history of `lines` lines, written straight (the format's own lines, as
// the tool writes them, one a match's open line, one its result, and so on).
void writeHistory(const std::string& path, long lines) {
    std::ofstream out(path, std::ios::binary);
    out << MatchHistory::header << "\n";
    auto t = Clock::now() - std::chrono::hours(24 * 365 * 10);
    long written = 1;
    long match = 0;
    while (written < lines) {
        if (match % 20 == 0) {
            t += std::chrono::hours(20);
            out << "stream,," << MatchHistory::timeText(t) << ",,,,obs,\n";
            ++written;
        }
        MatchRecord::Match m;
        t += std::chrono::minutes(12);
        m.end = t;
        m.start = t - std::chrono::minutes(9);
        m.id = MatchHistory::timeText(t).substr(0, 10) + "/" + std::to_string(100000 + match % 900000);
        m.ending = match % 5 ? MatchRecord::Ending::Result : MatchRecord::Ending::Surrender;
        m.result = static_cast<MatchRecord::Result>(match % 3);
        out << MatchHistory::matchLine(m, m.end, true) << "\n" << MatchHistory::matchLine(m, m.end) << "\n";
        written += 2;
        if (match % 97 == 0 && written < lines) {
            out << "correction," << m.id << "," << MatchHistory::timeText(t) << ",,,,,loss\n";
            ++written;
        }
        ++match;
    }
}

struct Figure {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    void print(const char* what) const {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        std::printf("%-58s median %9.3f ms   max %9.3f ms   (%zu runs)\n", what, s[s.size() / 2], s.back(), s.size());
    }
};

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption linesOption(QStringLiteral("lines"), QStringLiteral("lines of history"), QStringLiteral("N"),
                                         QStringLiteral("1000000"));
    const QCommandLineOption repsOption(QStringLiteral("reps"), QStringLiteral("runs of each figure"), QStringLiteral("N"),
                                        QStringLiteral("5"));
    parser.addOptions({linesOption, repsOption});
    parser.addHelpOption();
    parser.process(app);
    const long lines = parser.value(linesOption).toLong();
    const int reps = std::max(1, parser.value(repsOption).toInt());

    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const WorkFolders folders(root + "/work");
    QDir().mkpath(QString::fromStdString(root + "/work/json"));
    QDir().mkpath(QString::fromStdString(root + "/outputImg"));
    {
        std::ofstream(root + "/work/json/coordinate.json") << R"({"banme1": {"top": 200, "bottom": 240, "left": 1100, "right": 1160}})";
    }
    const std::string historyFolder = MatchHistory::folderOf(folders);
    QDir().mkpath(QString::fromStdString(historyFolder));
    const MatchHistory::File file(historyFolder);
    writeHistory(file.path(), lines);
    std::ifstream probe(file.path(), std::ios::binary | std::ios::ate);
    std::printf("history: %ld lines, %.1f MB\n", lines, static_cast<double>(probe.tellg()) / 1e6);

    SimObsServer server("pw");
    server.setInputs({{"cap", "av_capture_input_v2"}, {"record", "text_ft2_source_v2"}});
    Obs obs(server.portText(), "pw");
    ImageRecognition recog(folders);
    MatchWatcher watcher(recog, folders);
    watcher.recordWords = [](const MatchHistory::Tally& t) {
        return std::to_string(t.wins) + "勝" + std::to_string(t.losses) + "敗";
    };
    const MatchObserver hooks = watcher.observer();

    Figure start, battleEnd, settled, wholeFile, tabShown, tabStall;
    for (int r = 0; r < reps; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        watcher.startRun(&obs);
        start.add(msSince(t0));
        // One match: its start, its end (the open line), its result settled
        // at the next selection screen (the line and the record in OBS).
        hooks.battleStarted(Clock::now());
        t0 = std::chrono::steady_clock::now();
        hooks.battleEnded(false);
        battleEnd.add(msSince(t0));
        const std::size_t texts = server.texts("record").size();
        t0 = std::chrono::steady_clock::now();
        hooks.selectionEntered();
        settled.add(msSince(t0));
        if (server.texts("record").size() != texts + 1) std::cerr << "the record was not written\n";
        watcher.endRun();

        t0 = std::chrono::steady_clock::now();
        const auto all = file.read();
        wholeFile.add(msSince(t0));
        if (all.matches.empty()) std::cerr << "nothing read\n";
    }
    for (int r = 0; r < reps; ++r) {
        // The tab: created and shown as the studio shows it; the event loop's
        // longest gap until its reading is on the screen.
        QElapsedTimer loop;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, loop.restart());
        });
        const auto t0 = std::chrono::steady_clock::now();
        loop.start();
        tick.start();
        RecordTab tab(folders);
        tab.show();
        longest = std::max(longest, loop.restart());  // the tab's own construction counts
        QEventLoop wait;
        QObject::connect(&tab, &RecordTab::loaded, &wait, &QEventLoop::quit);
        if (tab.loading()) wait.exec();
        tabShown.add(msSince(t0));
        tabStall.add(static_cast<double>(longest));
    }
    std::printf("\n");
    start.print("Start: the current stream read from the end");
    battleEnd.print("battle end: the open line and the pictures");
    settled.print("result settled: the line and the record in OBS");
    wholeFile.print("(for comparison) the whole file read and parsed");
    tabShown.print("studio: the 戦績 tab opened until its reading shows");
    tabStall.print("studio: the longest the window went without its loop");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory of the whole run: %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
