// ImageFile::writeEncoded apart from the rest of ImageFile: it needs OpenCV's
// image codecs, which a program that writes only JPEG (the tool) neither
// links nor loads.
#include <opencv2/imgcodecs.hpp>

#include "files/ImageFile.h"
#include "program/Failure.h"

namespace ImageFile {

void writeEncoded(const std::string& path, const cv::Mat& image, const std::string& extension,
                  const std::vector<int>& params) {
    std::vector<unsigned char> bytes;
    bool ok = false;
    std::string why = "the picture cannot be encoded";
    try {
        ok = !image.empty() && cv::imencode(extension, image, bytes, params);
    } catch (const cv::Exception& e) {
        why = e.what();
    }
    if (!ok) throw Failure(FailureKind::FileWriteFailed, "cannot write " + path + ": " + why, path);
    writeBytes(path, bytes.data(), bytes.size());
}

}  // namespace ImageFile
