#include "studio/ReadoutWorker.h"

#include <QMetaObject>

#include "logic/TemplateReader.h"
#include "program/LogCategories.h"

ReadoutWorker::ReadoutWorker(const WorkFolders& folders, QObject* parent)
    : QObject(parent), folders_(folders), reader_(&CalibrationReadout::read) {
    qRegisterMetaType<CalibrationReadout::Readout>();
    thread_ = std::thread([this] { run(); });
}

ReadoutWorker::~ReadoutWorker() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ReadoutWorker::submit(const cv::Mat& frame, const ConfCoordinate& table) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The worker only reads the picture; a copy keeps it safe from a
        // caller that draws into its own afterwards.
        pending_ = Job{frame.clone(), table};
    }
    wake_.notify_one();
}

void ReadoutWorker::setReader(Reader reader) {
    std::lock_guard<std::mutex> guard(lock_);
    reader_ = std::move(reader);
}

void ReadoutWorker::deliver() {
    std::optional<CalibrationReadout::Readout> readout;
    {
        std::lock_guard<std::mutex> guard(lock_);
        readout.swap(done_);
    }
    // A later result may have been taken by an earlier call already.
    if (readout) emit ready(*readout);
}

void ReadoutWorker::run() {
    TemplateReader templates;  // used on this thread only
    for (;;) {
        std::optional<Job> job;
        Reader read;
        {
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_) return;
            job.swap(pending_);
            read = reader_;
        }
        CalibrationReadout::Readout readout;
        try {
            readout = read(job->frame, job->table, folders_, templates);
        } catch (const std::exception& e) {
            // The readout reports what it meets per test; anything else is a
            // fault of ours, logged, and the picture is skipped.
            qCWarning(zekuRecognition, "studio readout failed: %s", e.what());
            continue;
        }
        // The result goes through this object's own lock, so that handing the
        // pictures of the readout to the GUI thread is ordered by a lock that
        // every checker sees; the queued call only says that one is there.
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_ = std::move(readout);
        }
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
    }
}
