/*
 * Replays stored screenshots through the recognition step and reports on each of them. The
 * constructor settles the folders, and run() then uses one recogniser and one step for all frames,
 * so situation and picks carry over and the order of the frames matters. For each frame, run()
 * scores the screen templates itself, lets the step work, adds the pick-mark scores if the frame
 * belongs to the selection, and prints the report. A failing step ends the replay after its
 * report.
 */
#include "Replay.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <sstream>

#include <opencv2/core.hpp>

#include "Calibration.h"
#include "logic/ImageRecognition.h"
#include "logic/RecognitionStep.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateReader.h"
#include "logic/TemplateScore.h"
#include "logic/Crop.h"
#include "files/DataFileError.h"

namespace fs = std::filesystem;
using Calibration::bilingual;

namespace {

std::string lower(std::string s) {
    // std::tolower is undefined for negative values, which a plain char may hold for bytes outside
    // ASCII, hence the cast.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Filters folder contents only; a file named directly in the arguments is taken whatever its
// extension.
bool isPictureName(const fs::path& p) {
    const std::string ext = lower(p.extension().string());
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

// The best score of one template in one region, as the tool's scoring gives it.
Replay::Score scoreOf(const cv::Mat& frame, const ConfCoordinate& table, const TemplateCatalogue::TemplateTest& use,
                      const std::string& region, const cv::Mat& greyTemplate) {
    // The template's settings are copied beside the judgement, so the printed rows need no look
    // back into the catalogue.
    Replay::Score s;
    s.templ = use.file;
    s.region = region;
    s.thresholded = use.thresholded;
    s.accuracy = use.accuracy;
    const TemplateScore::Judgement j = TemplateScore::judge(frame, table, use, region, greyTemplate);
    s.status = j.status;
    s.score = j.score;
    s.scoreKnown = j.scoreKnown;
    return s;
}

// The text is rounded but matched() compares the full value: a score of 0.7996 against 0.8 shows
// as "0.800" and is still no match.
std::string cell(const Replay::Score& s) {
    std::ostringstream o;
    switch (s.status) {
        case Replay::Status::Scored: o << std::fixed << std::setprecision(3) << s.score; break;
        case Replay::Status::Missing: o << "missing"; break;
        case Replay::Status::TooLarge:
            o << "too large";
            if (s.scoreKnown) o << " (" << std::fixed << std::setprecision(3) << s.score << ")";
            break;
        case Replay::Status::EmptyRegion: o << "empty region"; break;
        case Replay::Status::NoRegion: o << "no region"; break;
    }
    return o.str();
}

// The test on `after` takes in the frame that enters the selection, such as FLAT to SENSYUTU. A
// step from FLAT to BEFOREBATTLE does not count.
bool inSelection(Situation before, Situation after) {
    return before == Situation::SENSYUTU || before == Situation::BEFOREBATTLE || after == Situation::SENSYUTU;
}

}  // namespace

Replay::Replay(const std::string& workDir, const std::string& outDir) {
    std::error_code ec;
    // Absolute paths keep their meaning if the current directory changes later. The messages below
    // name the folder as the caller wrote it.
    workDir_ = fs::absolute(workDir).lexically_normal().string();
    outDir_ = fs::absolute(outDir).lexically_normal().string();
    // With an error code, a failed lookup returns false instead of throwing, so it ends in the
    // same message as a missing folder. The input checks come before the output folder is made, so
    // a wrong work folder leaves nothing behind.
    if (!fs::is_directory(workDir_, ec))
        throw Calibration::Error(bilingual("work folder not found: " + workDir, "作業フォルダが見つかりません: " + workDir));
    const fs::path regionFile = WorkFolders(workDir_).regionFile();
    if (!fs::is_regular_file(regionFile, ec))
        throw Calibration::Error(
            bilingual("region file not found: " + regionFile.string(), "座標ファイルが見つかりません: " + regionFile.string()));
    // The result is not used, because it is also false when the folder already exists. The check
    // below decides, and it also catches a plain file of that name.
    fs::create_directories(outDir_, ec);
    if (!fs::is_directory(outDir_, ec))
        throw Calibration::Error(
            bilingual("cannot make the output folder " + outDir, "出力フォルダを作れません: " + outDir));
}

// Keeps the order of the arguments and sorts only within a folder. A file named twice is replayed
// twice.
std::vector<std::string> Replay::collectFrames(const std::vector<std::string>& args) {
    std::vector<std::string> frames;
    for (const auto& a : args) {
        std::error_code ec;
        const fs::path p = fs::absolute(a).lexically_normal();
        if (fs::is_directory(p, ec)) {
            std::vector<std::string> inFolder;
            for (const auto& e : fs::directory_iterator(p, ec))
                if (e.is_regular_file(ec) && isPictureName(e.path())) inFolder.push_back(e.path().string());
            if (inFolder.empty())
                throw Calibration::Error(
                    bilingual("no .jpg or .png pictures in folder " + a, "フォルダに画像がありません: " + a));
            // Directory iteration has no set order. The sort compares text, so "10.png" comes
            // before "2.png"; numbered frames need leading zeros to replay in sequence.
            std::sort(inFolder.begin(), inFolder.end());
            frames.insert(frames.end(), inFolder.begin(), inFolder.end());
        } else if (fs::exists(p, ec)) {
            frames.push_back(p.string());
        } else {
            throw Calibration::Error(bilingual("file not found: " + a, "ファイルが見つかりません: " + a));
        }
    }
    return frames;
}

std::vector<Replay::FrameReport> Replay::run(const std::vector<std::string>& frames, std::ostream& out) {
    std::vector<std::string> paths;
    for (const auto& f : frames) paths.push_back(fs::absolute(f).lexically_normal().string());
    // The tool's own step on the work folder's region file and templates,
    // writing its captures and pick strip into the output folder.
    const WorkFolders folders = WorkFolders(workDir_).withOutput(outDir_);
    std::vector<std::string> templatePaths;
    // Same order as the catalogue: index u stands for the same template here, in `uses` and in
    // `templates` below.
    for (const auto& use : TemplateCatalogue::all()) templatePaths.push_back(TemplateCatalogue::path(use, folders));

    // A pointer, so that construction can sit inside the try block while the object lives on for
    // the whole replay.
    std::unique_ptr<ImageRecognition> recog;
    try {
        recog = std::make_unique<ImageRecognition>(folders);
    } catch (const DataFileError& e) {
        throw Calibration::Error(bilingual("cannot use the region file " + folders.regionFile() + " (" +
                                               e.problem() + ")",
                                           "座標ファイルを使えません"));
    }
    // No OBS: the countdown is never sent, and the step does not pause after
    // a battle's end.
    RecognitionStep step(*recog);

    const auto& uses = TemplateCatalogue::all();
    TemplateReader reader;
    std::vector<FrameReport> reports;
    for (size_t i = 0; i < paths.size(); ++i) {
        FrameReport r;
        r.path = paths[i];
        // An unreadable picture throws out of run(). The reports printed so far stay in `out`, but
        // the list of them is not returned.
        const cv::Mat frame = Calibration::readPicture(paths[i]);
        r.rows = frame.rows;
        r.cols = frame.cols;
        // Must be read before recognizeGamen(), which may change the situation.
        r.before = step.state.situation;
        recog->setImg(frame);

        std::vector<cv::Mat> templates;
        for (const auto& p : templatePaths) templates.push_back(reader.grey(p));
        const ConfCoordinate& table = recog->coords;
        // Pick-number templates are left for later, since whether they are scored depends on the
        // situation after the step.
        for (size_t u = 0; u < uses.size(); ++u)
            if (!uses[u].isPickNumber()) r.screenTests.push_back(scoreOf(frame, table, uses[u], uses[u].regions.front(), templates[u]));

        try {
            step.recognizeGamen();
        } catch (const std::exception& e) {
            // Kept as text instead of passed on, so the frame that failed still gets its report.
            // Situation and picks are then read as the step left them.
            r.stopped = e.what();
        }
        r.after = step.state.situation;
        r.picks = step.state.sensyutuPoke;

        if (inSelection(r.before, r.after)) {
            // Template by template, with all regions of one before the next; print() relies on
            // this order to cut the list into rows.
            for (size_t u = 0; u < uses.size(); ++u)
                if (uses[u].isPickNumber())
                    for (const auto& region : uses[u].regions)
                        r.pickTests.push_back(scoreOf(frame, table, uses[u], region, templates[u]));
            try {
                r.nearWhite = recog->recognizeBanmeUmu();
            } catch (const std::exception&) {
                // A probe check that fails is reported as not lit and does not end the replay.
                r.nearWhite = false;
            }
        }
        print(r, i + 1, out);
        reports.push_back(r);
        // Comes after printing and storing, so the failed frame is the last report.
        if (!r.stopped.empty()) break;
    }
    return reports;
}

// Works from the finished report and runs no recognition. A line of nothing but blanks would come
// out empty, because npos + 1 wraps to 0.
void Replay::print(const FrameReport& r, size_t index, std::ostream& out) {
    // Rows of the tables are padded into columns; trailing blanks are dropped.
    auto emit = [&out](const std::string& line) { out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n"; };
    out << "frame " << index << ": " << r.path << "\n";
    if (!ScreenLayout::isFrameSize(r.cols, r.rows))
        out << "  note: the frame is " << r.cols << " x " << r.rows << ", but the tool's frames are "
            << ScreenLayout::frameWidth << " x " << ScreenLayout::frameHeight << "\n";
    out << "  screen tests (best score / accuracy):\n";
    for (const auto& s : r.screenTests) {
        // setw pads only the next item written, so score and accuracy are first joined into one
        // string, such as "0.873 / 0.80", and then padded as a whole.
        std::ostringstream value;
        value << cell(s);
        if (s.status == Status::Scored) value << " / " << std::fixed << std::setprecision(2) << s.accuracy;
        std::ostringstream line;
        line << "    " << std::left << std::setw(19) << s.templ << "in " << std::setw(15) << s.region
             << std::setw(14) << value.str();
        if (s.matched()) line << "  MATCH";
        if (s.thresholded) line << "  (thresholded)";
        emit(line.str());
    }
    if (!r.pickTests.empty()) {
        // The first pick template supplies the headings, the accuracy and the row length for the
        // whole table, so all pick templates must share its regions, in the same order.
        const TemplateCatalogue::TemplateTest& marks = TemplateCatalogue::pick(0);
        const size_t slots = marks.regions.size();
        std::ostringstream accuracy;
        accuracy << std::fixed << std::setprecision(2) << marks.accuracy;
        out << "  pick marks (best score / " << accuracy.str() << ", * = match):\n";
        std::ostringstream head;
        head << "    " << std::left << std::setw(12) << "";
        for (const auto& region : marks.regions) head << std::setw(10) << region;
        emit(head.str());
        // Each row starts one template further: 24 tests over 6 regions give rows at 0, 6, 12 and
        // 18. The row length must not be zero, or k would never advance.
        for (size_t k = 0; k < r.pickTests.size(); k += slots) {
            std::ostringstream row;
            row << "    " << std::left << std::setw(12) << r.pickTests[k].templ;
            // The second condition ends the last row early if the list is not a multiple of the
            // row length. The star is joined to the cell before padding, so the columns stay
            // aligned.
            for (size_t n = k; n < k + slots && n < r.pickTests.size(); ++n)
                row << std::setw(10) << (cell(r.pickTests[n]) + (r.pickTests[n].matched() ? "*" : ""));
            emit(row.str());
        }
        if (r.nearWhite) out << "  near-white probe windows lit: the tool reads no picks in this frame\n";
    }
    out << "  state: " << situationName(r.before) << " -> " << situationName(r.after) << "\n";
    out << "  picks: " << r.picks[0] << " " << r.picks[1] << " " << r.picks[2] << " " << r.picks[3] << "\n";
    if (!r.stopped.empty()) out << "  the tool's recognition would stop here: " << r.stopped << "\n";
}
