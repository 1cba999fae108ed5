#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QSize>
#include <QString>
#include <opencv2/core.hpp>

#include "logic/FrameLoop.h"
#include "files/Settings.h"
#include "calibration/ScreenChange.h"
#include "obsws/ObsWsClient.h"
#include "other/Coordinate.h"
#include "files/WorkFolders.h"

class Obs;
class PictureLoader;
struct LoadedPicture;

Q_DECLARE_METATYPE(cv::Mat)

// Where the studio's picture comes from. Every source hands its pictures to
// the GUI thread as a signal: the picture for the view, the 1920 x 1080
// frame (8-bit blue-green-red) for the template tests, and a short label
// naming the picture; or, for a picture file that cannot be used (unreadable,
// or not of the frame's size), the Japanese message saying why, its label
// and its size; or a Japanese message when the source has no picture at all
// (a folder missing or without pictures, a failure of the live picture).
class PictureSource : public QObject {
    Q_OBJECT
public:
    explicit PictureSource(QObject* parent = nullptr);
    ~PictureSource() override;

    // What the window may do with the source. A source answers for what it
    // has; the rest does nothing (false, -1, 0 or empty), so that the window
    // asks any source the same way.
    struct Abilities {
        // A folder's pictures, one at a time: next, previous, showAt, index,
        // count and indexOf step through them.
        bool steps = false;
        // A picture that keeps coming by itself: it can pause and record; a
        // failure passes (the source tries again, its last picture stays);
        // each picture is the same screen coming again.
        bool live = false;
    };
    virtual Abilities abilities() const { return {}; }

    // Stepping through a folder's pictures (see FolderSource).
    virtual bool next() { return false; }
    virtual bool previous() { return false; }
    virtual bool showAt(int /*index*/) { return false; }
    virtual int indexOf(const QString& /*path*/) const { return -1; }
    virtual int index() const { return -1; }
    virtual int count() const { return 0; }
    // The folder whose pictures the source steps through.
    virtual QString folder() const { return QString(); }
    // The folder the source's pictures come from, where a file or folder
    // dialog opens: the folder stepped through, or a picture file's folder.
    virtual QString nearFolder() const { return folder(); }

    // The live picture's pause and recording (see LiveSource).
    virtual void pause(bool /*paused*/) {}
    virtual void startRecording(const QString& /*folder*/, ScreenChange::Limits /*limits*/ = {}) {}
    virtual void stopRecording() {}

signals:
    void pictureReady(const QImage& display, cv::Mat frame, const QString& label);
    // `size`: the picture's when it was read but is of another size than the
    // frame's; empty when it could not be read.
    void unusable(const QString& japaneseMessage, const QString& label, const QSize& size);
    void failed(const QString& japaneseMessage);
    // A recording's progress (emitted by the live picture only).
    void recorded(const QString& path, int count);
    void recordingFull(int count);
    void recordingFailed(const QString& japaneseMessage);
    void recordingEnded(const QString& folder, int count);

protected:
    // Reads the picture file at `path` and emits pictureReady with `label`,
    // or unusable when it cannot be read or is not of the frame's size.
    // Returns whether a picture went out.
    bool showFile(const QString& path, const QString& label);
    // Emits a picture read (pictureReady with `label`) or why it cannot be
    // used (unusable). Returns whether a picture went out.
    bool show(const LoadedPicture& picture, const QString& label);
};

// One screenshot file.
class FileSource : public PictureSource {
    Q_OBJECT
public:
    explicit FileSource(QString path, QObject* parent = nullptr);
    // Reads the file (again) and emits its picture or the message; returns
    // whether a picture went out.
    bool load();
    const QString& path() const { return path_; }
    QString nearFolder() const override;

private:
    QString path_;
};

// The screenshots in a folder (.jpg, .jpeg and .png, in name order), one at
// a time. Stepping stops at both ends: next() on the last picture and
// previous() on the first do nothing and return false, so that the user
// knows the folder has been gone through. A step changes the index at once
// and reads the file on the folder's own loader thread: its picture (or
// message) is emitted when it has been read, unless the user has stepped on
// meanwhile, so that a run of steps never waits for the pictures passed.
class FolderSource : public PictureSource {
    Q_OBJECT
public:
    explicit FolderSource(QString folder, QObject* parent = nullptr);
    // Lists the folder's pictures (again) and shows the first, or the
    // picture at `startAt` when it is one of them. A missing folder or one
    // without pictures emits failed and returns false.
    bool load(const QString& startAt = QString());
    Abilities abilities() const override { return Abilities{true, false}; }
    // Shows the following or the preceding picture; false at the ends. A
    // picture that cannot be used is still stepped onto (unusable is
    // emitted once it is read), so that stepping on passes it.
    bool next() override;
    bool previous() override;
    // Shows the picture at `index` (0 .. count() - 1); false outside.
    bool showAt(int index) override;
    // The index of the picture at `path` (the same file, however the path
    // is written), or -1.
    int indexOf(const QString& path) const override;
    // The picture shown (-1 before load() found any) and how many there are.
    int index() const override { return index_; }
    int count() const override { return static_cast<int>(pictures_.size()); }
    QString currentPath() const;
    QString folder() const override { return folder_; }

private:
    QString folder_;
    std::vector<std::string> pictures_;
    int index_ = -1;
    PictureLoader* loader_;
    int ticket_ = 0;  // counts the steps; the loader's answer to an older one is dropped
};

