// noisyFrames: copies of a demo screen with capture-card noise (normal,
// sigma 2 on every channel), as JPEG quality 100 as OBS sends them, for the
// simulated OBS to show one after another (simobs --folder DIR --seconds S),
// so that nearly every pass of zekuStages gets a picture of its own.
//   noisyFrames menu|selection DIR [COUNT]
#include <cstdio>
#include <string>

#include <opencv2/core.hpp>

#include "DemoScreens.h"
#include "files/ImageFile.h"

int main(int argc, char** argv) {
    const std::string screen = argc > 1 ? argv[1] : "";
    if (argc < 3 || (screen != "menu" && screen != "selection")) {
        std::fprintf(stderr, "usage: noisyFrames menu|selection DIR [COUNT]\n");
        return 2;
    }
    const int count = argc > 3 ? std::stoi(argv[3]) : 12;
    const cv::Mat picture = screen == "menu" ? DemoScreens::menu() : DemoScreens::selection({2, 0});
    cv::RNG rng(7);
    for (int i = 0; i < count; ++i) {
        cv::Mat noise(picture.size(), CV_16SC3);
        rng.fill(noise, cv::RNG::NORMAL, 0, 2);
        cv::Mat noisy;
        picture.convertTo(noisy, CV_16SC3);
        noisy += noise;
        noisy.convertTo(noisy, CV_8UC3);
        char name[64];
        std::snprintf(name, sizeof name, "/%s-%02d.jpg", screen.c_str(), i);
        ImageFile::writeJpeg(argv[2] + std::string(name), noisy, 100);
    }
    return 0;
}
