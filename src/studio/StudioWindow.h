#pragma once

#include <QMainWindow>

#include "other/WorkFolders.h"

// The calibration studio's main window: the picture with the regions over
// it, the list of regions, the live scores of the template tests, the
// template cutter and the robustness report.
class StudioWindow : public QMainWindow {
    Q_OBJECT
public:
    // Works on the region file and template folders of `folders`.
    explicit StudioWindow(const WorkFolders& folders, QWidget* parent = nullptr);

    const WorkFolders& folders() const { return folders_; }

private:
    WorkFolders folders_;
};
