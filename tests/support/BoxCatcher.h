#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

// Closes every modal message box that opens while it lives and records its
// title and text, so that tests of the window never block on a box.
class BoxCatcher : public QObject {
public:
    struct Box {
        QString title;
        QString text;
    };
    BoxCatcher();
    std::vector<Box> boxes;

private:
    void poll();
    QTimer timer_;
};

// Runs the event loop until `done` is true or `timeoutMs` (scaled by
// TestTime) passes; returns done().
template <typename F>
bool waitUntil(F done, int timeoutMs = 10000);

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "TestTime.h"

template <typename F>
bool waitUntil(F done, int timeoutMs) {
    const qint64 limit = TestTime::ms(timeoutMs);
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limit) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}
