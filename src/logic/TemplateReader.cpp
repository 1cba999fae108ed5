#include "logic/TemplateReader.h"

#include <QFile>

#include "files/JpegCodec.h"
#include "files/OtherPicture.h"
#include "logic/FrameGrab.h"

#include "logic/TemplateScore.h"

bool TemplateReader::readFile(const std::string& path, std::vector<unsigned char>& out) {
    out.clear();
    QFile file(QString::fromStdString(path));
    // Unbuffered: the bytes go straight into `out`, whose storage is reused.
    // A folder or a device is no template (open refuses a folder; a device
    // reads as a sequential stream).
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.isSequential()) return false;
    // The size is a hint only: the file may grow or shrink while it is read.
    const qint64 size = file.size();
    std::size_t want = size > 0 ? std::size_t(size) + 1 : 4096;
    for (;;) {
        const std::size_t have = out.size();
        if (out.capacity() < have + want) out.reserve(have + want);
        out.resize(have + want);
        const qint64 n = file.read(reinterpret_cast<char*>(out.data() + have), qint64(want));
        if (n < 0) {
            out.clear();
            return false;
        }
        out.resize(have + std::size_t(n));
        // A regular file reads short only at its end: no further call needed.
        if (std::size_t(n) < want) return true;
        want = 4096;
    }
}

cv::Mat TemplateReader::grey(const std::string& path) {
    const std::shared_ptr<MatchScores::Template> t = prepared(path);
    return t ? t->grey() : cv::Mat();
}

std::shared_ptr<MatchScores::Template> TemplateReader::prepared(const std::string& path) {
    if (!readFile(path, scratch_) || scratch_.empty()) {
        entries_.erase(path);
        return nullptr;
    }
    auto it = entries_.find(path);
    if (it != entries_.end() && it->second.bytes == scratch_) return it->second.prepared;

    // A JPEG (as every template named .jpg normally is) through the frames'
    // decoder; a picture of another format through Qt's image readers.
    cv::Mat colour;
    if (FrameGrab::isJpeg(scratch_)) {
        if (!JpegCodec::decode(scratch_.data(), scratch_.size(), colour)) colour.release();
    } else {
        colour = OtherPicture::decode(scratch_.data(), scratch_.size());
    }
    if (colour.empty()) {
        entries_.erase(path);
        return nullptr;
    }
    Entry& e = entries_[path];
    e.prepared = std::make_shared<MatchScores::Template>(TemplateScore::plainGrey(colour));
    e.bytes.swap(scratch_);
    return e.prepared;
}
