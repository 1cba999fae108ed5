#include <QApplication>
#include <gtest/gtest.h>

#include "program/ProcessSetup.h"

// Every test program runs inside a Qt application so that the OBS client's
// I/O thread and the window can use Qt's event machinery. Widgets use the
// offscreen platform unless a display platform is asked for.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // OpenCV set up as the tool sets it up.
    ProcessSetup::forRecognition();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
