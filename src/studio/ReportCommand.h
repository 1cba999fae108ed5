#pragma once

#include <iosfwd>
#include <string>

#include "calibration/RobustnessReport.h"
#include "files/WorkFolders.h"

// The robustness report on the command line (zekuStudio --report): the
// report of the core with its errors and notes in the user's words.
namespace RobustnessReport {

// The report of the pictures in `pictureFolder` (the screenshot folder of
// `folders` when empty) with the region file and templates of `folders`:
// the CSV on `out` and 0; or a Japanese error on `err` and a non-zero status
// for a missing folder, a folder without usable pictures, or a region file
// that is missing or unusable. Skipped pictures, missing templates and the
// line on the capture's colour range are noted on `err` in Japanese, so that
// `out` stays CSV.
int runReport(const WorkFolders& folders, const std::string& pictureFolder, std::ostream& out, std::ostream& err,
              const Options& options = {});

}  // namespace RobustnessReport
