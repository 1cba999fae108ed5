#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "logic/ImageRecognition.h"
#include "logic/Obs.h"
#include "other/Situation.h"

// Settings map: form label text -> text typed, in form order.
using SettingsMap = std::vector<std::pair<std::string, std::string>>;

// Receives an error message (title, text) raised on the worker thread. The
// window queues it to the GUI thread; the worker never waits for it.
using ErrorSink = std::function<void(const std::string& title, const std::string& text)>;

// The recognition loop behind Start, Stop and Screenshot.
class Logic {
public:
    explicit Logic(ErrorSink onError, const std::string& regionFile = Const::coordinateConfigPath);
    ~Logic();  // stops a running worker and closes the link
    Logic(const Logic&) = delete;
    Logic& operator=(const Logic&) = delete;

    // GUI thread. Opens the link and takes over the settings. Throws
    // ObsWsError when the link cannot be opened, MatchTimeError when the
    // match time is not a whole number (the link is closed again then).
    void connectObs(const SettingsMap& settings);
    // GUI thread: starts the worker thread on startRecognition.
    void startWorker();
    // Worker thread body.
    void startRecognition();
    bool checkSource();
    cv::Mat getScreenShot();
    // The frame in a JPEG file: a Failure (FrameNotJpeg) for bytes that are
    // no JPEG, (FrameWrongSize) for a picture that is not 1920 x 1080, told
    // from the file's header before anything is decoded.
    static cv::Mat decodeFrame(const std::vector<unsigned char>& jpeg);
    void countTime();
    // GUI thread. Writes the current frame to ../screenshot/<stamp>.jpg.
    // Returns false (with the path in `failedPath`) when a frame existed but
    // the file could not be written; true otherwise (also with no frame yet).
    bool takeScreenShot(std::string* failedPath = nullptr);
    // The screenshot file name without ".jpg": local time to the microsecond.
    static std::string screenshotStamp(std::chrono::system_clock::time_point when);
    // GUI thread (also from the destructor): clears the run flag, wakes the
    // worker from its pause and cancels the request it may be waiting on,
    // joins it, closes the link. Never waits on OBS beyond the close
    // handshake of a link that still answers.
    void disconnectOBS();

    void recognizeGamen();
    void recognizeBanme();

    // Timing of the loop; tests shorten these.
    std::chrono::milliseconds passPause{100};
    std::chrono::milliseconds battleEndPause{1000};
    ObsWsTimeouts timeouts;

    std::atomic<bool> blLoop{false};
    int countdownTime = 0;
    std::unique_ptr<ImageRecognition> imgRecog;
    std::array<int, 4> sensyutuPoke{-1, -1, -1, -1};
    std::unique_ptr<Obs> obs;
    SettingsMap configDic;
    bool blCountDown = false;
    Situation situation = Situation::FLAT;
    std::chrono::system_clock::time_point startTime;

private:
    std::string setting(const char* key) const;
    // Hands a message to the window unless the run flag has been cleared.
    void report(const std::string& text);
    // Waits `d`, or less when the run flag is cleared meanwhile.
    void pause(std::chrono::milliseconds d);

    ErrorSink onError_;
    std::mutex pauseLock_;
    std::condition_variable pauseWake_;
    // The frame's JPEG bytes; kept between passes so the storage is reused.
    std::vector<unsigned char> jpegBytes_;
    std::thread worker_;
};
