#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "calibration/Checklist.h"
#include "calibration/RegionDocument.h"
#include "calibration/RobustnessReport.h"
#include "files/WorkFolders.h"
#include "studio/BackgroundJob.h"

class PartyPreview;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

// The studio's short list of what is left to calibrate (Checklist): missing
// templates, regions unset or still at the bundled demo's values, unsaved
// region changes, screens without a screenshot or whose screenshot the
// template does not match yet, a capture in limited range, and on the
// selection screenshots the party regions and the pick slots. The
// templates and regions are looked at on every refresh; the folder of
// screenshots is scored by the robustness report (without perturbations)
// and its selection screenshots measured (ChecklistSelection) on a thread
// of its own, a moment after the last change, so that a series of edits
// starts one run. A button opens the preview of the party regions.
class ChecklistPanel : public QWidget {
    Q_OBJECT
public:
    // `document` gives the regions as edited. The bundled demo regions are
    // those of the bundled template the program came with, when there is one.
    ChecklistPanel(const WorkFolders& folders, std::function<const RegionDocument&()> document,
                   QWidget* parent = nullptr);
    // Stops a running look at the folder and waits for it.

    // The region file whose regions count as the demo's (none: empty path or
    // a file that cannot be read; the list then says that the demo's values
    // are not known, and `looked` says where they were looked for).
    void setDemoRegionFile(const QString& path, const QStringList& looked = {});
    // The folder of screenshots; the screenshot folder of the working folder
    // at first. Looked at again at once.
    void setFolder(const QString& folder);
    QString folder() const { return folder_; }
    // The size of the picture shown when it is not the frame's (0 x 0: it
    // is, or none is shown); an item says so unless the folder's does.
    void setShownPictureSize(int cols, int rows);
    // The templates or regions changed: the list follows at once, the folder
    // is looked at again after a pause.
    void refresh();
    // How long the pause after the last change is (tests shorten it).
    void setPause(int milliseconds);

    // The items shown, and whether the folder is being looked at.
    const std::vector<Checklist::Item>& items() const { return items_; }
    // The bundled demo's regions (empty when the bundled template is not found).
    const std::map<std::string, Coordinate>& demoRegions() const { return demo_; }
    bool looking() const;
    QListWidget* list() const { return list_; }
    // The selection screenshots as last measured (none: no selection
    // screenshot, or the folder not looked at yet).
    const std::optional<Checklist::Selection>& selection() const;
    // Opens (or brings up) the preview of the party regions.
    void openPreview();
    PartyPreview* preview() const { return preview_; }
    QPushButton* previewButton() const { return previewButton_; }

signals:
    // The list was shown again; `folderDone` when it includes a finished
    // look at the folder.
    void updated(bool folderDone);

private:
    void showItems();
    // The open preview's content, from the last measurement.
    void updatePreview();
    void startLook();
    void finishLook(std::optional<RobustnessReport::Report> report, std::optional<Checklist::Selection> selection,
                    const QString& folder);

    WorkFolders folders_;
    std::function<const RegionDocument&()> document_;
    std::map<std::string, Coordinate> demo_;
    QStringList demoLooked_;  // where the bundled template was looked for, when not found
    QString folder_;

    QLabel* status_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    PartyPreview* preview_ = nullptr;
    QTimer* pause_ = nullptr;

    std::vector<Checklist::Item> items_;
    std::optional<Checklist::Screenshots> screenshots_;  // of folder_, from the last look
    int shownCols_ = 0, shownRows_ = 0;                  // a picture of the wrong size shown
    bool running_ = false;
    bool pending_ = false;  // a look is due once the running one ends
    BackgroundJob job_;  // last: destroyed first, it joins the look's thread
};
