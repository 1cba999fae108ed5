// zekuBench: what one pass of the recognition loop costs this process.
//
// The simulated OBS server runs in a child process and serves the synthetic
// demo screens (1920 x 1080, textured, JPEG quality 100) over a real local
// WebSocket. This process drives a real Logic: connectObs, then the steps of
// a pass in its own loop (getScreenShot, setImg, countTime while armed,
// recognizeGamen), without the 0.1 s pause. CPU time is the process's
// (CLOCK_PROCESS_CPUTIME_ID: the calling thread, the WebSocket client's I/O
// thread and OpenCV's workers); wall time is monotonic.
//
// Three runs, in this order:
// - the memory run (MemoryRun.h): --passes N passes through a scripted match,
//   sampling the resident memory and the heap after every pass;
// - the timing run (TimingRun.h): per screen state --reps passes, each timed
//   whole and then piece by piece;
// - Start and Stop (StartStop.h): connectObs and disconnectOBS with the real
//   worker thread.
#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "Measure.h"
#include "MemoryRun.h"
#include "Report.h"
#include "Rig.h"
#include "ServerProcess.h"
#include "StartStop.h"
#include "TimingRun.h"
#include "logic/Logic.h"
#include "other/Const.h"
#include "program/ProcessSetup.h"
#include "texts/ToolTexts.h"

namespace {

const char* kUsage =
    "usage: zekuBench [--passes N] [--reps R] [--warmup W]\n"
    "  --passes N  passes of the scripted match for the memory figures (default 300)\n"
    "  --reps R    measured passes per screen state for the timing tables (default 100)\n"
    "  --warmup W  unmeasured passes per screen state before the timing (default 10)\n"
    "  --rss-csv F write VmRSS and the time of every memory pass to the file F\n"
    "  --opencv-threads N  experiment: cv::setNumThreads(N) after the tool's own setting (1)\n"
    "  --json-text  the simulated OBS refuses the MessagePack offer: JSON text messages\n";

struct Options {
    int passes = 300, reps = 100, warmup = 10;
    std::string csvPath;
    int opencvThreads = -1;
    bool jsonText = false;
};

// Reads the command line into `o`. Gives the exit status when the program
// should end at once (help, or a wrong command line), or -1.
int parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool takesValue =
            a == "--passes" || a == "--reps" || a == "--warmup" || a == "--opencv-threads" || a == "--rss-csv";
        if (takesValue && i + 1 >= argc) {
            std::cerr << a << " needs a value\n" << kUsage;
            return 2;
        }
        if (a == "--passes") o.passes = std::atoi(argv[++i]);
        else if (a == "--reps") o.reps = std::atoi(argv[++i]);
        else if (a == "--warmup") o.warmup = std::atoi(argv[++i]);
        else if (a == "--opencv-threads") o.opencvThreads = std::atoi(argv[++i]);
        else if (a == "--rss-csv") o.csvPath = std::filesystem::absolute(argv[++i]).string();
        else if (a == "--json-text") o.jsonText = true;
        else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << "unknown option " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (o.passes < 10 || o.reps < 1 || o.warmup < 1) {
        std::cerr << "--passes must be at least 10, --reps and --warmup at least 1\n";
        return 2;
    }
    return -1;
}

void run(int argc, char** argv, const Options& o) {
    // The server process first: no thread may exist at the fork.
    Rig::TempDeployment deployment;
    ServerProcess server(Rig::kPassword, Rig::screens(), [&deployment] { deployment.writeDemoFiles(); },
                         !o.jsonText);
    QCoreApplication app(argc, argv);
    // The tool's process-wide OpenCV settings, as its main sets them.
    ProcessSetup::forRecognition();
    if (o.opencvThreads >= 0) cv::setNumThreads(o.opencvThreads);

    Logic logic(
        [](const Failure& failure) {
            std::cerr << UserTexts::errorTitle << ": " << UserTexts::runEnded(failure) << std::endl;
        },
        deployment.folders());
    logic.battleEndPause = std::chrono::milliseconds(0);
    const SettingsMap settings = {{Const::keyPort, std::to_string(server.port())},
                                  {Const::keyPassword, Rig::kPassword},
                                  {Const::keySource, "menu"},
                                  {Const::keyMatchTime, "20"}};
    const Measure::Stamp c0 = Measure::now();
    logic.connectObs(settings);
    const Measure::Stamp c1 = Measure::now();
    if (!logic.checkSource()) throw std::runtime_error("the source check failed");

    Report::printHeading(o.passes, o.reps, o.warmup, server.port(), c1.wallMs - c0.wallMs,
                         logic.link()->usesMessagePack());
    MemoryRun::run(logic, o.passes, o.csvPath);
    Report::printComparison(TimingRun::run(logic, o.reps, o.warmup));
    logic.disconnectOBS();
    startStop(logic, settings);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    const int status = parseOptions(argc, argv, o);
    if (status >= 0) return status;
    try {
        run(argc, argv, o);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::cerr << "zekuBench: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
