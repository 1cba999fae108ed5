#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <string>

#include "TestTime.h"

// The window programs at a screen's scaling. Qt reads the scaling once, as the
// application starts, so a layout at 150 % or 200 % is tried in a run of this
// test program of its own: the parent test runs the program again with one
// test selected and QT_SCALE_FACTOR set (the factor Qt's own high-DPI
// support applies, as ProgramStart::followScreenScaling has it follow the
// screen's). The child test runs only in such a run.
namespace ScaledRun {

inline constexpr const char* childVariable = "ZEKU_SCALED_CHILD";

// Whether this run is a child at a scaling, and at which factor.
inline bool isChild() { return std::getenv(childVariable) != nullptr; }
inline double factor() {
    const char* f = std::getenv("QT_SCALE_FACTOR");
    return f ? std::atof(f) : 1.0;
}

// A screen of `physical` pixels at `factor`, as the programs see it: in Qt's
// device-independent pixels, less a taskbar of 40 of them below.
inline QRect available(QSize physical, double factor) {
    return QRect(0, 0, int(std::lround(physical.width() / factor)), int(std::lround(physical.height() / factor)) - 40);
}

struct Result {
    int exitCode = -1;
    std::string output;
};

// Runs the test(s) `filter` of this program at `factor`; its output (both
// streams) is given back for the parent's failure message.
inline Result run(const QString& filter, double factor) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(factor));
    env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    env.remove(QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    Result r;
    if (!child.waitForFinished(TestTime::ms(100000))) {
        child.kill();
        child.waitForFinished();
    } else if (child.exitStatus() == QProcess::NormalExit) {
        r.exitCode = child.exitCode();
    }
    r.output = child.readAll().toStdString();
    return r;
}

}  // namespace ScaledRun
