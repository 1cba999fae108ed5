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
    // When set, each box is drawn into <folder>/<name>.png before it is
    // closed, the name taken from `nextPictureName` (box-N when empty).
    QString pictureFolder;
    QString nextPictureName;

private:
    void poll();
    QTimer timer_;
};
