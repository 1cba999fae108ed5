// zekuStudioBench: how quickly the calibration studio follows the picture
// keys.
//
// The real StudioWindow, shown (on the offscreen platform when there is no
// display), opens a folder of screenshots: by default the demo match's 20
// screenshots as `simobs --write-demo-shots` writes them, with the demo
// templates and region file in a temporary deployment tree. PageDown and
// PageUp go into the window's event queue as key events, and the program
// times, from each key press:
// - the new picture painted by the picture view, and the window's repaint
//   with it handed to the screen;
// - its scores shown;
// - the longest the GUI thread stayed away from its event loop meanwhile
//   (what a next key or a click would have waited).
// First one key at a time (the next key once the scores are shown), then
// runs of keys as a held key repeats them. Last, apart, the two pieces of
// work behind a step on this thread: reading a picture file for the view and
// reading its scores. Then how long stopping the robustness report takes
// (ReportStop.h).
#include <QApplication>
#include <QCommandLineParser>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "ReportStop.h"
#include "Rig.h"
#include "Measure.h"
#include "StepRun.h"
#include "StepWatch.h"
#include "TablePrint.h"
#include "calibration/CalibrationReadout.h"
#include "calibration/RobustnessReport.h"
#include "logic/TemplateReader.h"
#include "program/ProcessSetup.h"
#include "program/ProgramStart.h"
#include "studio/PictureLoader.h"
#include "studio/PictureSource.h"
#include "studio/PictureView.h"
#include "studio/StudioWindow.h"

