/*
 * Does the guide's slow work in the background, one job at a time, and emits the results on the
 * thread this object lives on. Each request wraps its work in a job that returns a closure;
 * start() launches it or, while another runs, cancels that one and parks the new one in pending_.
 * launch() posts done() back as a queued call, which launches the parked job or, if generation_
 * has not moved since, runs the closure.
 */
#include "studio/GuideWorker.h"

#include <QMetaObject>
#include <QTemporaryDir>

#include <sstream>

#include "logic/FrameGrab.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateReader.h"

GuideWorker::GuideWorker(const WorkFolders& folders, QObject* parent) : QObject(parent), folders_(folders) {}

void GuideWorker::lookAt(const std::vector<std::string>& pictures, const ConfCoordinate& table) {
    std::vector<std::string> paths;
    for (const auto& test : TemplateCatalogue::all()) paths.push_back(TemplateCatalogue::path(test, folders_));
    start([this, pictures, table, paths](const std::atomic<bool>& cancel) -> std::function<void()> {
        TemplateReader reader;
        std::vector<cv::Mat> templates;
        for (const auto& p : paths) templates.push_back(reader.grey(p));
        // Gets one entry per picture, usable or not, so an index into it is also an index into
        // pictures.
        std::vector<GuidedCalibration::PictureFacts> facts;
        for (const std::string& path : pictures) {
            if (cancel) return {};
            const cv::Mat frame = FrameGrab::readPicture(path);
            // A picture the tool cannot take counts as a screen of its own.
            const bool usable = frame.cols == ScreenLayout::frameWidth && frame.rows == ScreenLayout::frameHeight;
            facts.push_back(usable ? GuidedCalibration::factsOf(frame, table, templates) : GuidedCalibration::PictureFacts{});
        }
        return [this, facts] { emit factsReady(facts); };
    });
}

void GuideWorker::replay(const std::vector<std::string>& pictures) {
    const std::string work = folders_.workDir();
    start([this, pictures, work](const std::atomic<bool>& cancel) -> std::function<void()> {
        std::vector<Replay::FrameReport> frames;
        QString failed;
        // Replay is not handed the flag: a cancel during the run takes effect in done(), which
        // drops the result.
        if (cancel) return {};
        try {
            // The captures and the strip of the replay go nowhere the user reads.
            QTemporaryDir scratch;
            std::ostringstream log;
            frames = Replay(work, scratch.path().toStdString()).run(pictures, log);
        } catch (const std::exception& e) {  // Calibration::Error among others
            failed = QString::fromStdString(e.what());
        }
        return [this, frames, failed] { emit replayReady(frames, failed); };
    });
}

// Capturing the Mat copies its header, not the pixels, so these must not be written to while the
// fit runs.
void GuideWorker::fitParty(const cv::Mat& frame, int picture) {
    start([this, frame, picture](const std::atomic<bool>& cancel) -> std::function<void()> {
        if (cancel) return {};
        const std::vector<PartyRegions::Fitted> fitted = PartyRegions::fit(frame);
        return [this, fitted, picture] { emit partyReady(fitted, picture); };
    });
}

void GuideWorker::stop() {
    pending_ = nullptr;
    ++generation_;
    job_.cancel();
}

void GuideWorker::start(Job job) {
    ++generation_;
    if (running_) {
        // The look under way is out of date: it stops, and this one follows.
        job_.cancel();
        // Replaces a job already waiting: of B and C requested during A, only C runs.
        pending_ = std::move(job);
        return;
    }
    launch(std::move(job));
}

void GuideWorker::launch(Job job) {
    running_ = true;
    const int generation = generation_;
    const bool started = job_.start([this, job = std::move(job), generation] {
        std::function<void()> deliver;
        try {
            deliver = job(*job_.cancelFlag());
        } catch (const std::exception&) {
            // Out of memory or a library failure: nothing to report.
        }
        // Posted even when the job threw: without done(), running_ would stay true and later
        // requests would wait for ever.
        QMetaObject::invokeMethod(
            this, [this, deliver, generation] { done(deliver, generation); }, Qt::QueuedConnection);
    });
    if (!started) running_ = false;
}

void GuideWorker::done(const std::function<void()>& deliver, int generation) {
    job_.finished();
    running_ = false;
    if (pending_) {
        Job next = std::move(pending_);
        // A moved-from std::function is in an unspecified state, so it is emptied by hand for the
        // test above.
        pending_ = nullptr;
        launch(std::move(next));
        return;
    }
    // A job launched at generation 5 delivers nothing once stop() has made it 6.
    if (deliver && generation == generation_) deliver();
}
