#include "Calibration.h"

// The one part of the calibration programs' helpers that writes formats other
// than JPEG, and so needs OpenCV's image codecs: in a file of its own, so that
// a program that only replays (the studio's guide) does not load them.
#include <cctype>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "program/Failure.h"
#include "files/ImageFile.h"

namespace fs = std::filesystem;

namespace Calibration {

void writeImage(const std::string& path, const cv::Mat& image) {
    std::vector<int> params;
    std::string ext = fs::path(path).extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".jpg" || ext == ".jpeg") params = {cv::IMWRITE_JPEG_QUALITY, ImageFile::jpegQuality};
    // Written whole (temporary file, then rename): an image viewer or OBS
    // that has the file open never sees a part of it.
    try {
        ImageFile::writeEncoded(path, image, ext, params);
    } catch (const Failure& e) {
        throw Error(bilingual(e.what(), "書き込めません: " + path));
    }
}

}  // namespace Calibration
