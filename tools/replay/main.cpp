// Replays screenshots through the tool's own recognition, without OBS, and
// prints every template score and state change, to check regions and
// templates against real captures.
#include <iostream>
#include <string>
#include <vector>


#include "Calibration.h"
#include "other/ProcessSetup.h"
#include "Replay.h"

namespace {

const char* kUsage =
    "usage: replay WORKDIR OUTDIR FRAME_OR_FOLDER...\n"
    "\n"
    "Runs the tool's recognition over the screenshots in the order given (a folder\n"
    "stands for its .jpg/.jpeg/.png files in name order), using the region file\n"
    "WORKDIR/json/coordinate.json and the templates in WORKDIR/../recogImg.\n"
    "For every frame it prints the best score of each screen test against its\n"
    "accuracy, the pick-mark scores during the selection, the state before and\n"
    "after the screen step, and the pick list. The captures and the pick strip\n"
    "(opoPokemon.jpg, myPokemon.jpg, outputSensyutu.jpg) are written to OUTDIR.\n"
    "No OBS is needed and no countdown is sent.\n"
    "\n"
    "スクリーンショットを順に画像認識にかけ、各テンプレートの一致度と状態の変化を表示します。\n";

int usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "replay: " << problem << "\n\n";
    std::cerr << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ProcessSetup::quietOpenCvLogs();
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args) {
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (a.size() > 1 && a[0] == '-') return usage("unknown option " + a);
    }
    if (args.size() < 3) return usage("expected WORKDIR OUTDIR and at least one frame or folder");
    try {
        Replay replay(args[0], args[1]);
        auto frames = Replay::collectFrames(std::vector<std::string>(args.begin() + 2, args.end()));
        auto reports = replay.run(frames, std::cout);
        std::cout << "outputs in " << args[1] << "\n";
        if (!reports.empty() && !reports.back().stopped.empty()) return 1;
        return 0;
    } catch (const Calibration::UsageError& e) {
        return usage(e.what());
    } catch (const std::exception& e) {
        std::cerr << "replay: " << e.what() << "\n";
        return 1;
    }
}
