/*
 * Scores one replacement job at a time on a worker thread and keeps at most one more waiting. A
 * start during a run cancels that run, and done, queued back to the GUI thread, then launches the
 * waiting job or emits the result. The GUI thread alone touches running_, wanted_ and pending_;
 * the worker has its own copy of the job and asks job_ only whether to stop.
 */
#include "studio/ReplaceCheck.h"

#include <QMetaObject>

#include <system_error>

#include "logic/FrameGrab.h"
#include "calibration/RobustnessReport.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateReader.h"

ReplaceCheck::ReplaceCheck(QObject* parent) : QObject(parent) {}

void ReplaceCheck::start(Job job) {
    if (running_) {
        // The job under way is out of date: it stops, and this one follows.
        job_.cancel();
        // Overwrites a job already waiting: with B and then C started during A, B never runs.
        pending_ = std::move(job);
        return;
    }
    launch(std::move(job));
}

void ReplaceCheck::stop() {
    pending_.reset();
    // The worker may have queued an uncancelled result already; done drops it because of this.
    wanted_ = false;
    job_.cancel();
}

void ReplaceCheck::launch(Job job) {
    wanted_ = true;
    running_ = true;
    const bool started = job_.start([this, job = std::move(job)] {
        TemplateCut::ReplacementLoss loss;
        int pictures = 0;
        try {
            TemplateReader reader;
            const cv::Mat oldGrey = reader.grey(job.templatePath);
            for (const std::string& path : RobustnessReport::picturesIn(job.folder)) {
                if (job_.cancelled()) break;
                const cv::Mat frame = FrameGrab::readPicture(path);
                // The tool takes frames of this size only.
                if (!ScreenLayout::isFrameSize(frame.cols, frame.rows)) continue;
                ++pictures;
                TemplateCut::addReplacementLoss(frame, *job.test, job.now, job.after, oldGrey, job.newGrey, loss);
            }
        } catch (const std::exception&) {
            // Out of memory or a library failure: what was counted stands.
        }
        const bool cancelled = job_.cancelled();
        QMetaObject::invokeMethod(
            this, [this, loss, pictures, cancelled] { done(loss, pictures, cancelled); }, Qt::QueuedConnection);
    });
    // Without a thread no done call will come, and later starts would wait forever.
    if (!started) running_ = false;
}

void ReplaceCheck::done(const TemplateCut::ReplacementLoss& loss, int pictures, bool cancelled) {
    job_.finished();
    running_ = false;
    if (pending_) {
        Job next = std::move(*pending_);
        pending_.reset();
        launch(std::move(next));
        return;
    }
    if (wanted_ && !cancelled) emit finished(loss, pictures);
}
