#include "logic/Logic.h"


#include <QDateTime>
#include <opencv2/imgcodecs.hpp>

#include "logic/MatchTime.h"
#include "obsws/Base64.h"
#include "obsws/ObsWsErrors.h"
#include "other/LogCategories.h"
#include "other/Failure.h"
#include "other/ImageFile.h"
#include "other/JpegHeader.h"
#include "logic/ScreenLayout.h"

namespace {
// OpenCV's default JPEG quality, which screenshots have always used.
constexpr int kScreenshotQuality = 95;
// The decode buffer keeps room for any ordinary frame between passes.
constexpr std::size_t kKeptJpegCapacity = 16u << 20;
}  // namespace

Logic::Logic(ErrorSink onError, const WorkFolders& folders)
    : imgRecog(std::make_unique<ImageRecognition>(folders)),
      step_(*imgRecog),
      folders_(folders),
      onError_(std::move(onError)) {
    step_.pauseAfterBattle = [this] { pause(battleEndPause); };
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

bool Logic::checkSource() {
    nlohmann::json inputs = obs->getInputList();
    if (!inputs.is_array()) throw ObsProtocolError("GetInputList: \"inputs\" is not a list");
    const std::string source = setting(Const::keySource);
    for (const auto& input : inputs) {
        if (!input.is_object()) continue;
        auto name = input.find("inputName");
        if (name != input.end() && name->is_string() && name->get_ref<const std::string&>() == source) return true;
    }
    return false;
}

cv::Mat Logic::getScreenShot() {
    const std::string source = setting(Const::keySource);
    int status = 0;
    std::optional<ObsResponse> r = obs->getScreenshot(source, &status);
    if (!r)
        throw Failure(FailureKind::ObsRequestFailed,
                      "GetSourceScreenshot of \"" + source + "\" failed with status " + std::to_string(status), source,
                      status);
    if (!r->hasImageData) throw Failure(FailureKind::FrameNoImageData, "GetSourceScreenshot: no imageData");
    // The text after the first comma, up to a further comma.
    std::string_view uri = r->imageData;
    size_t comma = uri.find(',');
    if (comma == std::string_view::npos)
        throw Failure(FailureKind::FrameNoImageData, "GetSourceScreenshot: imageData is not a data URI");
    std::string_view b64 = uri.substr(comma + 1);
    b64 = b64.substr(0, b64.find(','));
    try {
        Base64::decodeInto(b64, jpegBytes_);
    } catch (const Base64Error& e) {
        throw Failure(FailureKind::FrameNotJpeg, std::string("GetSourceScreenshot: imageData: ") + e.what());
    }
    cv::Mat frame = decodeFrame(jpegBytes_);
    // A picture far larger than a frame (a hostile or broken answer) does
    // not keep its buffer for the rest of the run.
    if (jpegBytes_.capacity() > kKeptJpegCapacity) std::vector<unsigned char>().swap(jpegBytes_);
    return frame;
}

cv::Mat Logic::decodeFrame(const std::vector<unsigned char>& jpeg) {
    // The size comes from the JPEG's frame header, before any pixel buffer
    // exists: a few hundred bytes may claim a picture of gigabytes.
    const auto header = JpegHeader::frameSize(jpeg.data(), jpeg.size());
    if (!header)
        throw Failure(FailureKind::FrameNotJpeg,
                      "the image data is not a JPEG file (" + std::to_string(jpeg.size()) + " bytes)");
    auto wrongSize = [](int width, int height) {
        return Failure(FailureKind::FrameWrongSize, "the frame is " + std::to_string(width) + " x " +
                                                        std::to_string(height) + ", not " +
                                                        std::to_string(ScreenLayout::frameWidth) + " x " +
                                                        std::to_string(ScreenLayout::frameHeight));
    };
    if (header->width != ScreenLayout::frameWidth || header->height != ScreenLayout::frameHeight) throw wrongSize(header->width, header->height);
    cv::Mat frame;
    try {
        frame = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    } catch (const cv::Exception& e) {
        throw Failure(FailureKind::FrameNotJpeg, std::string("the JPEG cannot be decoded: ") + e.what());
    }
    if (frame.empty()) throw Failure(FailureKind::FrameNotJpeg, "the JPEG cannot be decoded");
    if (frame.cols != ScreenLayout::frameWidth || frame.rows != ScreenLayout::frameHeight || frame.type() != CV_8UC3)
        throw wrongSize(frame.cols, frame.rows);
    return frame;
}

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
        ImageFile::writeJpeg(path, frame, kScreenshotQuality);
    } catch (const Failure&) {
        if (failedPath) *failedPath = path;
        return false;
    }
    return true;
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
