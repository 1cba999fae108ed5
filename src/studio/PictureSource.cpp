/*
 * Turns picture files into the signals a view listens to. LoadedPicture::read yields either a
 * usable picture or a message, and show() emits pictureReady or unusable accordingly. FileSource
 * reads on the calling thread, while FolderSource hands each path to its PictureLoader and shows
 * the result when loaded comes back. Stepping through a folder needs a load() that found pictures;
 * until then index_ is -1.
 */
#include "studio/PictureSource.h"

#include <QFileInfo>

#include <algorithm>

#include "calibration/RobustnessReport.h"
#include "studio/PictureLoader.h"
#include "texts/StudioTexts.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

PictureSource::PictureSource(QObject* parent) : QObject(parent) {
    // The frame crosses threads in queued signals.
    static const int registered = qRegisterMetaType<cv::Mat>("cv::Mat");
    Q_UNUSED(registered);
}

PictureSource::~PictureSource() = default;

bool PictureSource::showFile(const QString& path, const QString& label) {
    const LoadedPicture picture = LoadedPicture::read(path);
    return show(picture, label);
}

bool PictureSource::show(const LoadedPicture& picture, const QString& label) {
    if (!picture.ok()) {
        emit unusable(picture.message, label, picture.wrongSize);
        return false;
    }
    emit pictureReady(picture.display, picture.frame, label);
    return true;
}

FileSource::FileSource(QString path, QObject* parent) : PictureSource(parent), path_(std::move(path)) {}

bool FileSource::load() { return showFile(path_, QFileInfo(path_).fileName()); }

QString FileSource::nearFolder() const { return QFileInfo(path_).absolutePath(); }

FolderSource::FolderSource(QString folder, QObject* parent)
    : PictureSource(parent), folder_(std::move(folder)), loader_(new PictureLoader(this)) {
    // The ticket alone is not enough: a load() that finds no pictures sets index_ to -1 but leaves
    // ticket_ as it was, so a picture requested earlier would still match.
    connect(loader_, &PictureLoader::loaded, this, [this](int ticket, const LoadedPicture& picture) {
        // A picture of an earlier step: the user has moved on.
        if (ticket != ticket_ || index_ < 0) return;
        show(picture, q(UserTexts::StudioPicture::folderLabel(QFileInfo(currentPath()).fileName().toStdString(), index_,
                                                              count())));
    });
}

bool FolderSource::load(const QString& startAt) {
    namespace T = UserTexts::StudioPicture;
    pictures_ = RobustnessReport::picturesIn(folder_.toStdString());
    index_ = -1;
    if (pictures_.empty()) {
        const std::string f = folder_.toStdString();
        emit failed(q(QFileInfo(folder_).isDir() ? T::noPictures(f) : T::folderMissing(f)));
        return false;
    }
    // indexOf gives -1 for a picture that is not in the list, which becomes 0, the first picture.
    showAt(std::max(0, startAt.isEmpty() ? 0 : indexOf(startAt)));
    return true;
}

int FolderSource::indexOf(const QString& path) const {
    const QString wanted = QFileInfo(path).canonicalFilePath();
    // The canonical path of a missing file is empty; without this return it would match a listed
    // file deleted since.
    if (wanted.isEmpty()) return -1;
    for (int i = 0; i < count(); ++i)
        if (QFileInfo(q(pictures_[static_cast<std::size_t>(i)])).canonicalFilePath() == wanted) return i;
    return -1;
}

bool FolderSource::next() { return index_ >= 0 && showAt(index_ + 1); }

bool FolderSource::previous() { return index_ > 0 && showAt(index_ - 1); }

// True means the picture was requested, not that it was readable. index_ moves at once, so two
// quick next() calls from 3 reach 5, and only the ticket of 5 is still accepted.
bool FolderSource::showAt(int index) {
    if (index < 0 || index >= count()) return false;
    index_ = index;
    loader_->request(currentPath(), ++ticket_);
    return true;
}

QString FolderSource::currentPath() const {
    return index_ < 0 ? QString() : QString::fromStdString(pictures_[static_cast<std::size_t>(index_)]);
}
