#pragma once

#include <functional>
#include <string>

#include "logic/MatchHistory.h"
#include "logic/MatchObserver.h"
#include "logic/MatchRecord.h"

class ImageRecognition;
class Obs;

// Keeps every match of a run: follows the screen step's moments, looks for
// the win and loss screens after each battle end, appends the settled
// matches to the history with their pictures and writes the day's record
// into OBS's text input "record" when OBS has one. Runs on the worker thread.
// Nothing it does changes the step's states or files: a failure of its own
// (a history that cannot be written, a missing optional template or region)
// is written to standard error and the run goes on.
class MatchWatcher {
public:
    MatchWatcher(ImageRecognition& recog, const WorkFolders& folders);

    // The hooks to give the screen step.
    MatchObserver observer();

    // At the start of a run, on the worker thread: whether OBS has a text
    // input named "record" (asked once), which optional templates can be
    // tested, and the day's record written when the input is there. `obs`
    // may be null (no link: nothing is sent).
    void startRun(Obs* obs);
    // At the end of a run: the match still waiting is kept as it stands.
    void endRun();

    // The words of the record ("7勝2敗"); without them nothing is sent.
    std::function<std::string(const MatchHistory::Tally&)> recordWords;
    // The clock; tests set it.
    std::function<MatchHistory::Clock::time_point()> now = [] { return MatchHistory::Clock::now(); };

    // The name of OBS's text input that receives the record.
    static const char* const recordInput;

    const MatchHistory::File& history() const { return history_; }
    bool recordInputFound() const { return recordInput_; }

private:
    void settle(const std::optional<MatchRecord::Match>& m);
    void writeRecord();
    void lookForResult(const cv::Mat& frame);

    ImageRecognition& recog_;
    WorkFolders folders_;
    MatchHistory::File history_;
    MatchRecord::Tracker tracker_;
    std::string lastId_;
    Obs* obs_ = nullptr;
    bool recordInput_ = false;
    bool winTestable_ = false;
    bool lossTestable_ = false;
};
