// Plays demo matches through the screen step and the match record on a
// working folder, over and over, until it is killed; or, with "settle",
// shows the win screen a few times and ends the run as Stop does. Used to
// check that a kill between a battle end and its win screen loses no match.
// Writes one byte to standard output at its first battle end (its only
// write: the reader goes away after it).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "DemoScreens.h"
#include "logic/ImageRecognition.h"
#include "logic/MatchWatcher.h"
#include "logic/RecognitionStep.h"

int main(int argc, char** argv) {
    if (argc < 2 || (argc == 3 && std::string(argv[2]) != "settle") || argc > 3) {
        std::cerr << "usage: matchEndLoop WORK_DIR [settle]\n";
        return 2;
    }
    const bool settleOnly = argc == 3;
    try {
        const WorkFolders folders(argv[1]);
        ImageRecognition recog(folders);
        RecognitionStep step(recog);
        MatchWatcher watcher(recog, folders);
        step.matchObserver = watcher.observer();
        step.reset();
        watcher.startRun(nullptr);
        auto f = [](const cv::Mat& m) { return DemoScreens::jpegRoundTrip(m); };
        const cv::Mat win = f(DemoScreens::win());
        auto play = [&](const cv::Mat& frame) {
            step.run(frame);
            watcher.pass(PassFrame(frame));
        };
        if (settleOnly) {
            // The game still shows the win screen after the restart.
            play(win);
            play(win);
            watcher.endRun();
            return 0;
        }
        const std::vector<cv::Mat> toBattle = {f(DemoScreens::menu()), f(DemoScreens::selection({})),
                                               f(DemoScreens::selection({2, 0})), f(DemoScreens::selectionEnd()),
                                               f(DemoScreens::battleStart()), f(DemoScreens::battle())};
        const cv::Mat result = f(DemoScreens::result());
        bool told = false;
        for (;;) {
            for (const cv::Mat& m : toBattle) play(m);
            play(result);  // the battle end
            if (!told) {
                std::fputc('e', stdout);
                std::fflush(stdout);
                told = true;
            }
            for (int i = 0; i < 4; ++i) play(result);
            play(win);
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
