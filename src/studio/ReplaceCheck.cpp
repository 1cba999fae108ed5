#include "studio/ReplaceCheck.h"

#include <QMetaObject>

#include <system_error>

#include "logic/FrameGrab.h"
#include "calibration/RobustnessReport.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateReader.h"

ReplaceCheck::ReplaceCheck(QObject* parent) : QObject(parent) {}

ReplaceCheck::~ReplaceCheck() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

void ReplaceCheck::start(Job job) {
    if (running_) {
        // The job under way is out of date: it stops, and this one follows.
        cancel_ = true;
        pending_ = std::move(job);
        return;
    }
    launch(std::move(job));
}

void ReplaceCheck::stop() {
    pending_.reset();
    wanted_ = false;
    cancel_ = true;
}

void ReplaceCheck::launch(Job job) {
    cancel_ = false;
    wanted_ = true;
    running_ = true;
    try {
        worker_ = std::thread([this, job = std::move(job)] {
            TemplateCut::ReplacementLoss loss;
            int pictures = 0;
            try {
                TemplateReader reader;
                const cv::Mat oldGrey = reader.grey(job.templatePath);
                for (const std::string& path : RobustnessReport::picturesIn(job.folder)) {
                    if (cancel_) break;
                    const cv::Mat frame = FrameGrab::readPicture(path);
                    // The tool takes frames of this size only.
                    if (!ScreenLayout::isFrameSize(frame.cols, frame.rows)) continue;
                    ++pictures;
                    TemplateCut::addReplacementLoss(frame, *job.test, job.now, job.after, oldGrey, job.newGrey, loss);
                }
            } catch (const std::exception&) {
                // Out of memory or a library failure: what was counted stands.
            }
            const bool cancelled = cancel_;
            QMetaObject::invokeMethod(
                this, [this, loss, pictures, cancelled] { done(loss, pictures, cancelled); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        running_ = false;
    }
}

void ReplaceCheck::done(const TemplateCut::ReplacementLoss& loss, int pictures, bool cancelled) {
    if (worker_.joinable()) worker_.join();
    running_ = false;
    if (pending_) {
        Job next = std::move(*pending_);
        pending_.reset();
        launch(std::move(next));
        return;
    }
    if (wanted_ && !cancelled) emit finished(loss, pictures);
}
