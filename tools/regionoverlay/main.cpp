// Draws the tool's screen regions over a screenshot and warns about regions
// that cannot work: outside the frame, empty, or smaller than their template.
#include <iostream>
#include <string>
#include <vector>


#include "Calibration.h"
#include "other/ProcessSetup.h"
#include "RegionOverlay.h"

namespace {

const char* kUsage =
    "usage: regionoverlay [--scale F] SCREENSHOT WORKDIR OUT.png\n"
    "\n"
    "Draws every region of WORKDIR/json/coordinate.json over SCREENSHOT and writes\n"
    "the picture to OUT.png: regions from the file in green, banme2..banme6 (derived\n"
    "from banme1) in magenta, the six near-white probe windows in cyan.\n"
    "Warnings about the regions go to standard output.\n"
    "  --scale F   scale the picture by F (e.g. 0.5 for 960 pixels wide)\n"
    "\n"
    "座標ファイルの領域をスクリーンショットに描き込み、問題があれば警告します。\n";

int usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "regionoverlay: " << problem << "\n\n";
    std::cerr << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ProcessSetup::quietOpenCvLogs();
    std::vector<std::string> args(argv + 1, argv + argc);
    double scale = 1.0;
    std::vector<std::string> positional;
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "-h" || a == "--help") {
                std::cout << kUsage;
                return 0;
            }
            if (a == "--scale") {
                if (i + 1 >= args.size()) return usage("--scale needs a value");
                scale = Calibration::parseNumber(args[++i], "--scale");
                if (!(scale > 0 && scale <= 4)) return usage("--scale must lie between 0 and 4");
            } else if (a.size() > 1 && a[0] == '-') {
                return usage("unknown option " + a);
            } else {
                positional.push_back(a);
            }
        }
        if (positional.size() != 3) return usage("expected SCREENSHOT WORKDIR OUT.png");

        RegionOverlay overlay(positional[1]);
        cv::Mat shot = Calibration::readPicture(positional[0]);
        for (const auto& w : overlay.check(shot.rows, shot.cols)) std::cout << "warning: " << w.message << "\n";
        Calibration::writeImage(positional[2], overlay.draw(shot, scale));
        std::cout << "wrote " << positional[2] << "\n";
        return 0;
    } catch (const Calibration::UsageError& e) {
        return usage(e.what());
    } catch (const std::exception& e) {
        std::cerr << "regionoverlay: " << e.what() << "\n";
        return 1;
    }
}
