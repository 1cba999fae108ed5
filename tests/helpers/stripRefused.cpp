// Plays the first picks of the drawn layout's match through the tool's step
// on a working folder, and makes the pick strip's file impossible to replace
// for one pass: a file bind-mounted over it, as a program holding it open
// would. Meant to run in a user and mount namespace of its own (unshare
// --user --map-root-user --mount). Prints one line per stage:
//   before COUNT / refused COUNT SLOT SLOT THREW / written COUNT SLOT SLOT WIDTH
// or "no mount" where the bind mount is not allowed.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <sys/mount.h>

#include <opencv2/imgcodecs.hpp>

#include "DemoScreens.h"
#include "logic/ImageRecognition.h"
#include "logic/RecognitionStep.h"
#include "logic/TemplateCatalogue.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: stripRefused WORK_DIR\n";
        return 2;
    }
    try {
        const WorkFolders folders(argv[1]);
        ImageRecognition recog(folders);
        RecognitionStep step(recog);
        std::vector<cv::Mat> picking;
        for (const auto& screen : DemoScreens::match(DemoScreens::Layout::unseen()))
            if (screen.after == Situation::SENSYUTU && picking.size() < 3)
                picking.push_back(DemoScreens::jpegRoundTrip(screen.picture, 100));
        std::streambuf* out = std::cout.rdbuf();
        auto say = [out](const std::string& line) { std::ostream(out) << line << std::endl; };
        auto state = [&step] {
            return std::to_string(step.state.beforeBanmeCount) + " " + std::to_string(step.state.sensyutuPoke[0]) +
                   " " + std::to_string(step.state.sensyutuPoke[1]);
        };
        std::cout.rdbuf(std::cerr.rdbuf());  // the step's own lines stay out of the report
        step.run(picking[0]);
        step.run(picking[1]);
        say("before " + std::to_string(step.state.beforeBanmeCount));

        const std::string strip = TemplateCatalogue::outputPath(TemplateCatalogue::stripFile, folders);
        const std::string holder = folders.output() + "/holder.jpg";
        std::filesystem::copy_file(strip, holder);
        if (::mount(holder.c_str(), strip.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            say("no mount");
            return 0;
        }
        bool threw = false;
        try {
            step.run(picking[2]);
        } catch (const std::exception& e) {
            threw = true;
            std::cerr << e.what() << "\n";
        }
        say("refused " + state() + " " + (threw ? "threw" : "ran"));
        ::umount(strip.c_str());
        step.run(picking[2]);
        say("written " + state() + " " + std::to_string(cv::imread(strip).cols));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
