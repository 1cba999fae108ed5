#include "files/ImageFile.h"

#include <opencv2/imgcodecs.hpp>

#include "files/AtomicFile.h"
#include "program/Failure.h"

namespace ImageFile {

void writeBytes(const std::string& path, const unsigned char* data, std::size_t size) {
    AtomicFile::replace(path, data, size);
}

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

void writeJpeg(const std::string& path, const cv::Mat& image, int quality) {
    writeEncoded(path, image, ".jpg", {cv::IMWRITE_JPEG_QUALITY, quality});
}

}  // namespace ImageFile
