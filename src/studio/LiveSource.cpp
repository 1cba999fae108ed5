// The live picture from OBS (LiveSource of studio/PictureSource.h).
#include <optional>

#include <QMetaObject>

#include "logic/FrameGrab.h"
#include "logic/Logic.h"
#include "logic/Obs.h"
#include "other/LogCategories.h"
#include "other/SettingsFile.h"
#include "studio/ImageConvert.h"
#include "studio/PictureSource.h"
#include "texts/StudioTexts.h"

LiveSettings LiveSettings::fromFile(const WorkFolders& folders) {
    const std::string path = folders.settingsFile();
    const nlohmann::ordered_json doc = SettingsFile::readDocument(path);
    SettingsFile::validate(doc, path);
    LiveSettings s;
    s.port = SettingsFile::settingText(doc, Const::memberPort);
    s.password = SettingsFile::settingText(doc, Const::memberPassword);
    s.source = SettingsFile::settingText(doc, Const::memberSource);
    return s;
}

LiveSource::LiveSource(LiveSettings settings, QObject* parent) : PictureSource(parent), settings_(std::move(settings)) {}

LiveSource::~LiveSource() { stop(); }

void LiveSource::start() {
    if (worker_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_);
        stopping_ = false;
    }
    inFlight_ = false;
    const int generation = ++generation_;
    worker_ = std::thread([this, generation, timeouts = timeouts_] { run(generation, timeouts); });
}

void LiveSource::stop() {
    {
        // Raised under the lock that guards the link, so that a link made
        // after this point is never opened, and the one in use is cancelled.
        std::lock_guard<std::mutex> lock(m_);
        stopping_ = true;
        if (link_) link_->cancel();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    // Pictures and messages still queued belong to the run that ended.
    ++generation_;
}

void LiveSource::pause(bool paused) {
    {
        std::lock_guard<std::mutex> lock(m_);
        paused_ = paused;
    }
    wake_.notify_all();
}

bool LiveSource::sleepUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(m_);
    wake_.wait_until(lock, until, [this] { return stopping_; });
    return !stopping_;
}

bool LiveSource::waitWhilePaused() {
    std::unique_lock<std::mutex> lock(m_);
    wake_.wait(lock, [this] { return stopping_ || !paused_; });
    return !stopping_;
}

void LiveSource::closeLink(std::unique_ptr<Obs>& obs) {
    if (!obs) return;
    {
        std::lock_guard<std::mutex> lock(m_);
        link_ = nullptr;
    }
    try {
        obs->breakRequest();
    } catch (const std::exception& e) {
        qCWarning(zekuLink, "closing the OBS link of the live picture: %s", e.what());
    }
    obs.reset();
}

void LiveSource::deliver(const cv::Mat& frame, int generation) {
    // While the GUI thread has not taken the last picture, this one is
    // dropped: a slow GUI sees fewer pictures, never older ones.
    if (inFlight_.exchange(true)) return;
    const QImage display = toQImage(frame);
    const QString label = QString::fromStdString(UserTexts::StudioPicture::liveLabel(settings_.source));
    QMetaObject::invokeMethod(
        this,
        [this, display, frame, label, generation] {
            inFlight_ = false;
            if (generation == generation_ && !paused_) emit pictureReady(display, frame, label);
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

void LiveSource::run(int generation, ObsWsTimeouts timeouts) {
    using Clock = std::chrono::steady_clock;
    std::unique_ptr<Obs> obs;
    bool sourceChecked = false;
    std::vector<unsigned char> buffer;
    std::string lastMessage;  // the message last reported; cleared by a picture
    int recordingSeen = 0;    // the recording that `recorder` decides for
    std::unique_ptr<ScreenChange::Recorder> recorder;
    QString recordFolder;
    while (waitWhilePaused()) {
        const Clock::time_point began = Clock::now();
        std::optional<Failure> failure;
        try {
            if (!obs) {
                auto fresh = std::make_unique<Obs>(settings_.port, settings_.password, timeouts, Obs::Unopened{});
                {
                    std::lock_guard<std::mutex> lock(m_);
                    if (stopping_) break;
                    link_ = fresh.get();
                }
                obs = std::move(fresh);
                obs->makeRequest();
                sourceChecked = false;
            }
            if (!sourceChecked) {
                if (!FrameGrab::hasInput(*obs, settings_.source))
                    throw Failure(FailureKind::SourceNotFound, "no input named \"" + settings_.source + "\" in OBS",
                                  settings_.source);
                sourceChecked = true;
            }
            const cv::Mat frame = FrameGrab::fetch(*obs, settings_.source, buffer);
            lastMessage.clear();
            deliver(frame, generation);
            record(frame, generation, recordingSeen, recorder, recordFolder);
        } catch (const ObsWsError& e) {
            // The link itself failed (or was never made): a new one next time.
            failure = e;
            closeLink(obs);
        } catch (const Failure& e) {
            // OBS answered but without a usable picture; the source may have
            // gone meanwhile, so its check comes again.
            failure = e;
            sourceChecked = false;
        } catch (const std::exception& e) {
            failure = Failure(FailureKind::Internal, e.what());
            sourceChecked = false;
        }
        if (!failure) {
            if (!sleepUntil(began + std::chrono::milliseconds(intervalMs_.load()))) break;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            if (stopping_) break;  // what failed was most likely the cancelled request
        }
        const std::string message = UserTexts::StudioPicture::liveFailed(*failure);
        if (message != lastMessage) {
            qCWarning(zekuLink, "live picture: %s", failure->what());
            report(QString::fromStdString(message), generation);
            lastMessage = message;
        }
        if (!sleepUntil(Clock::now() + std::chrono::milliseconds(retryMs_.load()))) break;
    }
    closeLink(obs);
}

void LiveSource::startRecording(const QString& folder, std::vector<Coordinate> watched, ScreenChange::Limits limits) {
    std::lock_guard<std::mutex> lock(m_);
    recording_ = Recording{folder, std::move(watched), limits};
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

void LiveSource::record(const cv::Mat& frame, int generation, int& recordingSeen,
                        std::unique_ptr<ScreenChange::Recorder>& recorder, QString& folder) {
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!recordingOn_) {
            recorder.reset();
            return;
        }
        id = recordingId_;
        if (id != recordingSeen) {
            recorder = std::make_unique<ScreenChange::Recorder>(recording_.limits, recording_.watched);
            folder = recording_.folder;
            recordingSeen = id;
        }
    }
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
