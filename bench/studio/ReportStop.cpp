/*
 * Times the report's work first, since the measured folder time decides when each stop falls.
 * Every stop then gets a fresh view, lets it run while events are handled, and ends it by cancel
 * or by destruction. The waits sleep between events, so something must keep waking them, as
 * StepWatch's heartbeat does in this benchmark.
 */
#include "ReportStop.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Measure.h"
#include "StepRun.h"
#include "TablePrint.h"
#include "calibration/RobustnessReport.h"
#include "studio/ReportView.h"
#include "studio/StudioWindow.h"

namespace ReportStop {
namespace {

namespace RR = RobustnessReport;

// Each template test of every picture, with its perturbations, on one
// thread; and the whole folder as the view runs it (a worker per core).
struct Work {
    std::vector<double> testMs;
    double folderMs = 0;
};

Work timeTheWork(const std::vector<std::string>& pictures, const ConfCoordinate& table, const WorkFolders& folders) {
    Work work;
    RR::Options one;
    one.threads = 1;
    Measure::Stamp last = Measure::now();
    // With one thread the tests end one after another, so the gap between two calls is one test's
    // time. The first gap also holds whatever the build does before that test.
    one.testDone = [&] {
        const Measure::Stamp now = Measure::now();
        work.testMs.push_back(now.wallMs - last.wallMs);
        last = now;
    };
    RR::build(pictures, table, folders, one);
    const Measure::Stamp start = Measure::now();
    RR::build(pictures, table, folders);
    work.folderMs = Measure::now().wallMs - start.wallMs;
    return work;
}

}  // namespace

void run(const StudioWindow& w, const QString& shots, int stops) {
    const ConfCoordinate table = w.document().table();
    const WorkFolders folders = w.folders();
    const std::vector<std::string> pictures = RR::picturesIn(shots.toStdString());
    // Asking for 0 stops skips the whole section, the timing work included.
    if (pictures.empty() || stops < 1) return;
    const Work work = timeTheWork(pictures, table, folders);

    std::vector<double> byCancel, byDestroy, ranFor;
    int notRunning = 0;
    // With 5 stops and a folder time of 1000 ms the targets are 100, 300, 500, 700 and 900 ms. A
    // single stop falls at 100 ms, the max keeping the divisor above zero.
    for (int i = 0; i < stops; ++i) {
        auto view = std::make_unique<ReportView>(folders, [table] { return table; });
        view->setFolder(shots);
        bool finished = false;
        QObject::connect(view.get(), &ReportView::finished, [&finished] { finished = true; });
        view->start();
        // From a tenth to nine tenths of the folder's time, in even steps.
        const double after = work.folderMs * (0.1 + 0.8 * i / std::max(1, stops - 1));
        const Measure::Stamp started = Measure::now();
        StepRun::waitFor([&] { return Measure::now().wallMs - started.wallMs >= after; }, after + 1000);
        // A run can be quicker than the one that set the folder time; with nothing left to stop,
        // it is counted but not timed.
        if (!view->running()) {
            ++notRunning;
            continue;
        }
        ranFor.push_back(Measure::now().wallMs - started.wallMs);
        const Measure::Stamp t0 = Measure::now();
        // Even turns cancel, odd ones destroy: 5 stops give at most 3 and 2 values.
        if (i % 2 == 0) {
            view->cancel();
            StepRun::waitFor([&] { return finished; }, 60000);
            byCancel.push_back(Measure::now().wallMs - t0.wallMs);
        } else {
            // The destructor runs inside reset(), so the time can be taken without waiting for a
            // signal.
            view.reset();
            byDestroy.push_back(Measure::now().wallMs - t0.wallMs);
            // The report's hand-over to the destroyed view is dropped.
            QCoreApplication::processEvents();
        }
    }

    std::printf("\n### Stopping the robustness report (%zu pictures, %d stops)\n\n", pictures.size(), stops);
    TablePrint::header("ms");
    TablePrint::row("one template test with its perturbations, one thread", work.testMs);
    TablePrint::row("stop by cancel, until the view shows what was done", byCancel);
    TablePrint::row("stop by destroying the view, until it returns", byDestroy);
    std::printf("\nThe whole folder as the view runs it: %.0f ms. Stops made after %.0f to %.0f ms of running.\n",
                work.folderMs, ranFor.empty() ? 0.0 : *std::min_element(ranFor.begin(), ranFor.end()),
                ranFor.empty() ? 0.0 : *std::max_element(ranFor.begin(), ranFor.end()));
    if (notRunning > 0) std::printf("Reports already over at their stop point: %d.\n", notRunning);
}

}  // namespace ReportStop