// The recognition source's picture, live from OBS a few times a second. A
// worker thread owned by this object opens the link, checks that OBS has the
// source and fetches its screenshot; frames reach the GUI thread by queued
// signal, at most one at a time (while the GUI has not taken the last one,
// newer frames are dropped rather than queued). A failure (link refused,
// wrong password, no such source, a bad frame) is emitted once in Japanese,
// then the worker tries again after a pause; the message comes again only
// after a picture has come through in between. All methods: GUI thread.
class LiveSource : public PictureSource {
    Q_OBJECT
public:
    explicit LiveSource(Settings settings, QObject* parent = nullptr);
    ~LiveSource() override;  // stop()

    Abilities abilities() const override { return Abilities{false, true}; }
    // Starts the worker; nothing while it runs.
    void start();
    // Ends the worker and joins it. Never waits on OBS: the request or
    // connection in flight is cancelled. No signal comes after it returns.
    void stop();
    // While paused no screenshot is asked for and no picture is emitted; the
    // link stays open.
    void pause(bool paused) override;
    bool isRunning() const { return loop_.isRunning(); }
    bool isPaused() const { return loop_.paused(); }

    // The time from one screenshot request to the next (default 250 ms: 4
    // pictures a second); takes effect from the next picture.
    void setInterval(std::chrono::milliseconds interval) { loop_.setInterval(interval); }
    std::chrono::milliseconds interval() const { return loop_.interval(); }
    // The pause after a failure before the next try (default 2 s).
    void setRetryPause(std::chrono::milliseconds pause) { loop_.setRetryPause(pause); }
    // The OBS link's time limits, for the runs started afterwards.
    void setTimeouts(const ObsWsTimeouts& timeouts) { timeouts_ = timeouts; }

    const Settings& settings() const { return settings_; }

    // Recording: while it is on, the worker saves the frame into `folder`
    // (which must exist) each time the picture changes to a new screen, as
    // ScreenChange::Recorder decides with `limits`; the files are written whole, as the
    // tool's screenshots are, and named as they are. Each picture saved
    // emits recorded; the cap reached emits recordingFull once; a file that
    // cannot be written emits recordingFailed and ends the recording. A
    // start while recording begins a new recording.
    void startRecording(const QString& folder, ScreenChange::Limits limits = {}) override;
    // Ends the recording. recordingEnded follows once the picture being
    // written (if any) is in its file, so that the folder is complete when
    // it is opened; nothing follows when no recording was on. Never waits.
    void stopRecording() override;
    bool isRecording() const;

private:
    struct Recording {
        QString folder;
        ScreenChange::Limits limits;
    };
    // The worker's part of a recording, for one frame fetched.
    void record(const cv::Mat& frame, int generation);
    // The recording on, by its id (0: none), with the worker's recorder made
    // for it when it is new.
    int recordingFor();
    // The loop's failure: emitted once in Japanese; the loop tries again.
    bool failedOnce(const Failure& failure, int generation);
    // Queues recordingEnded for the recording asked for (under m_).
    void postEnded(int generation);
    void deliver(const cv::Mat& frame, int generation);
    void report(const QString& message, int generation);

    const Settings settings_;
    ObsWsTimeouts timeouts_;

    mutable std::mutex m_;
    std::atomic<bool> inFlight_{false};  // a picture is queued to the GUI thread
    // The frame of the picture queued, a copy of the loop's (under handedLock_).
    std::mutex handedLock_;
    cv::Mat handed_;
    std::atomic<int> generation_{0};     // counts runs; a queued signal of an older run is dropped
    // Under m_: the recording asked for, counted by recordingId_; whether it
    // is on; whether the worker is writing one of its pictures, and whether
    // its end is to be told when that write is done.
    Recording recording_;
    int recordingId_ = 0;
    bool recordingOn_ = false;
    bool writing_ = false;
    bool endPending_ = false;
    std::atomic<int> recordedCount_{0};  // pictures of the current recording
    // The worker's own, reset at start: the message last reported (cleared
    // by a picture), and the recording that `recorder_` decides for.
    std::string lastMessage_;
    int recordingSeen_ = 0;
    std::unique_ptr<ScreenChange::Recorder> recorder_;
    QString recordFolder_;
    // Declared last: stopped and joined before the members above go.
    FrameLoop loop_;
};
