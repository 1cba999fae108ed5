#include "logic/Logic.h"


#include <QDateTime>

#include "logic/FrameGrab.h"
#include "logic/MatchTime.h"
#include "program/LogCategories.h"
#include "program/Failure.h"
#include "files/ImageFile.h"

Logic::Logic(ErrorSink onError, const WorkFolders& folders)
    : imgRecog(std::make_unique<ImageRecognition>(folders)),
      step_(*imgRecog),
      folders_(folders),
      matchWatcher_(std::make_unique<MatchWatcher>(*imgRecog, folders)),
      onError_(std::move(onError)) {
    step_.pauseAfterBattle = [this] { pause(battleEndPause); };
    step_.matchObserver = matchWatcher_->observer();
}

Logic::~Logic() { disconnectOBS(); }

void Logic::connectObs(const SettingsMap& settings) {
    loop_.stop();  // a run that ended by itself lets go of the old link
    Settings taken = Settings::fromMap(settings);
    obs = std::make_unique<Obs>(taken.port, taken.password, timeouts);
    try {
        matchMinutes_ = MatchTime::parse(taken.matchTime);
        run_ = std::move(taken);
    } catch (...) {
        // No run starts: close the link that was just opened.
        obs->breakRequest();
        obs.reset();
        throw;
    }
    blLoop = true;
}

void Logic::startWorker() { startRecognition(); }

void Logic::report(const Failure& failure) {
    // A run the user stopped ends silently, whatever failed after the flag
    // was cleared (most often the request that Stop cancelled).
    if (blLoop) onError_(failure);
}

void Logic::startRecognition() {
    FrameLoop::Handler handler;
    handler.sourceFound = [this] {
        step_.reset();
        matchWatcher_->startRun(obs.get());
    };
    handler.passFrame = [this](const PassFrame& frame) { pass(frame); };
    handler.failed = [this](const Failure& f) { return runFailed(f); };
    // However the run ends, the match still waiting for its result is kept.
    handler.ended = [this] { matchWatcher_->endRun(); };
    loop_.setPacing(FrameLoop::Pacing::AfterFrame);
    loop_.setInterval(passPause);
    loop_.start(run_, std::move(handler), obs.get());
}

bool Logic::runFailed(const Failure& failure) {
    // Stop cancelled the request in flight: the run ends silently.
    if (failure.kind() == FailureKind::Cancelled) return false;
    // A missing source is told as it is; anything else is logged as what
    // stopped the run (a library's own error text goes to standard error only).
    if (failure.kind() != FailureKind::SourceNotFound)
        qCWarning(zekuRecognition, "recognition stopped: %s", failure.what());
    report(failure);
    return false;
}

void Logic::runPass() { pass(getPassFrame()); }

void Logic::pass(const cv::Mat& frame) { pass(PassFrame(frame)); }

void Logic::pass(const PassFrame& frame) {
    // The frame is handed down the pass; the store keeps it for the
    // screenshot (which decodes the rest of it).
    const PassFrame read =
        readAhead_.next(frame, MatchStep::firstRects(step_.state.situation, imgRecog->coords, frame.size()));
    imgRecog->setImg(read);
    if (step_.state.blCountDown && matchMinutes_ > 0) countTime();
    step_.recognizeGamen(read);
    // The record's own questions (a 新しい配信, OBS's stream output) after the step.
    matchWatcher_->pass(read);
}

void Logic::changeSource(const std::string& source) { run_.source = source; }

bool Logic::checkSource() { return FrameGrab::hasInput(*obs, run_.source); }

cv::Mat Logic::getScreenShot() { return FrameGrab::fetch(*obs, run_.source, jpegBytes_, frames_); }

PassFrame Logic::getPassFrame() { return FrameGrab::fetchByAreas(*obs, run_.source, frames_); }

cv::Mat Logic::decodeFrame(const std::vector<unsigned char>& jpeg) { return FrameGrab::decode(jpeg); }

void Logic::countTime() {
    auto left = MatchTime::remaining(matchMinutes_, step_.state.startTime, std::chrono::system_clock::now());
    obs->setText("time", MatchTime::countdownText(left));
}

bool Logic::takeScreenShot(std::string* failedPath) {
    const std::string path =
        folders_.screenshots() + "/" + screenshotStamp(std::chrono::system_clock::now()) + ".jpg";

    cv::Mat frame = imgRecog->getImg();
    if (frame.empty()) return true;  // no frame yet: nothing to write
    try {
        writeScreenshot(path, frame);
    } catch (const Failure&) {
        if (failedPath) *failedPath = path;
        return false;
    }
    return true;
}

void Logic::writeScreenshot(const std::string& path, const cv::Mat& frame) {
    ImageFile::writeJpeg(path, frame, ImageFile::jpegQuality);
}

std::string Logic::screenshotStamp(std::chrono::system_clock::time_point when) {
    // Local date and time to the second, then the microseconds: 2024-05-01-093015123456.
    const auto sinceEpoch = when.time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    if (seconds > sinceEpoch) seconds -= std::chrono::seconds(1);  // floor for times before 1970
    const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch - seconds).count();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds.count(), Qt::LocalTime);
    return local.toString(QString::fromLatin1(WorkFolders::screenshotStampFormat)).toStdString() +
           QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0')).toStdString();
}

void Logic::pause(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> lock(pauseLock_);
    pauseWake_.wait_for(lock, d, [this] { return !blLoop; });
}

void Logic::disconnectOBS() {
    {
        // Cleared under the pause's lock so a worker about to wait cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(pauseLock_);
        blLoop = false;
    }
    pauseWake_.notify_all();
    // A request waiting on OBS wakes at once; the worker then ends silently,
    // so the join does not wait on OBS whatever OBS does.
    if (obs) obs->cancel();
    loop_.stop();
    if (obs) {
        try {
            obs->breakRequest();
        } catch (const std::exception& e) {
            qCWarning(zekuLink, "closing the OBS link: %s", e.what());
        }
        obs.reset();
    }
}

void Logic::recognizeGamen() { step_.recognizeGamen(); }

void Logic::recognizeBanme() { step_.recognizeBanme(); }
