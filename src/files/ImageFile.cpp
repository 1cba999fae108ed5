/*
 * Encodes a picture to JPEG in memory and hands the finished bytes to AtomicFile, so a picture
 * that cannot be encoded throws before the old file is touched.
 */
#include "files/ImageFile.h"

#include "files/AtomicFile.h"
#include "files/JpegCodec.h"
#include "program/Failure.h"

namespace ImageFile {

void writeBytes(const std::string& path, const unsigned char* data, std::size_t size) {
    AtomicFile::replace(path, data, size, /*ownerOnly=*/false, AtomicFile::Stamp::LaterThanOld);
}

void writeJpeg(const std::string& path, const cv::Mat& image, int quality) {
    std::vector<unsigned char> bytes;
    std::string why;
    if (!JpegCodec::encode(image, quality, bytes, &why))
        throw Failure(FailureKind::FileWriteFailed, "cannot write " + path + ": " + why, path);
    writeBytes(path, bytes.data(), bytes.size());
}

}  // namespace ImageFile
