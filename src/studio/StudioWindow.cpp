#include "studio/StudioWindow.h"

StudioWindow::StudioWindow(const WorkFolders& folders, QWidget* parent) : QMainWindow(parent), folders_(folders) {
    setWindowTitle(QStringLiteral("ぜくぜくツールSV 調整スタジオ"));
}
