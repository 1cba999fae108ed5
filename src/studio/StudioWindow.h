#pragma once

#include <QMainWindow>
#include <QPointer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "calibration/CutFit.h"
#include "calibration/RegionDocument.h"
#include "calibration/ScreenChange.h"
#include "files/WorkFolders.h"
#include "gui/ObsSetupDialog.h"
#include "studio/ReadoutWorker.h"

class ChecklistPanel;
class GuidePanel;
class PictureView;
class PictureSource;
class RegionPanel;
class ScoresPanel;
class TemplatePanel;
class ThumbnailStrip;
class QDockWidget;
class ReportView;
class ReadoutWorker;
class ReplaceCheck;
class QAction;
class QMenu;
class QKeySequence;
class QLabel;
class QTabWidget;

// The calibration studio's main window: the picture with the regions over
// it in the middle, the list of regions on the left, and on the right the
// live scores of the template tests, the template cutter and the
// robustness report. It edits the region file of one working folder and
// saves the templates into that folder's template folders.
class StudioWindow : public QMainWindow {
    Q_OBJECT
public:
    // Reads the region file of `folders`; throws Failure (RegionFileUnusable)
    // when it cannot be used, before any window is shown.
    explicit StudioWindow(const WorkFolders& folders, QWidget* parent = nullptr);
    ~StudioWindow() override;

    const WorkFolders& folders() const { return folders_; }
    const RegionDocument& document() const { return doc_; }

    // The picture sources. A picture that cannot be used (unreadable, not
    // 1920 x 1080) and a folder without pictures are said in the picture's
    // place, once per picture and without a box; nothing of the picture
    // before stays (its picture, label, scores or cut).
    void openFile(const QString& path);
    void openFolder(const QString& folder);
    void startLive();
    // Where the file and folder dialogs open: the folder open now (or the
    // open picture's), else the screenshot folder.
    QString dialogFolder() const;
    // Recording the live picture (the action 「記録」): on, a new dated folder
    // in the screenshot folder receives a picture of each new screen; off,
    // that folder opens with its thumbnails. Nothing without a live picture.
    void setRecording(bool on);
    // The limits of the recordings started afterwards.
    ScreenChange::Limits recordLimits;
    // Opens a file or a folder, whichever `path` is.
    void openPath(const QString& path);
    // Shows a picture inside its folder (the folder open already, or opened
    // now), so that stepping through the folder goes on from it.
    void showInFolder(const QString& picture);

    // Cuts a template from a rectangle of the picture. Where it lies chooses
    // the template: the one template of the one region that holds the
    // rectangle (that region, when `region` names one); where several
    // regions or none hold it, or the region has no template or several,
    // none is chosen until the user chooses one. Nothing of the last cut
    // stays. The rectangle stays marked on the picture, and the template
    // panel offers to fit the chosen template's region around it; for a pick
    // number, from the party slot the rectangle lies in by the rows of the
    // party region (or the slot the user chooses).
    void cutRectangle(const Coordinate& frameRect, const std::string& region = std::string());
    // The rectangle last cut from the current picture, if any.
    const std::optional<Coordinate>& cut() const { return cut_; }

    // The window's first size on a screen whose free area is `available`:
    // 1600 x 950 where that fits, else the free area less the room a window
    // manager's frame takes.
    static QSize firstSize(const QRect& available);
    static constexpr int frameAllowance = 16;
    static constexpr int titleAllowance = 40;
    // Sizes the window to firstSize(available) and its side panels to what
    // their columns need, within sideShare per cent of the window's width
    // together, so that the picture keeps most of it (done on the window's
    // screen when it is made).
    void fitTo(const QRect& available);
    static constexpr int sideShare = 42;
    // The guide's width in a window `windowWidth` wide: about a third of it,
    // so that the picture keeps more than 60 % of the width.
    static int guideWidth(int windowWidth);

    // Opens the OBS set-up (the action 「OBSの設定…」): the link and the
    // recognition source chosen there are written into the settings file.
    void openObsSetup();
    ObsSetupDialog* obsSetupDialog() const { return setupDialog_; }
    // OBS's configuration folders the set-up reads (empty: this user's).
    std::vector<std::string> obsConfigFolders;

    // Saves the region file; false (after an error box) when it failed.
    bool save();

    // The guided first calibration (the action 「ガイド付きで調整」): on, the
    // guide beside the picture walks through the steps one at a time, and
    // the picture takes most of the window (the regions, the checklist and
    // the tabs give way; the thumbnails stay); off, the free editor's panels
    // come back as they were.
    void setGuided(bool on);
    bool guided() const { return guided_; }
    GuidePanel* guidePanel() const { return guide_; }
    QAction* guideAction() const { return guideAction_; }

    // The current picture (empty before the first).
    const cv::Mat& frame() const { return frame_; }

    PictureView* view() const { return view_; }
    RegionPanel* regionPanel() const { return regions_; }
    ScoresPanel* scoresPanel() const { return scores_; }
    TemplatePanel* templatePanel() const { return templates_; }
    ReportView* reportView() const { return report_; }
    ChecklistPanel* checklistPanel() const { return checklist_; }
    ThumbnailStrip* thumbnails() const { return thumbnails_; }
    QAction* recordAction() const { return record_; }
    PictureSource* source() const { return source_.get(); }
    ReadoutWorker* readoutWorker() const { return worker_; }

