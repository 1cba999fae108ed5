#include "logic/Logic.h"


#include <QDateTime>

#include "logic/FrameGrab.h"
#include "logic/MatchTime.h"
#include "other/LogCategories.h"
#include "other/Failure.h"
#include "other/ImageFile.h"

namespace {
// OpenCV's default JPEG quality, which screenshots have always used.
constexpr int kScreenshotQuality = 95;
}  // namespace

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

std::string Logic::setting(const char* key) const {
    for (const auto& [k, v] : configDic)
        if (k == key) return v;
    return std::string();
}

void Logic::connectObs(const SettingsMap& settings) {
    std::string port, password;
    for (const auto& [k, v] : settings) {
        if (k == Const::keyPort) port = v;
        if (k == Const::keyPassword) password = v;
    }
    obs = std::make_unique<Obs>(port, password, timeouts);
    configDic = settings;
    try {
        countdownTime = MatchTime::parse(setting(Const::keyMatchTime));
    } catch (...) {
        // No run starts: close the link that was just opened.
        obs->breakRequest();
        obs.reset();
        throw;
    }
    blLoop = true;
}

void Logic::startWorker() {
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([this] { startRecognition(); });
}

void Logic::report(const Failure& failure) {
    // A run the user stopped ends silently, whatever failed after the flag
    // was cleared (most often the request that Stop cancelled).
    if (blLoop) onError_(failure);
}

void Logic::startRecognition() {
    try {
        if (!checkSource()) {
            const std::string source = setting(Const::keySource);
            report(Failure(FailureKind::SourceNotFound, "no input named \"" + source + "\" in OBS", source));
            return;
        }
        step_.reset();
        matchWatcher_->startRun(obs.get());
        // However the run ends, the match still waiting for its result is kept.
        struct EndRun {
            MatchWatcher& w;
            ~EndRun() { w.endRun(); }
        } endRun{*matchWatcher_};
        while (blLoop) {
            runPass();
            pause(passPause);
        }
    } catch (const Failure& e) {
        if (e.kind() == FailureKind::Cancelled) return;  // Stop cancelled the request in flight
        qCWarning(zekuRecognition, "recognition stopped: %s", e.what());
        report(e);
    } catch (const std::exception& e) {
        // A library's own error (OpenCV, the JSON library): its text goes to
        // standard error only.
        qCWarning(zekuRecognition, "recognition stopped: %s", e.what());
        report(Failure(FailureKind::Internal, e.what()));
    }
}

void Logic::runPass() {
    cv::Mat frame = getScreenShot();
    imgRecog->setImg(frame);
    if (step_.blCountDown && countdownTime > 0) countTime();
    recognizeGamen();
}

void Logic::changeSource(const std::string& source) {
    for (auto& [key, value] : configDic)
        if (key == Const::keySource) value = source;
}

bool Logic::checkSource() { return FrameGrab::hasInput(*obs, setting(Const::keySource)); }

cv::Mat Logic::getScreenShot() { return FrameGrab::fetch(*obs, setting(Const::keySource), jpegBytes_); }

cv::Mat Logic::decodeFrame(const std::vector<unsigned char>& jpeg) { return FrameGrab::decode(jpeg); }

void Logic::countTime() {
    auto left = MatchTime::remaining(countdownTime, step_.startTime, std::chrono::system_clock::now());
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
    ImageFile::writeJpeg(path, frame, kScreenshotQuality);
}

std::string Logic::screenshotStamp(std::chrono::system_clock::time_point when) {
    // Local date and time to the second, then the microseconds: 2024-05-01-093015123456.
    const auto sinceEpoch = when.time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    if (seconds > sinceEpoch) seconds -= std::chrono::seconds(1);  // floor for times before 1970
    const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch - seconds).count();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds.count(), Qt::LocalTime);
    return local.toString(QStringLiteral("yyyy-MM-dd-HHmmss")).toStdString() +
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
    if (worker_.joinable()) worker_.join();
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
