// The ThreadSanitizer suppressions hide only what Qt's uninstrumented locking
// makes look like a race, never a race in our own code: a plain counter
// shared with a thread that Qt started is reported, while a value handed over
// through Qt's event queue and read back after QThread::wait is not.
//
// Each probe runs in a child process of this program with the project's
// suppressions file, so that the report can be checked from outside.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QThread>

#include "Programs.h"
#include "TestTime.h"

#if defined(__SANITIZE_THREAD__)
#define ZEKU_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEKU_UNDER_TSAN 1
#endif
#endif

namespace {

constexpr const char* kProbeVariable = "ZEKU_TSAN_PROBE";

// A counter written by a thread from QThread::create and by the main thread,
// ordered by nothing but a relaxed flag: a real race.
int racyCounter = 0;

void raceInAQtThread() {
    std::atomic<bool> written{false};
    QThread* t = QThread::create([&written] {
        ++racyCounter;
        written.store(true, std::memory_order_relaxed);
    });
    t->start();
    while (!written.load(std::memory_order_relaxed)) std::this_thread::yield();
    ++racyCounter;
    t->wait();
    delete t;
}

// A value handed to a thread through a blocking queued call, a result read
// back when the call returns, and one more written in a queued call that
// ends the thread and read after QThread::wait: each ordered by Qt alone.
void handoffThroughQt() {
    QThread thread;
    QObject receiver;
    receiver.moveToThread(&thread);
    thread.start();
    auto* handed = new std::string("written before the queued call");
    auto* result = new std::size_t(0);
    QMetaObject::invokeMethod(
        &receiver, [handed, result] { *result = handed->size(); }, Qt::BlockingQueuedConnection);
    if (*result != handed->size()) std::abort();
    QMetaObject::invokeMethod(
        &receiver,
        [result] {
            *result = 0;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    thread.wait();
    if (*result != 0) std::abort();
    delete handed;
    delete result;
}

struct Probe {
    const char* name;
    void (*run)();
    bool reported;
};
const Probe kProbes[] = {
    {"race in a Qt thread", raceInAQtThread, true},
    {"handoff through Qt", handoffThroughQt, false},
};

}  // namespace

// Runs the probe named in the environment; started by the test below only.
TEST(ThreadSanitizerProbe, DISABLED_Child) {
    const char* name = std::getenv(kProbeVariable);
    ASSERT_NE(name, nullptr);
    for (const auto& p : kProbes)
        if (std::string(name) == p.name) return p.run();
    FAIL() << "no probe " << name;
}

TEST(ThreadSanitizerSuppressions, ReportRacesInQtThreadsAndNothingThatQtOrders) {
#ifndef ZEKU_UNDER_TSAN
    GTEST_SKIP() << "needs a ThreadSanitizer build";
#endif
    for (const auto& probe : kProbes) {
        SCOPED_TRACE(probe.name);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TSAN_OPTIONS", QString::fromStdString("suppressions=" + sourcePath("tests/sanitizers/tsan.supp") +
                                                           " exitcode=66"));
        env.insert(kProbeVariable, QString::fromUtf8(probe.name));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=ThreadSanitizerProbe.DISABLED_Child"});
        ASSERT_TRUE(p.waitForFinished(TestTime::ms(30000)));
        const std::string err = p.readAllStandardError().toStdString();
        const bool raced = err.find("WARNING: ThreadSanitizer: data race") != std::string::npos;
        EXPECT_EQ(raced, probe.reported) << err;
        EXPECT_EQ(p.exitCode(), probe.reported ? 66 : 0) << err;
        if (probe.reported) {
            EXPECT_NE(err.find("raceInAQtThread"), std::string::npos) << err;
        }
    }
}
