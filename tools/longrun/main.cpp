// Long run: the real recognition loop against the simulated OBS server for
// many passes while the screens of a match go round, sampling resident memory
// and open file descriptors. Prints a table; exits 1 when the run ended with
// an error message.
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>


#include "program/CommandLine.h"
#include "program/ProgramStart.h"
#include "DemoScreens.h"
#include "SimObsServer.h"
#include "logic/Logic.h"
#include "other/Const.h"
#include "program/ProcessSetup.h"
#include "texts/ToolTexts.h"

namespace fs = std::filesystem;

namespace {
// Finds the line that starts with `key` and reads the number after it: for "VmRSS:" stol skips the
// blanks before the digits and stops at " kB". The key needs its colon, or stol would meet the
// colon and throw. Gives -1 when no line matches.
long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}
// The iteration holds a descriptor of its own on the folder, which is counted too. It adds the
// same one to each sample, so growth between rows still shows.
int openFds() {
    int n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}
}  // namespace

int main(int argc, char** argv) {
    CommandLine::useShortName(argv, "longrun");
    QCoreApplication app(argc, argv);
    ProgramStart::installQtJapanese();
    ProcessSetup::forRecognition();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "本物の認識ループを模擬OBSサーバーに対して PASSES 回まわし、常駐メモリと開いているファイル数を表にします。\n"
        "Runs the real recognition loop against the simulated OBS server and samples memory and open files."));
    const QCommandLineOption helpOption = CommandLine::addHelp(parser);
    const QCommandLineOption versionOption = CommandLine::addVersion(parser);
    parser.addPositionalArgument(QStringLiteral("PASSES"), QStringLiteral("認識の回数(既定 20000)"), QStringLiteral("[PASSES]"));
    parser.addPositionalArgument(QStringLiteral("PASSES_PER_SCREEN"), QStringLiteral("1画面あたりの回数(既定 25)"),
                                 QStringLiteral("[PASSES_PER_SCREEN]"));
    // parse, unlike process, returns instead of ending the program, so the messages and exit
    // statuses stay with CommandLine.
    if (!parser.parse(QCoreApplication::arguments())) return CommandLine::usage(parser, CommandLine::errorText(parser));
    if (parser.isSet(helpOption)) return CommandLine::help(parser);
    if (parser.isSet(versionOption)) return CommandLine::version();
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 2) return CommandLine::usage(parser, QStringLiteral("引数は2つまでです"));
    // Both flags start true so that an argument left out, which takes its default, passes the
    // check below.
    bool passesOk = true, perScreenOk = true;
    const long passes = positional.size() > 0 ? positional[0].toLong(&passesOk) : 20000;
    const int perScreen = positional.size() > 1 ? positional[1].toInt(&perScreenOk) : 25;
    if (!passesOk || !perScreenOk || passes <= 0 || perScreen <= 0)
        return CommandLine::usage(parser, QStringLiteral("回数は1以上の整数で指定してください"));

    // A scratch deployment tree with the demo data.
    fs::path root = fs::temp_directory_path() / ("zekulongrun" + std::to_string(QCoreApplication::applicationPid()));
    // The work folder sits one level down because writeTemplates puts the template folders beside
    // it, still inside `root`. The process id in the name keeps runs at the same time apart.
    fs::create_directories(root / "work" / "json");
    for (const char* d : {"outputImg", "screenshot"}) fs::create_directories(root / d);
    DemoScreens::writeTemplates(root.string());
    const WorkFolders folders((root / "work").string());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Logic is given the folders.
    std::ofstream(folders.regionFile()) << DemoScreens::regions().dump();

    std::vector<std::string> screens;
    // Each screen is encoded once, up front, and then served as raw JPEG bytes, so the run does
    // not spend its time drawing.
    auto add = [&](const cv::Mat& m) {
        auto v = DemoScreens::toJpeg(m, 100);
        screens.emplace_back(v.begin(), v.end());
    };
    add(DemoScreens::menu());
    add(DemoScreens::selection({}));
    add(DemoScreens::selection({2}));
    add(DemoScreens::selection({2, 0}));
    add(DemoScreens::selection({2, 0, 5}));
    add(DemoScreens::selection({2, 0, 5, 3}));
    add(DemoScreens::selectionEnd());
    add(DemoScreens::battleStart());
    add(DemoScreens::battle());
    add(DemoScreens::result());
    // A second match with the other banner form, ended by a surrender. It brings the cycle to 16
    // screens, or 400 passes at the default 25 per screen.
    add(DemoScreens::selection({}, true));
    add(DemoScreens::selection({1}, true));
    add(DemoScreens::selectionEnd());
    add(DemoScreens::battleStart());
    add(DemoScreens::battle());
    add(DemoScreens::surrender());

    SimObsServer server("longrun");
    server.setMessagePack(true);
    server.setInputs({{"cap", "av_capture_input_v2"}, {"time", "text_ft2_source_v2"}});
    std::mutex m;
    long served = 0;
    // With 25 passes per screen, requests 0 to 24 get the first screen and 25 to 49 the second;
    // request 400 wraps round to the first. The lock keeps the counter right if requests come from
    // different threads.
    server.setScreenshotSource("cap", [&](const std::string&) {
        std::lock_guard<std::mutex> l(m);
        return screens[(served++ / perScreen) % screens.size()];
    });

    // Declared before `logic`, so that they outlive it and the callback that refers to them.
    std::vector<std::string> errors;
    std::mutex em;
    Logic logic(
        [&](const Failure& failure) {
            std::lock_guard<std::mutex> l(em);
            errors.push_back(UserTexts::runEnded(failure));
        },
        folders);
    // Without the pauses the passes follow each other as fast as they can. They are set before the
    // worker starts.
    logic.passPause = std::chrono::milliseconds(0);
    logic.battleEndPause = std::chrono::milliseconds(0);
    logic.connectObs({{Const::keyPort, server.portText()},
                      {Const::keyPassword, "longrun"},
                      {Const::keySource, "cap"},
                      {Const::keyMatchTime, "20"}});
    auto t0 = std::chrono::steady_clock::now();
    logic.startWorker();

    std::printf("%10s %10s %10s %8s %10s\n", "passes", "rss_kb", "hwm_kb", "fds", "seconds");
    // At least 1, since a step of 0 would keep the target from moving. 20000 passes give 20 rows
    // 1000 apart; 45 passes give a step of 2, and the last target is cut from 46 to 45.
    long step = std::max(1L, passes / 20);
    for (long target = std::min(step, passes);; target = std::min(target + step, passes)) {
        // Polls until the server has seen `target` requests. The count may have passed the target
        // by then, so the row prints the real count.
        while (server.requestCount("GetSourceScreenshot") < target) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::lock_guard<std::mutex> l(em);
            // Leaves just the waiting loop, as a stopped run would not reach the target. A last
            // row is still printed, and the same test below then ends the table.
            if (!errors.empty()) break;
        }
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%10d %10ld %10ld %8d %10.1f\n", server.requestCount("GetSourceScreenshot"), statusKb("VmRSS:"),
                    statusKb("VmHWM:"), openFds(), secs);
        // Shows each row at once even when the output goes to a file or a pipe.
        std::fflush(stdout);
        {
            std::lock_guard<std::mutex> l(em);
            if (!errors.empty()) break;
        }
        if (target >= passes) break;
    }
    logic.disconnectOBS();
    fs::remove_all(root);
    std::printf("time texts written: %zu\n", server.texts("time").size());
    if (!errors.empty()) {
        std::cerr << "longrun: 途中で止まりました: " << errors[0] << "\n";
        return 1;
    }
    return 0;
}
