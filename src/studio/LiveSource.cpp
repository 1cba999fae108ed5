// The live picture from OBS (LiveSource of studio/PictureSource.h).
#include <optional>
#include <utility>

#include <QMetaObject>

#include "logic/Logic.h"
#include "logic/Obs.h"
#include "program/LogCategories.h"
#include "studio/ImageConvert.h"
#include "studio/PictureSource.h"
#include "texts/StudioTexts.h"

LiveSource::LiveSource(Settings settings, QObject* parent) : PictureSource(parent), settings_(std::move(settings)) {}

LiveSource::~LiveSource() { stop(); }

void LiveSource::start() {
    if (loop_.isRunning()) return;
    inFlight_ = false;
    lastMessage_.clear();
    recordingSeen_ = 0;
    recorder_.reset();
    const int generation = ++generation_;
    FrameLoop::Handler handler;
    handler.frame = [this, generation](const cv::Mat& frame) {
        lastMessage_.clear();
        deliver(frame, generation);
        record(frame, generation);
    };
    handler.failed = [this, generation](const Failure& f) { return failedOnce(f, generation); };
    loop_.setPacing(FrameLoop::Pacing::FromRequest);
    loop_.start(settings_, std::move(handler), nullptr, timeouts_, "the OBS link of the live picture");
}

void LiveSource::stop() {
    loop_.stop();
    // Pictures and messages still queued belong to the run that ended.
    ++generation_;
}

void LiveSource::pause(bool paused) { loop_.setPaused(paused); }

void LiveSource::deliver(const cv::Mat& frame, int generation) {
    // While the GUI thread has not taken the last picture, this one is
    // dropped: a slow GUI sees fewer pictures, never older ones.
    if (inFlight_.exchange(true)) return;
    const QImage display = toQImage(frame);
    const QString label = QString::fromStdString(UserTexts::StudioPicture::liveLabel(settings_.source));
    // The GUI thread gets a frame of its own, handed over under a lock of
    // ours: the loop decodes into its frames again once they are let go, and
    // the lock orders the copy's writing before the GUI thread's reading
    // where ThreadSanitizer sees it (the queue orders it too, but inside Qt,
    // and the race checker then weighs every byte of each frame).
    {
        std::lock_guard<std::mutex> lock(handedLock_);
        handed_ = frame.clone();
    }
    QMetaObject::invokeMethod(
        this,
        [this, display, label, generation] {
            // Of a run that has ended: what is handed over now is the next run's.
            if (generation != generation_) return;
            cv::Mat frame;
            {
                std::lock_guard<std::mutex> lock(handedLock_);
                std::swap(frame, handed_);
            }
            inFlight_ = false;
            if (!loop_.paused()) emit pictureReady(display, frame, label);
        },
        Qt::QueuedConnection);
}

void LiveSource::report(const QString& message, int generation) {
    QMetaObject::invokeMethod(
        this,
        [this, message, generation] {
            if (generation == generation_) emit failed(message);
        },
        Qt::QueuedConnection);
}

bool LiveSource::failedOnce(const Failure& failure, int generation) {
    if (loop_.stopping()) return false;  // what failed was most likely the cancelled request
    // A failure is told once, and again only after a picture came in between.
    const std::string message = UserTexts::StudioPicture::liveFailed(failure);
    if (message != lastMessage_) {
        qCWarning(zekuLink, "live picture: %s", failure.what());
        report(QString::fromStdString(message), generation);
        lastMessage_ = message;
    }
    return true;
}

void LiveSource::startRecording(const QString& folder, ScreenChange::Limits limits) {
    std::lock_guard<std::mutex> lock(m_);
    recording_ = Recording{folder, limits};
    ++recordingId_;
    recordingOn_ = true;
    endPending_ = false;
    recordedCount_ = 0;
}

void LiveSource::stopRecording() {
    std::lock_guard<std::mutex> lock(m_);
    if (!recordingOn_) return;
    recordingOn_ = false;
    // A picture being written is told of before the end, by the worker.
    if (writing_)
        endPending_ = true;
    else
        postEnded(generation_);
}

bool LiveSource::isRecording() const {
    std::lock_guard<std::mutex> lock(m_);
    return recordingOn_;
}

void LiveSource::postEnded(int generation) {
    const QString folder = recording_.folder;
    const int count = recordedCount_;
    QMetaObject::invokeMethod(
        this,
        [this, folder, count, generation] {
            if (generation == generation_) emit recordingEnded(folder, count);
        },
        Qt::QueuedConnection);
}

int LiveSource::recordingFor() {
    std::lock_guard<std::mutex> lock(m_);
    if (!recordingOn_) {
        recorder_.reset();
        return 0;
    }
    if (recordingId_ != recordingSeen_) {
        recorder_ = std::make_unique<ScreenChange::Recorder>(recording_.limits);
        recordFolder_ = recording_.folder;
        recordingSeen_ = recordingId_;
    }
    return recordingId_;
}

void LiveSource::record(const cv::Mat& frame, int generation) {
    const int id = recordingFor();
    if (id == 0) return;
    std::unique_ptr<ScreenChange::Recorder>& recorder = recorder_;
    const QString& folder = recordFolder_;
    if (recorder->offer(ScreenChange::signatureOf(frame), std::chrono::steady_clock::now()) !=
        ScreenChange::Decision::Save)
        return;
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!recordingOn_ || recordingId_ != id) return;  // stopped meanwhile
        writing_ = true;
    }
    const QString path =
        folder + QLatin1Char('/') + QString::fromStdString(Logic::screenshotStamp(std::chrono::system_clock::now())) +
        QStringLiteral(".jpg");
    std::optional<Failure> failure;
    try {
        Logic::writeScreenshot(path.toStdString(), frame);
    } catch (const Failure& f) {
        failure = f;
    }
    const int count = recorder->saved();
    const bool full = recorder->full();
    std::lock_guard<std::mutex> lock(m_);
    writing_ = false;
    const bool current = recordingId_ == id;
    if (failure) {
        qCWarning(zekuRecognition, "recording: %s", failure->what());
        if (current && recordingOn_) {
            recordingOn_ = false;
            const QString message = QString::fromStdString(UserTexts::StudioPicture::recordFailed(*failure));
            QMetaObject::invokeMethod(
                this,
                [this, message, generation] {
                    if (generation == generation_) emit recordingFailed(message);
                },
                Qt::QueuedConnection);
            postEnded(generation);
        }
    } else if (current) {
        recordedCount_ = count;
        QMetaObject::invokeMethod(
            this,
            [this, path, count, full, generation] {
                if (generation != generation_) return;
                emit recorded(path, count);
                if (full) emit recordingFull(count);
            },
            Qt::QueuedConnection);
    }
    if (endPending_) {
        endPending_ = false;
        postEnded(generation);
    }
}
