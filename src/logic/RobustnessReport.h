#pragma once

#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

#include "logic/ReportCsv.h"
#include "logic/ReportPerturbations.h"
#include "logic/ReportTally.h"
#include "other/ConfCoordinate.h"
#include "other/WorkFolders.h"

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
// on worker threads and the command line.
namespace RobustnessReport {

struct Options {
    bool perturb = true;
    int threads = 0;  // pictures scored at once; 0: one per processor core
    // Set from another thread to stop after the pictures under way; the
    // report then has `cancelled` and covers only part of the pictures.
    const std::atomic<bool>* cancel = nullptr;
    // Counts the pictures done, for a progress display on another thread.
    std::atomic<int>* done = nullptr;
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

// The line on the capture's colour range that the reader of `report` needs
// (Japanese): for a folder that looks limited range, or for pictures on which
// thresholded templates match only once stretched to full range, why the
// result and surrender screens go unrecognised and what to change; empty
// otherwise.
std::string rangeLine(const Report& report);

// The report of the pictures in `pictureFolder` (the screenshot folder of
// `folders` when empty) with the region file and templates of `folders`:
// the CSV on `out` and 0; or a Japanese error on `err` and a non-zero status
// for a missing folder, a folder without usable pictures, or a region file
// that is missing or unusable. Skipped pictures, missing templates and the
// colour-range line are noted on `err` in Japanese, so that `out` stays CSV.
int runReport(const WorkFolders& folders, const std::string& pictureFolder, std::ostream& out, std::ostream& err,
              const Options& options = {});

}  // namespace RobustnessReport
