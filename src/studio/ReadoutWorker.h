#pragma once

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <opencv2/core.hpp>

#include "calibration/CalibrationReadout.h"
#include "other/ConfCoordinate.h"
#include "files/WorkFolders.h"

// The readout travels between threads in queued signals.
Q_DECLARE_METATYPE(CalibrationReadout::Readout)

// Reads the scores of the latest picture on a thread of its own, so that the
// window stays responsive while a live picture arrives several times a
// second or the user steps quickly through a folder. A picture handed in
// while another is being read replaces the one waiting: only the newest is
// read, never a queue of old ones. The GUI thread never waits for a reading:
// submit() only swaps the waiting picture under a short lock.
class ReadoutWorker : public QObject {
    Q_OBJECT
public:
    explicit ReadoutWorker(const WorkFolders& folders, QObject* parent = nullptr);
    // Stops after the picture being read and joins the thread.
    ~ReadoutWorker() override;

    // Reads `frame` with the region table `table` (with the derived regions).
    void submit(const cv::Mat& frame, const ConfCoordinate& table);

    // How a picture is read: CalibrationReadout::read unless set otherwise
    // (the tests give one that takes its time). From the next picture on.
    using Reader = std::function<CalibrationReadout::Readout(const cv::Mat& frame, const ConfCoordinate& table,
                                                             const WorkFolders& folders, TemplateReader& templates)>;
    void setReader(Reader reader);

signals:
    // On the thread of this object, for the latest picture handed in.
    void ready(const CalibrationReadout::Readout& readout);

private:
    struct Job {
        cv::Mat frame;
        ConfCoordinate table;
    };
    void run();
    // On this object's thread: emits the newest result, if any.
    void deliver();

    WorkFolders folders_;
    std::mutex lock_;
    Reader reader_;  // under lock_
    std::condition_variable wake_;
    std::optional<Job> pending_;
    std::optional<CalibrationReadout::Readout> done_;
    bool stopping_ = false;
    std::thread thread_;
};
