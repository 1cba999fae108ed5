#include "studio/PictureLoader.h"

#include <QMetaObject>

#include "logic/FrameGrab.h"
#include "logic/ScreenLayout.h"
#include "texts/StudioTexts.h"
#include "studio/ImageConvert.h"

LoadedPicture LoadedPicture::read(const QString& path) {
    namespace T = UserTexts::StudioPicture;
    const std::string p = path.toStdString();
    LoadedPicture out;
    const cv::Mat frame = FrameGrab::readPicture(p);
    if (frame.empty()) {
        out.message = QString::fromStdString(T::fileUnreadable(p));
    } else if (!ScreenLayout::isFrameSize(frame.cols, frame.rows)) {
        out.message = QString::fromStdString(T::fileWrongSize(p, frame.cols, frame.rows));
        out.wrongSize = QSize(frame.cols, frame.rows);
    } else {
        out.frame = frame;
        // In the format the view paints, so that the window has nothing left
        // to convert.
        out.display = toQImage(frame).convertToFormat(QImage::Format_RGB32);
    }
    return out;
}

PictureLoader::PictureLoader(QObject* parent) : QObject(parent) {
    static const int registered = qRegisterMetaType<LoadedPicture>();
    Q_UNUSED(registered);
    thread_ = std::thread([this] { run(); });
}

PictureLoader::~PictureLoader() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void PictureLoader::request(const QString& path, int ticket) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        pending_ = Job{path, ticket};
    }
    wake_.notify_one();
}

void PictureLoader::run() {
    for (;;) {
        std::optional<Job> job;
        {
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_) return;
            job.swap(pending_);
        }
        LoadedPicture picture = LoadedPicture::read(job->path);
        // The picture goes through this object's own lock, an ordering that
        // every checker sees; the queued call (dropped with this object) only
        // says that one is there.
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_.emplace(job->ticket, std::move(picture));
        }
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
    }
}

void PictureLoader::deliver() {
    std::optional<std::pair<int, LoadedPicture>> done;
    {
        std::lock_guard<std::mutex> guard(lock_);
        done.swap(done_);
    }
    // A later picture may have been taken by an earlier call already.
    if (done) emit loaded(done->first, done->second);
}
