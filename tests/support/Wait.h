#pragma once

#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include "TestTime.h"

// The one way the tests wait for something to happen: a deadline of
// `timeoutMs` scaled by TestTime, counted from now.
namespace Wait {

inline constexpr int kDefaultMs = 10000;

inline std::chrono::steady_clock::time_point deadline(int timeoutMs = kDefaultMs) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(TestTime::ms(timeoutMs));
}

}  // namespace Wait

// Checks `done` until it holds or the deadline passes; returns done(). On
// the thread of the Qt application it runs pending events between checks,
// so that queued signals, timers and message boxes make progress; elsewhere
// it only sleeps.
template <typename F>
bool waitUntil(F done, int timeoutMs = Wait::kDefaultMs) {
    const auto end = Wait::deadline(timeoutMs);
    const QCoreApplication* app = QCoreApplication::instance();
    const bool runEvents = app && app->thread() == QThread::currentThread();
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (runEvents) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
