#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "logic/Obs.h"
#include "setup/ObsSetup.h"

// A link to OBS of its own for the set-up, with a thread of its own, so that
// no window waits on OBS. Jobs run one after another in that thread, in the
// order posted; the link opens before the first. The owner holds the thread:
// the destructor cancels whatever waits on OBS at once and joins it. A job
// hands its results back itself (the windows: a queued call that captures
// them by value).
class SetupLink {
public:
    using Job = std::function<void(ObsSetup&)>;
    // Called in the link's thread with the failure of a job (the link's
    // opening included: a port that is no port, nothing listening, ...).
    using Failed = std::function<void(const Failure&)>;

    SetupLink(std::string port, std::string password, ObsWsTimeouts timeouts = {});
    ~SetupLink();
    SetupLink(const SetupLink&) = delete;
    SetupLink& operator=(const SetupLink&) = delete;

    void post(Job job, Failed failed);
    // Any thread: wakes the job waiting on OBS and drops the ones not begun.
    void cancel();
    // Raised by cancel(), for a job's own waits that are not on OBS.
    const std::atomic<bool>& stopping() const { return stop_; }

private:
    void run();

    const std::string port_;
    const std::string password_;
    const ObsWsTimeouts timeouts_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::pair<Job, Failed>> jobs_;
    std::unique_ptr<Obs> obs_;  // made in the thread, under m_ so that cancel() can reach it
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
