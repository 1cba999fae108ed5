#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "files/Settings.h"
#include "logic/PassFrame.h"
#include "obsws/ObsWsClient.h"
#include "program/Failure.h"

class Obs;

// The frame loop of the tool and of the studio's live picture: a thread owned
// by this object that keeps a link to OBS, checks that OBS lists the source,
// fetches and decodes its screenshot and hands each frame to its owner, with
// pause, cancel and reconnect. The owner says what a frame and a failure mean
// (Handler); everything else is here.
//
// Threads: start, stop, setPaused and the setters from the owner's thread;
// the handler and sleepFor run on the loop's thread. stop never waits on OBS:
// it cancels the request in flight, then joins.
class FrameLoop {
public:
    struct Handler {
        // Each time OBS has been seen to list the source (the first time, and
        // again after a failure).
        std::function<void()> sourceFound;
        // Each frame fetched (a checked 1920 x 1080 frame). What it throws
        // goes to `failed` as any failure of the loop does.
        std::function<void(const cv::Mat& frame)> frame;
        // Instead of `frame`, when set: each frame fetched as the bytes kept
        // and decoded only as far as the handler reads it (FrameGrab::
        // fetchByAreas), for a pass that reads regions. Failures as `frame`'s.
        std::function<void(const PassFrame& frame)> passFrame;
        // A failure of the link, the source check, the frame or `frame`;
        // also while stopping (the loop ends then whatever it answers). True:
        // try again after the retry pause, on a new link when the link failed.
        std::function<bool(const Failure& failure)> failed;
        // Once, on the loop's thread, when the loop ends however it ends
        // (Stop, a failure that ends it, or a link that could not be made).
        std::function<void()> ended;
    };
    // When the next screenshot is asked for after a frame: the interval after
    // the handler is done with it, or the interval from the request.
    enum class Pacing { AfterFrame, FromRequest };

    FrameLoop() = default;
    ~FrameLoop();  // stop()
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // Starts the thread on `settings`' source; nothing while it runs (a
    // thread that ended by itself is joined first). With
    // `given`, the loop uses that open link, which stays the caller's (it is
    // cancelled by stop, never closed nor replaced); without, it opens its own
    // (port and password of `settings`, `timeouts`) and opens a new one after
    // a failure of the link. `linkLabel` names the link in the line logged
    // when closing it fails.
    void start(Settings settings, Handler handler, Obs* given = nullptr, ObsWsTimeouts timeouts = {},
               std::string linkLabel = "the OBS link");
    // Ends the thread: wakes it from any pause, cancels the request in
    // flight, joins it and closes the link it opened.
    void stop();
    // Whether the thread has been started and not yet joined by stop (it may
    // have ended by itself: see ended()).
    bool isRunning() const { return worker_.joinable(); }
    // Whether the thread of the last start has ended by itself or been stopped.
    bool ended() const { return ended_; }

    // While paused no screenshot is asked for; the link stays open.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // Waits `d`, or less when stop() is called; false when stopping. Any thread.
    bool sleepFor(std::chrono::milliseconds d);
    // Whether stop() has been called since the last start. Any thread.
    bool stopping() const;

    void setPacing(Pacing pacing) { pacing_ = pacing; }
    void setInterval(std::chrono::milliseconds interval) { intervalMs_ = interval.count(); }
    std::chrono::milliseconds interval() const { return std::chrono::milliseconds(intervalMs_.load()); }
    void setRetryPause(std::chrono::milliseconds pause) { retryMs_ = pause.count(); }

private:
    struct Run;
    enum class After { Next, Retry, End };
    void run(Run& r);
    // Hands a failure to the handler; whether the loop tries again.
    After failed(Run& r, const Failure& failure, bool linkFailed);
    // One round: the link, the source check, one frame handed on. Throws
    // what failed; false when the loop is stopping.
    bool fetchOne(Run& r);
    bool openLink(Run& r);
    void closeOwnLink(Run& r);
    bool sleepUntil(std::chrono::steady_clock::time_point until);
    bool waitWhilePaused();

    std::atomic<Pacing> pacing_{Pacing::AfterFrame};
    std::atomic<long long> intervalMs_{250};
    std::atomic<long long> retryMs_{2000};
    std::atomic<bool> paused_{false};
    std::atomic<bool> ended_{true};

    mutable std::mutex m_;
    std::condition_variable wake_;
    bool stopping_ = false;  // under m_
    Obs* link_ = nullptr;    // the link in use, under m_, for stop() to cancel
    std::thread worker_;
};
