#include "logic/Logic.h"

#include <iostream>

#include <QDateTime>
#include <opencv2/imgcodecs.hpp>

#include "logic/MatchTime.h"
#include "logic/PickDecision.h"
#include "logic/ScreenStep.h"
#include "obsws/Base64.h"
#include "obsws/ObsWsErrors.h"
#include "other/Failure.h"
#include "other/ImageFile.h"
#include "other/JpegHeader.h"

namespace {
const char* const kRecognitionStopped = "画像認識が停止しました。";
const char* const kResumeHint = "停止ボタンを押してから起動ボタンを押すと再開します。";

std::string situationFile(const char* name) { return std::string(Const::situPath) + "/" + name; }
std::string outputFile(const char* name) { return std::string("../") + Const::savePath + "/" + name; }

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
// OpenCV's default JPEG quality, which screenshots have always used.
constexpr int kScreenshotQuality = 95;
// The decode buffer keeps room for any ordinary frame between passes.
constexpr std::size_t kKeptJpegCapacity = 16u << 20;
}  // namespace

Logic::Logic(ErrorSink onError, const std::string& regionFile)
    : imgRecog(std::make_unique<ImageRecognition>(regionFile)), onError_(std::move(onError)) {}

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

void Logic::startRecognition() {
    try {
        if (!checkSource()) {
            onError_(Const::errorTitle, Const::sourceMessage);
            return;
        }
        blCountDown = false;
        situation = Situation::FLAT;
        while (blLoop) {
            cv::Mat frame = getScreenShot();
            imgRecog->setImg(frame);
            if (blCountDown && countdownTime > 0) countTime();
            recognizeGamen();
            pause(passPause);
        }
    } catch (const ObsNotIdentifiedError&) {
        onError_(Const::errorTitle, Const::connectionMessage);
    } catch (const std::exception& e) {
        std::cerr << "recognition stopped: " << e.what() << std::endl;
        onError_(Const::errorTitle, std::string(kRecognitionStopped) + "\n" + e.what() + "\n" + kResumeHint);
    }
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
    std::optional<ObsResponse> r = obs->getScreenshot(source);
    if (!r) throw std::runtime_error("OBSがソース「" + source + "」の画像を返しませんでした");
    if (!r->hasImageData) throw std::runtime_error("OBSの応答に画像データ(imageData)がありません");
    // The text after the first comma, up to a further comma.
    std::string_view uri = r->imageData;
    size_t comma = uri.find(',');
    if (comma == std::string_view::npos) throw std::runtime_error("OBSの画像データがデータURIではありません");
    std::string_view b64 = uri.substr(comma + 1);
    b64 = b64.substr(0, b64.find(','));
    Base64::decodeInto(b64, jpegBytes_);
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
                                                        std::to_string(kFrameWidth) + " x " +
                                                        std::to_string(kFrameHeight));
    };
    if (header->width != kFrameWidth || header->height != kFrameHeight) throw wrongSize(header->width, header->height);
    cv::Mat frame;
    try {
        frame = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    } catch (const cv::Exception& e) {
        throw Failure(FailureKind::FrameNotJpeg, std::string("the JPEG cannot be decoded: ") + e.what());
    }
    if (frame.empty()) throw Failure(FailureKind::FrameNotJpeg, "the JPEG cannot be decoded");
    if (frame.cols != kFrameWidth || frame.rows != kFrameHeight || frame.type() != CV_8UC3)
        throw wrongSize(frame.cols, frame.rows);
    return frame;
}

void Logic::countTime() {
    auto left = MatchTime::remaining(countdownTime, startTime, std::chrono::system_clock::now());
    obs->setText("time", MatchTime::countdownText(left));
}

bool Logic::takeScreenShot(std::string* failedPath) {
    const std::string path =
        std::string(Const::screenshotPath) + "/" + screenshotStamp(std::chrono::system_clock::now()) + ".jpg";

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
    if (worker_.joinable()) worker_.join();
    if (obs) {
        try {
            obs->breakRequest();
        } catch (const std::exception& e) {
            std::cerr << "closing the OBS link: " << e.what() << std::endl;
        }
        obs.reset();
    }
}

void Logic::recognizeGamen() {
    using ScreenStep::Action;
    using ScreenStep::Test;
    auto test = [this](Test t) {
        switch (t) {
            case Test::Sensyutu: return imgRecog->isExistImage(situationFile("sensyutu.jpg"), 0.8, "sensyutu");
            case Test::Sensyutu2: return imgRecog->isExistImage(situationFile("sensyutu2.jpg"), 0.8, "sensyutu");
            case Test::SensyutuOwari:
                return imgRecog->isExistImage(situationFile("sensyutuowari.jpg"), 0.8, "sensyutuowari");
            case Test::Aitewomiru: return imgRecog->isExistImage(situationFile("aitewomiru.jpg"), 0.8, "aitewomiru");
            case Test::Katimake: return imgRecog->isExistImageNitika(situationFile("katimake.jpg"), 0.8, "syoubuni");
            case Test::Kousan: return imgRecog->isExistImageNitika(situationFile("kousan.jpg"), 0.8, "kousan");
        }
        return false;
    };
    auto act = [this](Action a) {
        switch (a) {
            case Action::DisarmCountdown: blCountDown = false; break;
            case Action::CaptureOpponent: imgRecog->saveCapture("opoPokemon", outputFile("opoPokemon.jpg")); break;
            case Action::CaptureMine: imgRecog->saveCapture("myPokemon", outputFile("myPokemon.jpg")); break;
            case Action::TakePartyImage: imgRecog->setMyPartyImg(); break;
            case Action::ResetStrip: imgRecog->initMyPokeImage(); break;
            case Action::ReadPicks: recognizeBanme(); break;
            case Action::SetStartTime: startTime = std::chrono::system_clock::now(); break;
            case Action::ArmCountdown: blCountDown = true; break;
            case Action::PauseAfterBattle: pause(battleEndPause); break;
        }
    };
    // The state is updated block by block, so a failure mid-step leaves the
    // state that the step had reached.
    ScreenStep::step(situation, test, act);
}

void Logic::recognizeBanme() {
    if (imgRecog->recognizeBanmeUmu()) return;
    PickDecision::PickReading reading =
        PickDecision::readPicks([this](int k) { return imgRecog->sensyutuNumRecognition(k); });
    if (PickDecision::decidePicks(reading, imgRecog->beforeBanmeCount, sensyutuPoke) != PickDecision::PickAction::Store)
        return;
    imgRecog->createMyPokeImage(reading.list, reading.count);
    imgRecog->setBeforeBanmeCount(reading.count);
    sensyutuPoke = reading.list;
}
