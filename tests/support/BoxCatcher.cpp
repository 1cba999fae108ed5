/*
 * A 5 ms timer polls the top-level widgets from the event loop, which a modal box keeps running,
 * and closes each visible message box.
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
            if (!pictureFolder.isEmpty()) {
                // The box is already in `boxes`, so the first one without a name becomes box-1.
                const QString name =
                    nextPictureName.isEmpty() ? QStringLiteral("box-%1").arg(boxes.size()) : nextPictureName;
                box->grab().save(pictureFolder + QLatin1Char('/') + name + QStringLiteral(".png"));
            }
            box->done(QMessageBox::Ok);
        }
    }
}
