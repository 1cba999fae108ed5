// Draws the seeds of the JPEG target's corpus (fuzz/corpus/jpeg): small
// pictures in every coding the decoder meets, each a few kilobytes so that
// the fuzzer's mutations reach every marker and the scan.
//   jpegseeds <folder>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/support/DrawnJpeg.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: jpegseeds <folder>\n");
        return 2;
    }
    struct Seed {
        const char* name;
        int width, height;
        DrawnJpeg::Coding coding;
    };
    const Seed seeds[] = {
        {"420-q100", 48, 40, {}},
        {"444-q100", 40, 24, {100, 1, 1}},
        {"422-q75", 35, 21, {75, 2, 1}},
        {"grey", 33, 17, {90, 1, 1, true}},
        {"progressive", 32, 32, {85, 2, 2, false, true}},
        {"restarts", 64, 48, {95, 2, 2, false, false, 1}},
        {"one-pixel", 1, 1, {100}},
        {"one-row", 50, 1, {100}},
    };
    int seed = 1;
    for (const Seed& s : seeds) {
        const std::vector<unsigned char> jpeg = DrawnJpeg::encode(DrawnJpeg::drawn(s.width, s.height, seed++), s.coding);
        const std::string path = std::string(argv[1]) + "/" + s.name + ".jpg";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(jpeg.data(), 1, jpeg.size(), f) != jpeg.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
