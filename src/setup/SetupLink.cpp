/*
 * Runs set-up jobs against OBS in a worker thread. post() queues a job under m_, run() takes it
 * out and opens the link if there is none, and failures go to the job's own handler. Once cancel()
 * has raised stop_ it is not lowered again: jobs posted later are not run.
 */
#include "setup/SetupLink.h"

// thread_ is declared last, so the members run() uses exist before it starts.
SetupLink::SetupLink(std::string port, std::string password, ObsWsTimeouts timeouts)
    : port_(std::move(port)), password_(std::move(password)), timeouts_(timeouts), thread_([this] { run(); }) {}

SetupLink::~SetupLink() {
    cancel();
    thread_.join();
    // The link closes in this thread, after its own has ended.
    if (obs_) {
        try {
            obs_->breakRequest();
        } catch (const Failure&) {
        }
    }
}

void SetupLink::post(Job job, Failed failed) {
    {
        std::lock_guard<std::mutex> lk(m_);
        jobs_.emplace_back(std::move(job), std::move(failed));
    }
    cv_.notify_all();
}

void SetupLink::cancel() {
    std::lock_guard<std::mutex> lk(m_);
    stop_ = true;
    jobs_.clear();
    if (obs_) obs_->cancel();
    cv_.notify_all();
}

void SetupLink::run() {
    for (;;) {
        std::pair<Job, Failed> next;
        {
            std::unique_lock<std::mutex> lk(m_);
            cv_.wait(lk, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            // Moved out of the queue so that the job runs without m_, leaving post() and cancel()
            // free to take it.
            next = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            bool open = false;
            {
                std::lock_guard<std::mutex> lk(m_);
                open = obs_ != nullptr;
                if (!open) obs_ = std::make_unique<Obs>(port_, password_, timeouts_, Obs::Unopened{});
                // A cancel() that came before obs_ existed could not reach it, so it is passed on
                // here.
                if (stop_) obs_->cancel();
            }
            if (!open) {
                try {
                    obs_->makeRequest();
                } catch (...) {
                    // The next job tries to open the link again.
                    std::lock_guard<std::mutex> lk(m_);
                    obs_.reset();
                    throw;
                }
            }
            ObsSetup setup(*obs_);
            next.first(setup);
        } catch (const Failure& f) {
            // After a cancel the owner may be going away, so failures are no longer reported.
            if (!stop_ && next.second) next.second(f);
        } catch (const std::exception& e) {
            if (!stop_ && next.second) next.second(Failure(FailureKind::Internal, e.what()));
        }
    }
}
