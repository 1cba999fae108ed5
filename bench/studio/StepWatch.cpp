#include "StepWatch.h"

#include <QEvent>

#include <algorithm>

#include "studio/PictureSource.h"
#include "studio/PictureView.h"
#include "studio/StudioWindow.h"

namespace {
// Often enough to see a stall of a few milliseconds, seldom enough to cost
// nothing measurable.
constexpr int kHeartbeatMs = 2;
}  // namespace

StepWatch::StepWatch(StudioWindow& window) : QObject(&window), window_(window) {
    window_.installEventFilter(this);
    window_.view()->installEventFilter(this);
    connect(&window_, &StudioWindow::readoutShown, this, [this](const CalibrationReadout::Readout& readout) {
        const Measure::Stamp now = Measure::now();
        scoresAt_ = now.wallMs;
        scoresCpuAt_ = now.cpuMs;
        ++scoresShown_;
        scores_ = scoresOf(readout);
    });
    heartbeat_.setTimerType(Qt::PreciseTimer);
    heartbeat_.setInterval(kHeartbeatMs);
    connect(&heartbeat_, &QTimer::timeout, this, &StepWatch::beat);
    heartbeat_.start();
}

void StepWatch::follow(FolderSource* folder) {
    // The folder hands a picture over only while it is the current one, so
    // its index then is the picture's. Connected after the window, so the
    // view has the picture when this runs.
    connect(folder, &PictureSource::pictureReady, this, [this, folder] { handedIndex_ = folder->index(); });
}

void StepWatch::reset() {
    paintedAt_ = flushedAt_ = scoresAt_ = scoresCpuAt_ = -1;
    newPictures_ = scoresShown_ = 0;
    lastBeat_ = Measure::now().wallMs;
    longestGap_ = 0;
}

double StepWatch::longestStallMs() const {
    const double sinceLast = Measure::now().wallMs - lastBeat_;
    return std::max(0.0, std::max(longestGap_, sinceLast) - kHeartbeatMs);
}

void StepWatch::beat() {
    const double now = Measure::now().wallMs;
    if (lastBeat_ >= 0) longestGap_ = std::max(longestGap_, now - lastBeat_);
    lastBeat_ = now;
}

std::vector<double> StepWatch::scoresOf(const CalibrationReadout::Readout& readout) {
    std::vector<double> out;
    out.reserve(readout.tests.size());
    for (const auto& row : readout.tests) out.push_back(row.judgement.score);
    return out;
}

bool StepWatch::eventFilter(QObject* watched, QEvent* event) {
    PictureView* view = window_.view();
    if (watched == view && event->type() == QEvent::Paint) {
        // The view paints here and now; the time is taken once it is done.
        const qint64 key = view->picture().cacheKey();
        static_cast<QObject*>(view)->event(event);
        if (!view->picture().isNull() && key != paintedKey_) {
            paintedKey_ = key;
            paintedNow_ = true;
            paintedAt_ = Measure::now().wallMs;
            paintedIndex_ = handedIndex_;
            ++newPictures_;
        }
        return true;
    }
    if (watched == &window_ && event->type() == QEvent::UpdateRequest) {
        // The window's repaint: its widgets paint, then the backing store is
        // flushed to the screen.
        paintedNow_ = false;
        static_cast<QObject&>(window_).event(event);
        if (paintedNow_) flushedAt_ = Measure::now().wallMs;
        return true;
    }
    return QObject::eventFilter(watched, event);
}
