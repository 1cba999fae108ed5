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

#include "logic/FrameLoop.h"
#include "logic/FramePool.h"
#include "logic/ImageRecognition.h"
#include "logic/MatchWatcher.h"
#include "logic/Obs.h"
#include "files/Settings.h"
#include "logic/ReadAhead.h"
#include "logic/RecognitionStep.h"
#include "program/Failure.h"
#include "files/WorkFolders.h"
#include "other/Situation.h"

// Receives the failure that ended a run on the worker thread (UserTexts::runEnded
// words it). The window queues the words to the GUI thread; the worker never
// waits for them.
using ErrorSink = std::function<void(const Failure& failure)>;

// The recognition loop behind Start, Stop and Screenshot: the link to OBS,
// the worker thread and its passes. What one pass does with its frame is the
// RecognitionStep's.
class Logic {
public:
    // Loads the region table of `folders` (DataFileError when unusable); the
    // screenshots go to its screenshot folder.
    Logic(ErrorSink onError, const WorkFolders& folders);
    ~Logic();  // stops a running worker and closes the link
    Logic(const Logic&) = delete;
    Logic& operator=(const Logic&) = delete;

    // GUI thread. Opens the link and takes over the settings, read once into
    // their value (Settings) and the match time's minutes that the passes
    // use. Throws
    // a link failure (Obs) when the link cannot be opened, MatchTimeError when the
    // match time is not a whole number (the link is closed again then).
    void connectObs(const SettingsMap& settings);
    // GUI thread: starts the worker thread on startRecognition.
    void startWorker();
    // The worker: the frame loop on the open link, with the tool's pass as
    // what is done with each frame.
    void startRecognition();
    bool checkSource();
    // The current picture of the source, decoded whole.
    cv::Mat getScreenShot();
    // The same as the pass reads it: the bytes kept, decoded only as far as
    // read (FrameGrab::fetchByAreas).
    PassFrame getPassFrame();
    // The frame in a JPEG file, as FrameGrab::decode gives it.
    static cv::Mat decodeFrame(const std::vector<unsigned char>& jpeg);
    void countTime();
    // GUI thread. Writes the current frame to ../screenshot/<stamp>.jpg.
    // Returns false (with the path in `failedPath`) when a frame existed but
    // the file could not be written; true otherwise (also with no frame yet).
    bool takeScreenShot(std::string* failedPath = nullptr);
    // The screenshot file name without ".jpg": local time to the microsecond.
    static std::string screenshotStamp(std::chrono::system_clock::time_point when);
    // Writes `frame` as a screenshot is written: JPEG at OpenCV's default
    // quality, whole (ImageFile). Throws Failure as ImageFile does.
    static void writeScreenshot(const std::string& path, const cv::Mat& frame);
    // GUI thread (also from the destructor): clears the run flag, wakes the
    // worker from its pause and cancels the request it may be waiting on,
    // joins it, closes the link. Never waits on OBS beyond the close
    // handshake of a link that still answers.
    void disconnectOBS();

    void recognizeGamen();
    void recognizeBanme();

    // One pass as the worker runs it, without the pause: the screenshot, the
    // frame, the countdown while armed, one step.
    void runPass();
    // The pass on a frame fetched: readied with the regions the step reads
    // first and those the pass before read (ReadAhead), stored for the
    // screenshot, the countdown while armed, one step on it.
    void pass(const PassFrame& frame);
    void pass(const cv::Mat& frame);
    // Points the settings taken over at another recognition source (the
    // benchmark serves each screen under a source of its own). Only while no
    // worker runs.
    void changeSource(const std::string& source);

    // The state of the run and the matcher with its current frame, for the
    // programs and tests that watch a run or drive single passes. Only while
    // no worker runs, or for reading what a finished pass left.
    RecognitionStep& step() { return step_; }
    const RecognitionStep& step() const { return step_; }
    // The match record of the runs (history and OBS's "record" input).
    MatchWatcher& matchWatcher() { return *matchWatcher_; }
    ImageRecognition& recognition() { return *imgRecog; }
    // The open link, or null between runs.
    Obs* link() const { return obs.get(); }
    // Whether the run flag is raised (Start raised it and Stop has not cleared it).
    bool running() const { return blLoop; }
    // The match time taken over by the last connectObs, in minutes.
    int matchMinutes() const { return matchMinutes_; }
    // The settings taken over by the last connectObs, as typed.
    const Settings& settings() const { return run_; }

    // Timing of the loop; tests shorten these.
    std::chrono::milliseconds passPause{100};
    std::chrono::milliseconds battleEndPause{1000};
    ObsWsTimeouts timeouts;

private:
    // Hands a failure to the window unless the run flag has been cleared.
    void report(const Failure& failure);
    // What the loop does with a failure: the run ends, the window is told.
    bool runFailed(const Failure& failure);
    // Waits `d`, or less when the run flag is cleared meanwhile.
    void pause(std::chrono::milliseconds d);

    std::atomic<bool> blLoop{false};
    // The settings of the run, taken over by connectObs, and the match time's
    // minutes, the countdown's length (countdownTime; 0 counts nothing down).
    Settings run_;
    int matchMinutes_ = 0;
    std::unique_ptr<ImageRecognition> imgRecog;
    std::unique_ptr<Obs> obs;
    RecognitionStep step_;
    WorkFolders folders_;
    std::unique_ptr<MatchWatcher> matchWatcher_;

    ErrorSink onError_;
    std::mutex pauseLock_;
    std::condition_variable pauseWake_;
    // The frame's JPEG bytes; kept between passes so the storage is reused.
    std::vector<unsigned char> jpegBytes_;
    FramePool frames_;  // what getScreenShot and getPassFrame decode into
    ReadAhead readAhead_;  // the regions the last pass read, for the next frame
    FrameLoop loop_;
};
