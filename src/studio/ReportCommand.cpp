/*
 * Makes the report as a single command: the folder, its pictures and the region table are checked
 * in that order, then the report is built and written. A check that fails puts its reason on err
 * and ends with status 1, so out stays empty until writeCsv.
 */
#include "studio/ReportCommand.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "logic/ImageRecognition.h"
#include "program/Failure.h"
#include "texts/ReportTexts.h"

namespace fs = std::filesystem;

namespace RobustnessReport {

namespace {

// The region table as the tool builds it (the region file and the derived
// pick-number regions), or none with the error on `err`.
std::optional<ConfCoordinate> tableOf(const WorkFolders& folders, std::ostream& err) {
    // Only a Failure becomes a message here; other exceptions pass on to the caller.
    try {
        return ImageRecognition(folders).coords;
    } catch (const Failure& f) {
        err << UserTexts::Report::cannotReport(f) << "\n";
        return std::nullopt;
    }
}

// Notes on `err` what the report left out: skipped pictures, missing templates.
void noteLeftOut(const Report& report, const WorkFolders& folders, std::ostream& err) {
    namespace T = UserTexts::Report;
    for (const Skipped& s : report.skipped)
        err << (s.why == Skipped::Why::WrongSize ? T::pictureWrongSize(s.picture, s.cols, s.rows)
                                                  : T::pictureUnreadable(s.picture))
            << "\n";
    // With nothing scored, runReport gives its own error, and a list of missing templates would
    // only bury it.
    if (report.pictures.empty()) return;
    const auto& tests = TemplateCatalogue::all();
    // Row u belongs to test u of the catalogue, so rows must be at least as long as tests.
    for (size_t u = 0; u < tests.size(); ++u) {
        const auto& problems = report.rows[u].problems;
        if (std::find(problems.begin(), problems.end(), "missing") != problems.end())
            err << T::templateMissing(TemplateCatalogue::path(tests[u], folders)) << "\n";
    }
}

}  // namespace

int runReport(const WorkFolders& folders, const std::string& pictureFolder, std::ostream& out, std::ostream& err,
              const Options& options) {
    namespace T = UserTexts::Report;
    const std::string folder = pictureFolder.empty() ? folders.screenshots() : pictureFolder;
    // With ec a file system error gives false instead of an exception, and is reported as a
    // missing folder.
    std::error_code ec;
    if (!fs::is_directory(fs::u8path(folder), ec)) {
        err << T::folderMissing(folder) << "\n";
        return 1;
    }
    const std::vector<std::string> pictures = picturesIn(folder);
    if (pictures.empty()) {
        err << T::noPictures(folder) << "\n";
        return 1;
    }
    const std::optional<ConfCoordinate> table = tableOf(folders, err);
    if (!table) return 1;
    const Report report = build(pictures, *table, folders, options);
    // Comes before the check for usable pictures, so that a folder where all were skipped still
    // says why for each.
    noteLeftOut(report, folders, err);
    if (report.pictures.empty()) {
        err << T::noUsablePictures(folder) << "\n";
        return 1;
    }
    const std::string range = T::captureLines(report);
    if (!range.empty()) err << range << "\n";
    writeCsv(report, out);
    // Pushes buffered text out now, so that a failed write shows in the stream state and gives
    // status 1.
    out.flush();
    return out ? 0 : 1;
}

}  // namespace RobustnessReport
