#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

#include "Replay.h"
#include "calibration/GuidedCalibration.h"
#include "calibration/PartyRegions.h"
#include "other/ConfCoordinate.h"
#include "files/WorkFolders.h"
#include "studio/BackgroundJob.h"

// The guide's two looks at a folder of screenshots, each on a thread of this
// object's own so that the window never waits: the facts that tell which
// picture likely shows which screen (GuidedCalibration::factsOf, with the
// templates made so far), and at the end a replay of the folder by the tool's
// own recognition (Replay) with the calibration made; and the party regions
// fitted to the cards of a selection picture. A new look replaces the
// one under way, which stops after the picture it is on; only the newest is
// reported. The owner holds it; destroyed, it stops the thread and joins it
// (BackgroundJob). All methods: GUI thread.
class GuideWorker : public QObject {
    Q_OBJECT
public:
    explicit GuideWorker(const WorkFolders& folders, QObject* parent = nullptr);

    // The facts of every picture of `pictures`, with the regions `table`
    // (with the derived regions) and the template files there now.
    void lookAt(const std::vector<std::string>& pictures, const ConfCoordinate& table);
    // The replay of `pictures` in order with the working folder's region file
    // and templates; its captures and pick strip go to a scratch folder.
    void replay(const std::vector<std::string>& pictures);
    // The party regions fitted to the cards of `frame`, the folder's picture
    // `picture` (PartyRegions::fit).
    void fitParty(const cv::Mat& frame, int picture);
    // Drops the look under way: nothing more is reported.
    void stop();
    bool running() const { return running_; }

signals:
    void factsReady(const std::vector<GuidedCalibration::PictureFacts>& facts);
    void partyReady(const std::vector<PartyRegions::Fitted>& fitted, int picture);
    // `failed` says why the replay could not run (empty when it ran).
    void replayReady(const std::vector<Replay::FrameReport>& frames, const QString& failed);

private:
    // Runs `job` on the thread once the look under way has stopped; `job`
    // checks the flag it is given between pictures and returns what to do
    // on the GUI thread with its result.
    using Job = std::function<std::function<void()>(const std::atomic<bool>& cancel)>;
    void start(Job job);
    void launch(Job job);
    void done(const std::function<void()>& deliver, int generation);

    WorkFolders folders_;
    bool running_ = false;
    int generation_ = 0;  // counts the looks asked for; only the newest reports
    Job pending_;
    BackgroundJob job_;  // last: destroyed first, it joins the look's thread
};
