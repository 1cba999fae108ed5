#pragma once

#include <QObject>
#include <QTimer>

#include <vector>

#include "Measure.h"

class FolderSource;
class StudioWindow;
namespace CalibrationReadout {
struct Readout;
}

// Watches the calibration studio's window while the benchmark steps through
// a folder, without touching the studio's code:
// - when the picture view paints a picture it has not painted before, and
//   when the window's repaint that did it has been handed to the screen (the
//   backing store flushed);
// - when scores are shown (StudioWindow::readoutShown), with their values;
// - the longest time the GUI thread stayed away from its event loop, from a
//   heartbeat timer: the time a key press or a click could have waited.
class StepWatch : public QObject {
    Q_OBJECT
public:
    explicit StepWatch(StudioWindow& window);

    // Follows the pictures of `folder` (the window's source), so that a
    // picture painted is known by its index in the folder.
    void follow(FolderSource* folder);
    // Forgets what was seen: the times below count what happens from now.
    void reset();

    // The last picture new to the view: when its paint ended and when the
    // window's repaint with it was flushed (wall ms of Measure::now(); -1
    // before any), and how many new pictures were painted since reset().
    double paintedAt() const { return paintedAt_; }
    double flushedAt() const { return flushedAt_; }
    int newPictures() const { return newPictures_; }
    // The folder index of the last new picture painted (-1 before any).
    int paintedIndex() const { return paintedIndex_; }

    // The last scores shown since reset(): when (wall ms, -1 before any),
    // the process's CPU time then, and their scores in row order.
    double scoresAt() const { return scoresAt_; }
    double scoresCpuAt() const { return scoresCpuAt_; }
    int scoresShown() const { return scoresShown_; }
    const std::vector<double>& scores() const { return scores_; }

    // The longest gap between two heartbeats since reset(), less the
    // heartbeat's own interval (ms).
    double longestStallMs() const;

    // A picture could not be shown (the window's error message came): the
    // runs stop waiting for it.
    void noteFailure() { failed_ = true; }
    bool failed() const { return failed_; }

    // The scores of a readout in row order, to tell readouts apart.
    static std::vector<double> scoresOf(const CalibrationReadout::Readout& readout);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void beat();

    StudioWindow& window_;
    QTimer heartbeat_;
    double lastBeat_ = -1;
    double longestGap_ = 0;

    qint64 paintedKey_ = 0;     // the cache key of the picture last painted
    bool paintedNow_ = false;   // a new picture was painted in the repaint under way
    double paintedAt_ = -1;
    double flushedAt_ = -1;
    int newPictures_ = 0;
    int handedIndex_ = -1;   // the index of the picture the folder handed to the window last
    int paintedIndex_ = -1;

    double scoresAt_ = -1;
    double scoresCpuAt_ = -1;
    int scoresShown_ = 0;
    std::vector<double> scores_;
    bool failed_ = false;
};
