/*
 * A 5 ms timer scans the top-level widgets; it keeps firing inside the nested event loop of a
 * box's exec(), which done() then ends.
 */
#include "BoxCatcher.h"

#include <QApplication>
#include <QMessageBox>

BoxCatcher::BoxCatcher() {
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start(5);
}

void BoxCatcher::poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible()) {
            boxes.push_back({box->windowTitle(), box->text()});
            box->done(QMessageBox::Ok);
        }
    }
}
