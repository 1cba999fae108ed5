#include "logic/Logic.h"

#include <ctime>
#include <iostream>

#include <opencv2/imgcodecs.hpp>

#include "logic/MatchTime.h"
#include "logic/PickDecision.h"
#include "logic/ScreenStep.h"
#include "logic/TemplateCatalogue.h"
#include "obsws/Base64.h"
#include "obsws/ObsWsErrors.h"

namespace {
const char* const kRecognitionStopped = "画像認識が停止しました。";
const char* const kResumeHint = "停止ボタンを押してから起動ボタンを押すと再開します。";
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
    cv::Mat frame = cv::imdecode(jpegBytes_, cv::IMREAD_COLOR);
    if (frame.empty()) throw std::runtime_error("OBSの画像をJPEGとして読み込めません");
    return frame;
}

void Logic::countTime() {
    auto left = MatchTime::remaining(countdownTime, startTime, std::chrono::system_clock::now());
    obs->setText("time", MatchTime::countdownText(left));
}

bool Logic::takeScreenShot(std::string* failedPath) {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[64];
    size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    std::snprintf(stamp + n, sizeof stamp - n, "%06lld", static_cast<long long>(micros));
    std::string path = std::string(Const::screenshotPath) + "/" + stamp + ".jpg";

    cv::Mat frame = imgRecog->getImg();
    if (frame.empty()) return true;  // no frame yet: nothing to write
    bool ok = false;
    try {
        ok = cv::imwrite(path, frame);
    } catch (const cv::Exception&) {
        ok = false;
    }
    if (!ok && failedPath) *failedPath = path;
    return ok;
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
        const TemplateCatalogue::TemplateTest& c = TemplateCatalogue::screen(t);
        return imgRecog->isExistTemplate(c, c.regions.front());
    };
    auto capture = [this](Action a) {
        const TemplateCatalogue::Capture& c = TemplateCatalogue::capture(a);
        imgRecog->saveCapture(c.region, TemplateCatalogue::outputPath(c.file));
    };
    auto act = [this, &capture](Action a) {
        switch (a) {
            case Action::DisarmCountdown: blCountDown = false; break;
            case Action::CaptureOpponent:
            case Action::CaptureMine: capture(a); break;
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
