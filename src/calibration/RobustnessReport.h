#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "calibration/ReportCsv.h"
#include "calibration/ReportPerturbations.h"
#include "calibration/ReportTally.h"
#include "other/ConfCoordinate.h"
#include "files/WorkFolders.h"

// How safely every template of the catalogue recognises its screen, measured
// over a folder of the user's own screenshots before going live.
//
// For each template the report counts the pictures it matches (for a
// pick-number template: the party slots it matches, over the pictures of the
// selection), the lowest score among them and the highest score among the
// rest, and how far both lie from the template's accuracy. Every match is
// scored again on the picture changed in the small ways that capture set-ups
// differ (brightness, contrast, a pixel or two of shift, a slight blur, a
// stronger JPEG), and the lowest of those scores is kept with the change that
// gave it. Scores are the tool's own (TemplateScore::judge).
//
// The pieces: the perturbations (ReportPerturbations.h), the rows with their
// verdicts (ReportTally.h), the CSV (ReportCsv.h); here, the pictures scored
// on worker threads. Its command line, which words its errors, is the
// studio's (studio/ReportCommand.h).
namespace RobustnessReport {

struct Options {
    bool perturb = true;
    int threads = 0;  // pictures scored at once; 0: one per processor core
    // Set from another thread to stop: each worker ends after the template
    // test under way (with its perturbations), leaving its picture out. The
    // report then has `cancelled` and covers only part of the pictures.
    const std::atomic<bool>* cancel = nullptr;
    // Counts the pictures done, for a progress display on another thread.
    std::atomic<int>* done = nullptr;
    // Called on a worker thread after each template test of a picture, with
    // its perturbations, is scored; several workers may call it at once.
    std::function<void()> testDone;
};

// The .jpg, .jpeg and .png files (any letter case) directly in `folder`, in
// name order. Empty for a folder without pictures or a missing folder.
std::vector<std::string> picturesIn(const std::string& folder);

// Scores every template of the catalogue on `pictures`: the region table
// `table` must hold the derived pick-number regions; the template files are
// read from the template folders of `folders` as the tool reads them.
// A picture that cannot be read, or is not of the frame's size, is skipped.
Report build(const std::vector<std::string>& pictures, const ConfCoordinate& table, const WorkFolders& folders,
             const Options& options = {});

}  // namespace RobustnessReport
