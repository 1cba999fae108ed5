#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Wait.h"
#include "logic/Logic.h"
#include "texts/ToolTexts.h"

// Collects the failures that Logic hands over from its worker thread, as the
// window words them: the box's title and text.
class ErrorLog {
public:
    ErrorSink sink() {
        return [this](const Failure& failure) {
            std::lock_guard<std::mutex> l(m_);
            messages_.emplace_back(UserTexts::errorTitle, UserTexts::runEnded(failure));
            cv_.notify_all();
        };
    }
    // Waits for at least `n` messages, until the deadline of waitUntil.
    bool waitFor(size_t n, int timeoutMs = Wait::kDefaultMs) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_until(l, Wait::deadline(timeoutMs), [&] { return messages_.size() >= n; });
    }
    std::vector<std::pair<std::string, std::string>> messages() {
        std::lock_guard<std::mutex> l(m_);
        return messages_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::pair<std::string, std::string>> messages_;
};
