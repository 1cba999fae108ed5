#include "logic/FrameLoop.h"

#include "logic/FrameGrab.h"
#include "logic/FramePool.h"
#include "logic/Obs.h"
#include "program/LogCategories.h"

// What one run of the thread keeps: the settings, the handler, the links.
struct FrameLoop::Run {
    Settings settings;
    Handler handler;
    Obs* given = nullptr;
    ObsWsTimeouts timeouts;
    std::string linkLabel;
    std::unique_ptr<Obs> own;
    Obs* link = nullptr;  // given or own.get()
    bool sourceChecked = false;
    std::vector<unsigned char> buffer;  // the frame's JPEG bytes, reused between frames
    FramePool frames;                   // the frames decoded into, reused once let go
};

FrameLoop::~FrameLoop() { stop(); }

void FrameLoop::start(Settings settings, Handler handler, Obs* given, ObsWsTimeouts timeouts,
                      std::string linkLabel) {
    if (worker_.joinable()) {
        if (!ended_) return;
        worker_.join();
    }
    {
        std::lock_guard<std::mutex> lock(m_);
        stopping_ = false;
        link_ = given;
    }
    ended_ = false;
    auto r = std::make_shared<Run>();
    r->settings = std::move(settings);
    r->handler = std::move(handler);
    r->given = given;
    r->link = given;
    r->timeouts = timeouts;
    r->linkLabel = std::move(linkLabel);
    worker_ = std::thread([this, r] { run(*r); });
}

void FrameLoop::stop() {
    {
        // Raised under the lock that guards the link, so that a link made
        // after this point is never opened, and the one in use is cancelled.
        std::lock_guard<std::mutex> lock(m_);
        stopping_ = true;
        if (link_) link_->cancel();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    // A given link is the caller's again: it may go once stop returns.
    std::lock_guard<std::mutex> lock(m_);
    link_ = nullptr;
}

void FrameLoop::setPaused(bool paused) {
    {
        std::lock_guard<std::mutex> lock(m_);
        paused_ = paused;
    }
    wake_.notify_all();
}

bool FrameLoop::stopping() const {
    std::lock_guard<std::mutex> lock(m_);
    return stopping_;
}

bool FrameLoop::sleepFor(std::chrono::milliseconds d) {
    return sleepUntil(std::chrono::steady_clock::now() + d);
}

bool FrameLoop::sleepUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(m_);
    wake_.wait_until(lock, until, [this] { return stopping_; });
    return !stopping_;
}

bool FrameLoop::waitWhilePaused() {
    std::unique_lock<std::mutex> lock(m_);
    wake_.wait(lock, [this] { return stopping_ || !paused_; });
    return !stopping_;
}

bool FrameLoop::openLink(Run& r) {
    auto fresh = std::make_unique<Obs>(r.settings.port, r.settings.password, r.timeouts, Obs::Unopened{});
    {
        std::lock_guard<std::mutex> lock(m_);
        if (stopping_) return false;
        link_ = fresh.get();
    }
    r.own = std::move(fresh);
    r.link = r.own.get();
    r.link->makeRequest();
    r.sourceChecked = false;
    return true;
}

void FrameLoop::closeOwnLink(Run& r) {
    if (!r.own) return;
    {
        std::lock_guard<std::mutex> lock(m_);
        link_ = nullptr;
    }
    r.link = nullptr;
    try {
        r.own->breakRequest();
    } catch (const std::exception& e) {
        qCWarning(zekuLink, "closing %s: %s", r.linkLabel.c_str(), e.what());
    }
    r.own.reset();
}

bool FrameLoop::fetchOne(Run& r) {
    if (!r.link && !openLink(r)) return false;
    if (!r.sourceChecked) {
        const std::string& source = r.settings.source;
        if (!FrameGrab::hasInput(*r.link, source))
            throw Failure(FailureKind::SourceNotFound, "no input named \"" + source + "\" in OBS", source);
        r.sourceChecked = true;
        if (r.handler.sourceFound) r.handler.sourceFound();
    }
    if (r.handler.passFrame) {
        r.handler.passFrame(FrameGrab::fetchByAreas(*r.link, r.settings.source, r.frames));
        return true;
    }
    const cv::Mat frame = FrameGrab::fetch(*r.link, r.settings.source, r.buffer, r.frames);
    r.handler.frame(frame);
    return true;
}

FrameLoop::After FrameLoop::failed(Run& r, const Failure& failure, bool linkFailed) {
    // The handler sees the failure as thrown (the texts tell an
    // unidentified link apart by its link()).
    if (!r.handler.failed(failure) || stopping()) return After::End;
    if (linkFailed) closeOwnLink(r);  // a new link next time (a given link is tried again)
    return After::Retry;
}

void FrameLoop::run(Run& r) {
    using Clock = std::chrono::steady_clock;
    while (waitWhilePaused()) {
        const Clock::time_point began = Clock::now();
        After after = After::Next;
        try {
            if (!fetchOne(r)) break;
        } catch (const Failure& e) {
            // The link itself failed (or was never made); or OBS answered but
            // without a usable picture, and the source may have gone
            // meanwhile, so its check comes again.
            const bool linkFailed = e.link() != LinkFailure::None;
            if (!linkFailed) r.sourceChecked = false;
            after = failed(r, e, linkFailed);
        } catch (const std::exception& e) {
            r.sourceChecked = false;
            after = failed(r, Failure(FailureKind::Internal, e.what()), false);
        }
        if (after == After::End) break;
        if (after == After::Retry) {
            if (!sleepFor(std::chrono::milliseconds(retryMs_.load()))) break;
            continue;
        }
        const auto interval = std::chrono::milliseconds(intervalMs_.load());
        if (!sleepUntil((pacing_ == Pacing::FromRequest ? began : Clock::now()) + interval)) break;
    }
    closeOwnLink(r);
    if (r.handler.ended) r.handler.ended();
    ended_ = true;
}
