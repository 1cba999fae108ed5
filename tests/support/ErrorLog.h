#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Wait.h"
#include "logic/Logic.h"

// Collects the error messages that Logic hands over from its worker thread.
class ErrorLog {
public:
    ErrorSink sink() {
        return [this](const std::string& title, const std::string& text) {
            std::lock_guard<std::mutex> l(m_);
            messages_.emplace_back(title, text);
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
