#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "Replay.h"
#include "calibration/Checklist.h"
#include "calibration/CutFit.h"
#include "calibration/GuidedCalibration.h"
#include "calibration/PartyRegions.h"
#include "calibration/RegionDocument.h"
#include "files/WorkFolders.h"

class GuideWorker;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

// The guided first calibration (GuidedCalibration's steps), beside the
// picture: one step at a time, in match order. For a screen template it
// shows the folder's picture that likely holds the screen (the user may click
// another thumbnail); the user drags a box round the sign and one 「決定」
// saves the template under the step's own file and fits its region around
// the cut. The pick numbers come one drag and one 「決定」 each from one
// picture, and banme1 from the slot rows; the party regions are fitted from
// the cards found, shown, and taken with one 「決定」. Each step writes the
// region file. At the end: the replay of the folder with the calibration
// made, and what the checklist still lists.
//
// The window does the picture, the cut and the saves as the free editor
// does them; the panel asks it through `Host`.
class GuidePanel : public QWidget {
    Q_OBJECT
public:
    struct Host {
        std::function<std::vector<std::string>()> pictures;  // the folder open (empty: none)
        std::function<int()> shownIndex;                     // the picture shown in it, -1 none
        std::function<void(int index)> showPicture;
        std::function<const cv::Mat&()> frame;               // the picture shown
        std::function<std::optional<Coordinate>()> cut;      // the rectangle dragged on it
        std::function<void()> clearCut;
        std::function<RegionDocument&()> document;
        // After the regions were edited: the window follows, and the region
        // file is written; false when it could not be (the window said why).
        std::function<bool()> regionsEdited;
        // Saves `crop` as `test`'s template (asks before replacing a file);
        // false when it was not written.
        std::function<bool(const TemplateCatalogue::TemplateTest& test, const cv::Mat& crop)> saveTemplate;
        std::function<std::vector<Checklist::Item>()> checklist;
    };

    GuidePanel(const WorkFolders& folders, Host host, QWidget* parent = nullptr);
    ~GuidePanel() override;

    // Starts at the first step not done (the folder is looked at again);
    // stop() drops what is under way.
    void start();
    void stop();
    // The window tells: a new picture is shown; a rectangle was dragged on it.
    void pictureShown();
    void cutMade();
    // The checklist changed (shown at the end).
    void checklistChanged();

    // The buttons' work, also for the keys.
    void confirm();
    void skip();
    void back();

    int stepIndex() const { return index_; }
    bool finished() const { return finished_; }
    bool waiting() const;  // the folder is being looked at for the step's picture, or replayed
    // The pick number the pick-number step cuts next (1..4).
    int nextPick() const { return pick_; }
    const std::vector<Replay::FrameReport>& replayed() const { return replayed_; }

    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* backButton() const { return back_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* statusLabel() const { return status_; }
    QListWidget* stepList() const { return list_; }
    QTableWidget* replayTable() const { return replay_; }
    QListWidget* leftList() const { return left_; }

signals:
    // A step began (or the end): the window may bring its picture up.
    void stepChanged();
    // The picture of the step was chosen and asked for.
    void pictureChosen(int index);
    // The replay at the end was shown.
    void replayShown();

private:
    void enterStep();
    void nextStep();
    void lookAgain();
    void factsArrived(const std::vector<GuidedCalibration::PictureFacts>& facts);
    void partyArrived(const std::vector<PartyRegions::Fitted>& fitted, int picture);
    void showFinish();
    void refreshList();
    void updateButtons();
    const GuidedCalibration::Step* step() const;
    bool confirmScreen(const TemplateCatalogue::TemplateTest& test);
    bool confirmPick();
    bool confirmParty();
    void showCrop(const cv::Mat& picture);

    WorkFolders folders_;
    Host host_;
    GuideWorker* worker_ = nullptr;

    int index_ = 0;
    std::vector<bool> done_, skipped_;
    int pick_ = 1;
    std::vector<CutFit::Fit> pickFits_;
    std::map<std::string, int> usedFor_;
    std::vector<std::string> pictures_;
    std::vector<GuidedCalibration::PictureFacts> facts_;
    bool looking_ = false;
    int pendingPicture_ = -1;  // the step's picture asked for and not shown yet
    bool partyLooking_ = false;
    std::vector<PartyRegions::Fitted> party_;
    int partyPicture_ = -1;
    bool finished_ = false;
    bool replaying_ = false;
    std::vector<Replay::FrameReport> replayed_;

    QLabel* title_ = nullptr;
    QLabel* instruction_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QListWidget* list_ = nullptr;
    QTableWidget* replay_ = nullptr;
    QLabel* leftTitle_ = nullptr;
    QListWidget* left_ = nullptr;
};
