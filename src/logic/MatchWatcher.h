#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "logic/CurrentStream.h"
#include "logic/MatchHistory.h"
#include "logic/MatchObserver.h"
#include "logic/MatchRecord.h"
#include "program/Failure.h"

class ImageRecognition;
class Obs;

// Keeps every match of a run: follows the screen step's moments, looks for
// the win and loss screens after each battle end, writes each match to the
// history as it ends (an open line) and again when its result is settled,
// with its pictures, and writes the record on stream into OBS's text input
// "record" when OBS has one. Follows OBS's stream output: a stream that
// starts, the user's 新しい配信, or a Start after a long gap while OBS is not
// streaming begins a new count. Runs on the worker thread (requestNewStream
// excepted). Nothing it does changes the step's states or files: a failure of
// its own (a history that cannot be written, a missing optional template or
// region) is logged, a history that cannot be written is told once a run
// (historyFailed), and the run goes on.
class MatchWatcher {
public:
    using Clock = MatchHistory::Clock;
    using Steady = MatchRecord::Steady;

    MatchWatcher(ImageRecognition& recog, const WorkFolders& folders);

    // The hooks to give the screen step.
    MatchObserver observer();

    // At the start of a run, on the worker thread: whether OBS has a text
    // input named "record" (asked once), which optional templates can be
    // tested, the end of the history read (a match left open by a crash
    // waits again for its result), whether a new stream begins (OBS streams
    // since after the last stream line, or no match for streamGap while OBS
    // is not streaming), and the record written when the input is there.
    // `obs` may be null (no link: nothing is sent nor asked).
    void startRun(Obs* obs);
    // Each pass, after the step, on the worker thread: a match restored at
    // Start looks for its result in `frame` (the step itself only looks
    // after a battle end it saw), a 新しい配信 asked for meanwhile, and every
    // statusInterval OBS's stream output (a stream that starts begins a new
    // count; one that stops leaves the count as it is).
    void pass(const PassFrame& frame);
    // At the end of a run: the match still waiting is kept as it stands.
    void endRun();

    // Any thread: the user's 新しい配信. During a run the worker writes the
    // stream line at its next pass and the record at once; between runs it is
    // written here (throws Failure when it cannot be).
    void requestNewStream();

    // The words of the record ("7勝2敗"); without them nothing is sent.
    std::function<std::string(const MatchHistory::Tally&)> recordWords;
    // Told, on the worker thread, the first time in a run that the history
    // cannot be written.
    std::function<void(const Failure&)> historyFailed;
    // The clocks; tests set them. The wall clock dates the lines, the steady
    // one measures the battles.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    std::function<Steady::time_point()> steadyNow = [] { return Steady::now(); };
    // How often a run asks OBS whether it streams.
    std::chrono::milliseconds statusInterval{2000};

    // The name of OBS's text input that receives the record.
    static const char* const recordInput;

    const MatchHistory::File& history() const { return history_; }
    bool recordInputFound() const { return recordInput_; }
    // The record on stream as the tool holds it.
    MatchHistory::Tally tally() const { return stream_.tally(); }

private:
    void settle(const std::optional<MatchRecord::Match>& m);
    void beginStream(MatchHistory::StreamCause cause);
    void writeRecord();
    void lookForResult(const PassFrame& frame);
    std::optional<bool> obsStreaming(long long* durationMs = nullptr);
    void writeFailed(const std::exception& e, const char* what);

    ImageRecognition& recog_;
    WorkFolders folders_;
    MatchHistory::File history_;
    MatchHistory::CurrentStream stream_;
    MatchRecord::Tracker tracker_;
    std::string lastId_;
    Obs* obs_ = nullptr;
    bool recordInput_ = false;
    bool winTestable_ = false;
    bool lossTestable_ = false;
    bool told_ = false;           // historyFailed called in this run
    bool restored_ = false;       // the waiting match came from the file at Start
    bool obsStreaming_ = false;   // as OBS last answered
    Steady::time_point nextStatus_;
    std::atomic<bool> running_{false};
    std::atomic<bool> newStreamAsked_{false};
};
