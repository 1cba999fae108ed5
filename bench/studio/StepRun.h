#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Measure.h"

class FolderSource;
class StepWatch;
class StudioWindow;

// Steps through the folder open in the calibration studio with the picture
// keys (PageDown, PageUp), pressed as key events through the window's event
// queue, as the keyboard's come, and times what follows.
namespace StepRun {

// One key at a time: the next key is pressed once the scores of the last
// picture are shown. Wall times from the key press, in ms.
struct Steps {
    Measure::Series painted;  // the new picture painted by the view (wall only)
    Measure::Series flushed;  // the window's repaint with it handed to the screen
    Measure::Series scores;   // its scores shown; CPU: the whole process's from the key press
    Measure::Series stall;    // the longest the GUI thread stayed away from its event loop
    int wrongPictures = 0;    // a picture or scores other than the key's (none expected)
};

// Runs of keys pressed `intervalMs` apart, as a held key repeats. Times from
// the last key press of each run, in ms.
struct Runs {
    Measure::Series flushed;  // the run's last picture on the screen
    Measure::Series scores;   // its scores shown
    Measure::Series stall;    // the longest GUI stall during the run
    int keys = 0;             // keys pressed
    int keysTaken = 0;        // keys that moved the folder on (each should)
    int picturesPainted = 0;  // new pictures painted during the runs
    int scoresShown = 0;      // scores shown during the runs
};

// The window's folder, the watch on it, and the scores each picture of the
// folder gives (from a first lap), to tell the key's picture and scores from
// an earlier one's.
class Runner {
public:
    Runner(StudioWindow& window, StepWatch& watch);

    // Goes to the first picture, then through the whole folder one key at a
    // time, noting each picture's scores. False when a picture or its
    // scores do not come.
    bool firstLap();
    // `laps` times to the end of the folder and back, one key at a time.
    Steps steadyLaps(int laps);
    // `runs` runs of `keys` keys each.
    Runs heldKeyRuns(int runs, int keys, int intervalMs);

    int pictures() const;

private:
    // Posts a key press and its release to the widget with the focus.
    void press(int key);
    // Presses `key` and waits for the picture at `index` and its scores.
    bool stepTo(int key, int index, Steps& steps);
    bool shows(int index) const;

    StudioWindow& window_;
    StepWatch& watch_;
    FolderSource* folder_;
    std::vector<std::vector<double>> expected_;  // scores by picture index
};

// Waits, handling the window's events, until `done` or `timeoutMs` passed.
bool waitFor(const std::function<bool()>& done, double timeoutMs);

}  // namespace StepRun