    // How a question with a yes/no/cancel answer is asked (a box; tests
    // answer it themselves): QMessageBox::Save, Discard or Cancel.
    std::function<int(const QString& question)> askSave;
    // How an error is shown (a box; tests catch it).
    std::function<void(const QString& message)> showError;

signals:
    // The scores of the current picture were read and shown.
    void readoutShown(const CalibrationReadout::Readout& readout);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    // The actions of a menu that the toolbar shows too.
    struct Tools {
        QAction* openFile = nullptr;
        QAction* openFolder = nullptr;
        QAction* live = nullptr;
        QAction* fit = nullptr;
        QAction* obsSetup = nullptr;
    };
    Tools buildFileMenu();
    void buildEditMenu();
    Tools buildViewMenu();
    // A menu's action with its key (working whichever panel has the focus).
    template <typename Slot>
    QAction* menuAction(QMenu* menu, const char* text, char accessKey, const QKeySequence& key, Slot slot);
    QDockWidget* addDock(QWidget* panel, const char* title, const char* name, Qt::DockWidgetArea area);
    void buildSideDocks();
    // The tabs of the right side: scores, templates, report.
    void buildTabs();
    void buildStatusBar();
    void buildThumbnails();
    // The guide and its dock, hidden until the guided mode.
    void buildGuide();
    // Puts a panel whose dock gets less than `room` into a scroll area, and
    // takes it out where it has the room.
    void scrollWhereTooSmall(QDockWidget* dock, const QSize& room);
    // The height a side panel has at most in the window as it is now.
    int sideHeight() const;
    // A rectangle dragged in the guided mode: the guide's cut.
    void guideCut(const Coordinate& frameRect);
    void connectPanels();
    void connectPicture();
    void connectTemplates();
    void setSource(std::unique_ptr<PictureSource> source);
    void showPicture(const QImage& display, const cv::Mat& frame, const QString& label);
    // Where the picture comes from, in the status line.
    void setSourceText(const QString& text);
    // No picture: `message` in its place, `label` in the status line.
    // `wrongSize`: the size of a picture that is not of the frame's size.
    void showNoPicture(const QString& message, const QString& label, const QSize& wrongSize = QSize());
    // After every change of the regions: the picture's overlays, the list,
    // the title, the undo actions and the scores.
    void regionsChanged();
    void readScores();
    void placeRegion(const QString& name, const Coordinate& frameRect);
    void nudge(int dx, int dy, bool resize);
    // A rectangle dragged out on the picture: the selected unset region is
    // added there, otherwise a template is cut from it.
    void rectangleDrawn(const Coordinate& frameRect);
    // Forgets the cut: its crop, its mark, the template chosen, the note and
    // the offer.
    void clearCut();
    // The fit of the chosen template's region around the cut, if any.
    std::optional<CutFit::Fit> fitOfCut() const;
    // After the cut, the chosen template or the slot changed: the note, the
    // offer and the check of a replace follow.
    void cutChanged();
    void updateCutNote();
    void updateFitOffer();
    void applyFit();
    // Starts working out what saving the cut over the chosen template's file
    // would cost on the open folder's screenshots (nothing without a cut, a
    // chosen template whose file is there, or a folder).
    void checkReplace();
    // Every region with bounds, as rectangles of the frame.
    std::vector<std::pair<std::string, Coordinate>> regionsInFrame() const;
    void select(const QString& name);
    // The recording in `folder` ended with `count` pictures: opens it.
    void recordingEnded(const QString& folder, int count);

    WorkFolders folders_;
    RegionDocument doc_;
    cv::Mat frame_;
    std::unique_ptr<PictureSource> source_;

    PictureView* view_ = nullptr;
    RegionPanel* regions_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    ScoresPanel* scores_ = nullptr;
    TemplatePanel* templates_ = nullptr;
    ReportView* report_ = nullptr;
    ChecklistPanel* checklist_ = nullptr;
    ReadoutWorker* worker_ = nullptr;
    QLabel* pixel_ = nullptr;
    QLabel* sourceLabel_ = nullptr;
    QLabel* recordLabel_ = nullptr;
    ThumbnailStrip* thumbnails_ = nullptr;
    QDockWidget* thumbnailsDock_ = nullptr;
    QDockWidget* regionDock_ = nullptr;
    QDockWidget* checklistDock_ = nullptr;
    QDockWidget* tabsDock_ = nullptr;
    bool recordFull_ = false;  // the recording that ends stopped at its cap
    GuidePanel* guide_ = nullptr;
    QDockWidget* guideDock_ = nullptr;
    QAction* guideAction_ = nullptr;
    QAction* guideConfirm_ = nullptr;  // Enter: the guide's 「決定」
    bool guided_ = false;
    QByteArray freeLayout_;  // the free editor's docks, while the guide shows

    // When the last pictures of a live source arrived, for its rate.
    std::deque<std::chrono::steady_clock::time_point> arrivals_;

    // The rectangle last cut from the picture, the regions that held it and
    // the template its place chose (nullptr: none).
    std::optional<Coordinate> cut_;
    std::vector<std::string> cutHolders_;
    std::vector<CutFit::Untold> cutSilent_;  // of cutHolders_, the regions that say nothing of this layout
    const TemplateCatalogue::TemplateTest* cutChose_ = nullptr;
    // What a replace would cost; the template and the fitted region of the
    // check under way.
    ReplaceCheck* replaceCheck_ = nullptr;
    const TemplateCatalogue::TemplateTest* checked_ = nullptr;
    std::string checkedFit_;

    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* save_ = nullptr;
    QAction* pause_ = nullptr;
    QAction* record_ = nullptr;
    QAction* previous_ = nullptr;
    QAction* next_ = nullptr;
    QAction* first_ = nullptr;
    QAction* last_ = nullptr;
    QPointer<ObsSetupDialog> setupDialog_;
};
