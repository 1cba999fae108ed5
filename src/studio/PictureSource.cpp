#include "studio/PictureSource.h"

#include <QFileInfo>

#include "logic/FrameGrab.h"
#include "logic/RobustnessReport.h"
#include "logic/ScreenLayout.h"
#include "studio/ImageConvert.h"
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
    namespace T = UserTexts::StudioPicture;
    const std::string p = path.toStdString();
    const cv::Mat frame = FrameGrab::readPicture(p);
    if (frame.empty()) {
        emit failed(q(T::fileUnreadable(p)));
        return false;
    }
    if (frame.cols != ScreenLayout::frameWidth || frame.rows != ScreenLayout::frameHeight) {
        emit failed(q(T::fileWrongSize(p, frame.cols, frame.rows)));
        return false;
    }
    emit pictureReady(toQImage(frame), frame, label);
    return true;
}

FileSource::FileSource(QString path, QObject* parent) : PictureSource(parent), path_(std::move(path)) {}

bool FileSource::load() { return showFile(path_, QFileInfo(path_).fileName()); }

FolderSource::FolderSource(QString folder, QObject* parent) : PictureSource(parent), folder_(std::move(folder)) {}

bool FolderSource::load() {
    namespace T = UserTexts::StudioPicture;
    pictures_ = RobustnessReport::picturesIn(folder_.toStdString());
    index_ = -1;
    if (pictures_.empty()) {
        const std::string f = folder_.toStdString();
        emit failed(q(QFileInfo(folder_).isDir() ? T::noPictures(f) : T::folderMissing(f)));
        return false;
    }
    showAt(0);
    return true;
}

bool FolderSource::next() { return index_ >= 0 && showAt(index_ + 1); }

bool FolderSource::previous() { return index_ > 0 && showAt(index_ - 1); }

bool FolderSource::showAt(int index) {
    if (index < 0 || index >= count()) return false;
    index_ = index;
    const QString path = currentPath();
    showFile(path, q(UserTexts::StudioPicture::folderLabel(QFileInfo(path).fileName().toStdString(), index, count())));
    return true;
}

QString FolderSource::currentPath() const {
    return index_ < 0 ? QString() : QString::fromStdString(pictures_[static_cast<std::size_t>(index_)]);
}
