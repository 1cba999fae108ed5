#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

// The window programs follow the screen's scaling (Windows' 125 %, 150 %,
// 200 %; a desktop's text scaling on Linux): Qt lays every window out in
// device-independent pixels and scales it by the screen's factor as it is,
// 1.5 for 150 %, not rounded to 1 or 2. So a window, its fixed sizes and
// the first size it asks for keep their proportions to the screen whatever
// the scaling. Called before the application object is made (Qt reads these
// as it starts). Header only: for the programs that link Qt Gui.
namespace ProgramStart {

inline void followScreenScaling() {
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // Pictures and icons drawn at the screen's own resolution, not blown up.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

}  // namespace ProgramStart
