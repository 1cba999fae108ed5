#include "StepRun.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

#include "StepWatch.h"
#include "studio/PictureSource.h"
#include "studio/PictureView.h"
#include "studio/StudioWindow.h"

namespace StepRun {

namespace {
// Far longer than a step takes on the busiest machine: a picture that has
// not come by then is not coming.
constexpr double kStepTimeoutMs = 60000;
}  // namespace

bool waitFor(const std::function<bool()>& done, double timeoutMs) {
    const double end = Measure::now().wallMs + timeoutMs;
    while (!done()) {
        if (Measure::now().wallMs > end) return false;
        // The watch's heartbeat wakes this up every few milliseconds.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

Runner::Runner(StudioWindow& window, StepWatch& watch)
    : window_(window), watch_(watch), folder_(dynamic_cast<FolderSource*>(window.source())) {}

int Runner::pictures() const { return folder_ ? folder_->count() : 0; }

void Runner::press(int key) {
    // Posted, not sent: the key waits in the queue behind whatever the window
    // has to do, as a key from the keyboard does.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window_;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

bool Runner::shows(int index) const {
    if (watch_.paintedIndex() != index || watch_.scoresShown() == 0) return false;
    return expected_.empty() || watch_.scores() == expected_[std::size_t(index)];
}

bool Runner::firstLap() {
    if (!folder_ || folder_->count() < 2) return false;
    // The folder opens on its first picture.
    waitFor([this] { return watch_.failed() || (watch_.paintedIndex() == 0 && watch_.scoresShown() > 0); },
            kStepTimeoutMs);
    if (!shows(0)) return false;
    std::vector<std::vector<double>> seen{watch_.scores()};
    Steps ignored;
    for (int i = 1; i < folder_->count(); ++i) {
        if (!stepTo(Qt::Key_PageDown, i, ignored)) return false;
        seen.push_back(watch_.scores());
    }
    expected_ = std::move(seen);
    return true;
}

bool Runner::stepTo(int key, int index, Steps& steps) {
    watch_.reset();
    const Measure::Stamp start = Measure::now();
    press(key);
    waitFor([&] { return watch_.failed() || (watch_.paintedIndex() == index && watch_.scoresShown() > 0); },
            kStepTimeoutMs);
    if (watch_.paintedIndex() != index || watch_.scoresShown() == 0) return false;
    // Only one picture is on its way at a time here: the first scores after
    // the key are its picture's.
    if (!shows(index)) ++steps.wrongPictures;
    steps.painted.addRaw(watch_.paintedAt() - start.wallMs, 0);
    if (watch_.flushedAt() >= 0) steps.flushed.addRaw(watch_.flushedAt() - start.wallMs, 0);
    steps.scores.addRaw(watch_.scoresAt() - start.wallMs, watch_.scoresCpuAt() - start.cpuMs);
    steps.stall.addRaw(watch_.longestStallMs(), 0);
    return true;
}

Steps Runner::steadyLaps(int laps) {
    Steps steps;
    const int last = folder_->count() - 1;
    for (int lap = 0; lap < laps; ++lap) {
        // Forth from wherever the folder stands, then back to the first.
        for (int i = folder_->index() + 1; i <= last; ++i)
            if (!stepTo(Qt::Key_PageDown, i, steps)) return steps;
        for (int i = last - 1; i >= 0; --i)
            if (!stepTo(Qt::Key_PageUp, i, steps)) return steps;
    }
    return steps;
}

Runs Runner::heldKeyRuns(int runs, int keys, int intervalMs) {
    Runs out;
    const int last = folder_->count() - 1;
    for (int run = 0; run < runs; ++run) {
        const int from = folder_->index();
        const bool forward = from + keys <= last;
        const int key = forward ? Qt::Key_PageDown : Qt::Key_PageUp;
        watch_.reset();
        const double first = Measure::now().wallMs;
        Measure::Stamp lastKey;
        for (int k = 0; k < keys; ++k) {
            waitFor([&] { return Measure::now().wallMs >= first + double(k) * intervalMs; }, kStepTimeoutMs);
            lastKey = Measure::now();
            press(key);
        }
        // The keys were queued before this wait: they are handled first, so
        // the folder stands where they took it, and a lost key shows.
        if (!waitFor([&] { return watch_.failed() || shows(folder_->index()); }, kStepTimeoutMs) || watch_.failed())
            return out;
        out.keys += keys;
        out.keysTaken += std::abs(folder_->index() - from);
        out.picturesPainted += watch_.newPictures();
        out.scoresShown += watch_.scoresShown();
        out.flushed.addRaw((watch_.flushedAt() >= 0 ? watch_.flushedAt() : watch_.paintedAt()) - lastKey.wallMs, 0);
        out.scores.addRaw(watch_.scoresAt() - lastKey.wallMs, watch_.scoresCpuAt() - lastKey.cpuMs);
        out.stall.addRaw(watch_.longestStallMs(), 0);
    }
    return out;
}

}  // namespace StepRun
