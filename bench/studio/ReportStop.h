#pragma once

#include <QString>

class StudioWindow;

// How long stopping the studio's robustness report takes, on a folder of
// screenshots: the report is started in a ReportView as the studio starts
// it, left to run for a while, then stopped, in turns by its cancel (until
// the view shows what was done) and by destroying the view (until the
// destructor returns). The stop points are spread over the run, so that
// they fall at every point of a template test. Beside it, the template
// tests themselves, timed in the same run on one thread: a stop should wait
// for about one of them, whatever the machine.
namespace ReportStop {

void run(const StudioWindow& w, const QString& shots, int stops);

}  // namespace ReportStop