namespace {

const char* kUsage =
    "usage: zekuStudioBench [--laps N] [--runs R] [--keys K] [--interval MS] [--stops S] [--shots DIR]\n"
    "  --laps N      laps to the end of the folder and back, one key at a time (default 3)\n"
    "  --runs R      runs of held-key presses (default 12)\n"
    "  --keys K      keys per run (default 5)\n"
    "  --interval MS time between the keys of a run (default 40: a held key's repeat)\n"
    "  --stops S     stops of the robustness report, each at another point of its run (default 20)\n"
    "  --shots DIR   a folder of 1920 x 1080 screenshots instead of the demo match's\n"
    "Without a display it runs on Qt's offscreen platform (QT_QPA_PLATFORM chooses another).\n";

struct Options {
    int laps = 3, runs = 12, keys = 5, interval = 40, stops = 20;
    QString shots;
};

// Reads the command line into `o`; the exit status when the program should
// end at once, or -1.
int parseOptions(int argc, char** argv, Options& o) {
    QCommandLineParser parser;
    const QCommandLineOption laps(QStringLiteral("laps"), QString(), QStringLiteral("N"));
    const QCommandLineOption runs(QStringLiteral("runs"), QString(), QStringLiteral("R"));
    const QCommandLineOption keys(QStringLiteral("keys"), QString(), QStringLiteral("K"));
    const QCommandLineOption interval(QStringLiteral("interval"), QString(), QStringLiteral("MS"));
    const QCommandLineOption stops(QStringLiteral("stops"), QString(), QStringLiteral("S"));
    const QCommandLineOption shots(QStringLiteral("shots"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({laps, runs, keys, interval, stops, shots, help});
    const QStringList args = QStringList{QString::fromLocal8Bit(argv[0])} + ProgramStart::arguments(argc, argv);
    if (!parser.parse(args) || !parser.positionalArguments().isEmpty()) {
        const QString problem = parser.errorText().isEmpty() ? QStringLiteral("unexpected argument") : parser.errorText();
        std::cerr << problem.toStdString() << "\n" << kUsage;
        return 2;
    }
    if (parser.isSet(help)) {
        std::cout << kUsage;
        return 0;
    }
    const auto number = [&parser](const QCommandLineOption& option, int& into) {
        if (parser.isSet(option)) into = parser.value(option).toInt();
    };
    number(laps, o.laps);
    number(runs, o.runs);
    number(keys, o.keys);
    number(interval, o.interval);
    number(stops, o.stops);
    if (parser.isSet(shots)) o.shots = parser.value(shots);
    if (o.laps < 1 || o.runs < 0 || o.keys < 1 || o.interval < 0 || o.stops < 0) {
        std::cerr << "--laps and --keys must be at least 1, --runs, --interval and --stops at least 0\n";
        return 2;
    }
    return -1;
}

// The demo match's screenshots, written by the demo server program built
// beside this one, into `dir`.
bool writeDemoShots(const QString& dir) {
    const QString simobs = QCoreApplication::applicationDirPath() + QStringLiteral("/../simobs");
    QProcess p;
    p.start(simobs, {QStringLiteral("--write-demo-shots"), dir});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::cerr << "zekuStudioBench: " << simobs.toStdString() << " --write-demo-shots failed\n";
        return false;
    }
    return true;
}

std::string loadAverage() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    char buf[128] = {};
    if (f) {
        if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
        std::fclose(f);
    }
    std::string s = buf;
    while (!s.empty() && (s.back() == '\n')) s.pop_back();
    return s;
}

void printSteps(const StepRun::Steps& s) {
    std::printf("\n### One key at a time (%zu steps; the next key once the scores are shown)\n\n", s.scores.wall.size());
    TablePrint::header("from the key press to ... (ms)");
    TablePrint::row("the new picture painted by the view", s.painted);
    TablePrint::row("the window's repaint with it handed to the screen", s.flushed);
    TablePrint::row("its scores shown", s.scores);
    TablePrint::row("  process CPU from the key press to the scores (all threads)", s.scores, true);
    TablePrint::row("longest the GUI thread stayed away from its event loop", s.stall);
    std::printf("\nSteps whose picture or scores were not the key's: %d.\n", s.wrongPictures);
}

void printRuns(const StepRun::Runs& r, const Options& o) {
    std::printf("\n### Runs of %d keys %d ms apart, as a held key repeats them (%zu runs)\n\n", o.keys, o.interval,
                r.scores.wall.size());
    TablePrint::header("from the run's last key press to ... (ms)");
    TablePrint::row("its picture on the screen", r.flushed);
    TablePrint::row("its scores shown", r.scores);
    TablePrint::row("longest the GUI thread stayed away from its event loop", r.stall);
    std::printf("\nKeys taken: %d of %d. Pictures painted: %d, scores shown: %d, for %d keys.\n", r.keysTaken,
                r.keys, r.picturesPainted, r.scoresShown, r.keys);
}

// The work behind one step, alone on this thread, over every picture of the
// folder: the file read for the view (its JPEG decoded and converted), and
// the scores read off its frame.
void printApart(const StudioWindow& w, const QString& shots) {
    Measure::Series read, scores;
    const ConfCoordinate table = w.document().table();
    TemplateReader templates;
    // The folder's pictures as the studio lists them.
    for (const std::string& path : RobustnessReport::picturesIn(shots.toStdString())) {
        const Measure::Stamp t0 = Measure::now();
        const LoadedPicture picture = LoadedPicture::read(QString::fromStdString(path));
        const Measure::Stamp t1 = Measure::now();
        if (!picture.ok()) continue;
        CalibrationReadout::read(picture.frame, table, w.folders(), templates);
        const Measure::Stamp t2 = Measure::now();
        read.add(t0, t1);
        scores.add(t1, t2);
    }
    std::printf("\n### Apart: the work behind a step, alone on one thread (%zu pictures)\n\n", read.wall.size());
    TablePrint::header("ms per picture (wall; CPU on the next line)");
    TablePrint::row("reading the picture file for the view (LoadedPicture::read)", read);
    TablePrint::row("  CPU", read, true);
    TablePrint::row("reading its scores (CalibrationReadout::read)", scores);
    TablePrint::row("  CPU", scores, true);
}

int run(const Options& o) {
    Rig::TempDeployment deployment;
    deployment.writeDemoFiles();
    const WorkFolders folders = deployment.folders();
    const QString shots = o.shots.isEmpty() ? QString::fromStdString(folders.screenshots()) : o.shots;
    if (o.shots.isEmpty() && !writeDemoShots(shots)) return 1;

    StudioWindow w(folders);
    // Measured at the window's size on a 1920 x 1080 screen (1600 x 950),
    // whatever screen the platform has.
    w.fitTo(QRect(0, 0, 1920, 1080));
    StepWatch watch(w);
    // A picture that cannot be shown ends the run with its message, instead
    // of a box that nobody closes.
    w.showError = [&watch](const QString& message) {
        std::cerr << "zekuStudioBench: " << message.toStdString() << "\n";
        watch.noteFailure();
    };
    w.show();
    w.activateWindow();
    if (!StepRun::waitFor([&] { return w.isActiveWindow(); }, 10000))
        std::cerr << "zekuStudioBench: the window did not become active; the keys may not reach it\n";
    w.openFolder(shots);
    auto* folder = dynamic_cast<FolderSource*>(w.source());
    if (!folder) return 1;
    watch.follow(folder);
    w.view()->setFocus();

    std::printf("## Stepping through a folder in the calibration studio\n\n");
    std::printf("Folder %s: %d pictures. Platform %s, window %d x %d, picture view %d x %d.\n",
                qUtf8Printable(shots), folder->count(), qUtf8Printable(QGuiApplication::platformName()), w.width(),
                w.height(), w.view()->width(), w.view()->height());
    std::printf("Load average at the start: %s.\n", loadAverage().c_str());
    StepRun::Runner runner(w, watch);
    if (!runner.firstLap()) {
        std::cerr << "zekuStudioBench: the first lap through the folder did not complete\n";
        return 1;
    }
    printSteps(runner.steadyLaps(o.laps));
    if (o.runs > 0) printRuns(runner.heldKeyRuns(o.runs, o.keys, o.interval), o);
    printApart(w, shots);
    ReportStop::run(w, shots, o.stops);
    std::printf("\nLoad average at the end: %s.\n", loadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    const int status = parseOptions(argc, argv, o);
    if (status >= 0) return status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the studio's own main sets the process up.
    ProgramStart::installQtJapanese();
    ProcessSetup::quietOpenCvLogs();
    try {
        return run(o);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::cerr << "zekuStudioBench: " << e.what() << std::endl;
        return 1;
    }
}
