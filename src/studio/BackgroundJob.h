#pragma once

#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

// The one background job of a GUI object at a time (the checklist's look at
// the screenshots, the robustness report, the check of a replaced
// template): a thread of its own that watches a cancel flag and hands its
// result to the GUI thread by a queued call, in which the owner joins it
// (finished). The owner declares its job as its last member, so that
// destroying the owner cancels the job and joins the thread before any other
// member goes.
class BackgroundJob {
public:
    BackgroundJob() = default;
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;
    ~BackgroundJob() {
        cancel();
        finished();
    }

    // Lowers the cancel flag and starts `work` on a new thread; false, and no
    // job, when the system gives no thread. Only once the job before has
    // finished.
    bool start(std::function<void()> work) {
        cancel_ = false;
        try {
            thread_ = std::thread(std::move(work));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }
    // Asks the job to stop early; it still hands its result over.
    void cancel() { cancel_ = true; }
    bool cancelled() const { return cancel_; }
    // The flag that the job watches.
    const std::atomic<bool>* cancelFlag() const { return &cancel_; }
    // On the GUI thread, in the call that hands the job's result over: the
    // job's last act was that call, so its thread ends at once and is joined.
    void finished() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};
