#include "other/ImageFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <opencv2/imgcodecs.hpp>

#include "other/Failure.h"

namespace ImageFile {

namespace {

// Tells why a write failed: the folder is gone, the disk has no room, or
// something else. `size` is the count of bytes that were to be written.
[[noreturn]] void fail(const std::string& path, const QString& folder, std::size_t size, const QString& why) {
    const std::string technical = "cannot write " + path + ": " + why.toStdString();
    if (!QFileInfo(folder).isDir()) throw Failure(FailureKind::OutputFolderMissing, technical, path);
    QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() >= 0 &&
        static_cast<unsigned long long>(storage.bytesAvailable()) < size + 4096)
        throw Failure(FailureKind::DiskFull, technical, path);
    throw Failure(FailureKind::FileWriteFailed, technical, path);
}

}  // namespace

void writeBytes(const std::string& path, const unsigned char* data, std::size_t size) {
    const QString name = QString::fromStdString(path);
    const QString folder = QFileInfo(name).absolutePath();
    // QSaveFile writes a temporary file beside `path`; commit() flushes it,
    // syncs it to disk and renames it over `path`. Any failure on the way
    // (open, write, flush, close) makes commit() fail and remove the
    // temporary file, so nothing partial ever carries the real name.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) fail(path, folder, size, file.errorString());
    const qint64 written = file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    if (written != static_cast<qint64>(size)) {
        const QString why = file.errorString();
        file.cancelWriting();
        file.commit();  // removes the temporary file
        fail(path, folder, size, why);
    }
    if (!file.commit()) fail(path, folder, size, file.errorString());
}

void writeEncoded(const std::string& path, const cv::Mat& image, const std::string& extension,
                  const std::vector<int>& params) {
    std::vector<unsigned char> bytes;
    bool ok = false;
    std::string why = "the picture cannot be encoded";
    try {
        // Encoding can fail by returning false or by throwing; both, like an empty image, end in
        // the one Failure below, with OpenCV's text only if it threw.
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
