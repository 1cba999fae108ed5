#include "calibration/RobustnessReport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "calibration/CaptureHealth.h"
#include "logic/FrameGrab.h"
#include "logic/ImageRecognition.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateReader.h"

namespace fs = std::filesystem;

namespace RobustnessReport {

std::vector<std::string> picturesIn(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(fs::u8path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().u8string();
        for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".jpg" || ext == ".jpeg" || ext == ".png") // With / between folders on every system: the studio finds the
            // picture of a report row in its folder list by this path.
            found.push_back(it->path().generic_u8string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// ---- One picture

namespace {

using TemplateCatalogue::TemplateTest;

struct PictureResult {
    bool done = false;  // the picture was taken up (not left by a cancel)
    bool used = false;  // decoded and of the frame's size
    Skipped skipped;
    bool selection = false;
    CaptureHealth::Range range = CaptureHealth::Range::Unknown;  // the colour range the picture shows
    CaptureHealth::Sharpness sharpness = CaptureHealth::Sharpness::Unknown;  // scaled up from a smaller capture
    // Per template of the catalogue, one sample per region scored: the
    // screen templates always, the pick-number templates on selection
    // pictures only (otherwise none).
    std::vector<std::vector<Sample>> samples;
};

// What scoring a picture needs besides the picture; shared by the workers,
// which only read it.
struct Scoring {
    const ConfCoordinate& table;
    const std::vector<cv::Mat>& templates;  // grey, per template of the catalogue
    const Options& options;

    bool cancelled() const { return options.cancel && options.cancel->load(); }
};

// The picture at `path` as the tool would take it; empty, with `skipped`
// saying why, when the tool would not take it.
cv::Mat readFrame(const std::string& path, Skipped& skipped) {
    skipped.picture = path;
    cv::Mat frame = FrameGrab::readPicture(path);
    if (frame.empty()) return frame;
    if (!ScreenLayout::isFrameSize(frame.cols, frame.rows)) {
        // The tool refuses frames of any other size, so their scores would
        // say nothing about it.
        skipped.why = Skipped::Why::WrongSize;
        skipped.cols = frame.cols;
        skipped.rows = frame.rows;
        return cv::Mat();
    }
    return frame;
}

// The sample of `test` in `region` of a picture that shows `range`. A match
// is scored again under the perturbations when the report perturbs, and on
// the picture mapped to limited range; a miss of a thresholded test, on a
// picture that does not show full range, on the picture stretched to full
// range.
Sample sampleOf(const cv::Mat& frame, const Scoring& how, const TemplateTest& test, const std::string& region,
                const cv::Mat& grey, CaptureHealth::Range range) {
    const TemplateScore::Judgement j = TemplateScore::judge(frame, how.table, test, region, grey);
    Sample s;
    s.status = j.status;
    s.score = j.score;
    s.matched = j.matched(test.accuracy);
    if (s.matched && how.options.perturb) {
        const PerturbedLowest lowest = lowestPerturbed(frame, how.table, test, region, grey);
        s.perturbedLowest = lowest.score;
        s.perturbation = lowest.perturbation;
    }
    if (s.matched)
        s.lostInLimitedRange =
            !judgePerturbed(frame, how.table, test, region, grey, limitedRange()).matched(test.accuracy);
    else if (test.thresholded && j.status == TemplateScore::Status::Scored && range != CaptureHealth::Range::Full)
        s.matchesInFullRange = judgePerturbed(frame, how.table, test, region, grey, fullRange()).matched(test.accuracy);
    return s;
}

// The samples of template `u` in its first `regions` regions.
std::vector<Sample> scoreTest(const cv::Mat& frame, const Scoring& how, size_t u, size_t regions,
                              CaptureHealth::Range range) {
    const TemplateTest& test = TemplateCatalogue::all()[u];
    std::vector<Sample> samples;
    for (size_t k = 0; k < regions; ++k)
        samples.push_back(sampleOf(frame, how, test, test.regions[k], how.templates[u], range));
    if (how.options.testDone) how.options.testDone();
    return samples;
}

bool isSelectionTest(const TemplateTest& t) {
    return !t.isPickNumber() && (t.screen == ScreenStep::Test::Sensyutu || t.screen == ScreenStep::Test::Sensyutu2);
}

// The picture's samples; none when a cancel came before one of its template
// tests, so that a cancel waits for at most one test and its perturbations.
std::optional<PictureResult> scorePicture(const std::string& path, const Scoring& how) {
    const auto& tests = TemplateCatalogue::all();
    PictureResult r;
    const cv::Mat frame = readFrame(path, r.skipped);
    if (frame.empty()) return r;
    r.used = true;
    r.samples.resize(tests.size());
    r.range = CaptureHealth::rangeOf(CaptureHealth::levels(frame));
    r.sharpness = CaptureHealth::detailOf(frame).sharpness;

    bool selectionScreen = false;
    for (size_t u = 0; u < tests.size(); ++u) {
        if (tests[u].isPickNumber()) continue;
        if (how.cancelled()) return std::nullopt;
        r.samples[u] = scoreTest(frame, how, u, 1, r.range);
        if (isSelectionTest(tests[u]) && r.samples[u].front().matched) selectionScreen = true;
    }
    // The pick numbers are scored where the tool would read them from a
    // single picture: the selection screen is recognised there (sensyutu.jpg
    // or sensyutu2.jpg matches, the test by which the tool enters the
    // selection), and the near-white probe windows are dark (when they light
    // up, a dialog covers the slots and the tool reads no pick from that
    // frame).
    r.selection = selectionScreen && !ImageRecognition::probesLit(PassFrame(frame));
    if (!r.selection) return r;
    for (size_t u = 0; u < tests.size(); ++u) {
        if (!tests[u].isPickNumber()) continue;
        if (how.cancelled()) return std::nullopt;
        r.samples[u] = scoreTest(frame, how, u, tests[u].regions.size(), r.range);
    }
    return r;
}

// ---- The pictures on worker threads

// Every picture scored, spread over the cores: each picture is decoded and
// scored on its own, and each worker takes the next picture not yet taken.
std::vector<PictureResult> scoreAll(const std::vector<std::string>& pictures, const Scoring& how) {
    const Options& options = how.options;
    std::vector<PictureResult> results(pictures.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (;;) {
            if (how.cancelled()) return;
            const size_t i = next.fetch_add(1);
            if (i >= pictures.size()) return;
            try {
                std::optional<PictureResult> scored = scorePicture(pictures[i], how);
                if (!scored) return;  // cancelled: the picture stays not done
                results[i] = std::move(*scored);
            } catch (const std::exception&) {
                // OpenCV refusing a picture it decoded: skip it like an
                // unreadable one.
                results[i] = PictureResult();
                results[i].skipped.picture = pictures[i];
            }
            results[i].done = true;
            if (options.done) options.done->fetch_add(1);
        }
    };
    size_t threads = options.threads > 0 ? size_t(options.threads) : std::max(1u, std::thread::hardware_concurrency());
    threads = std::max<size_t>(1, std::min(threads, pictures.size()));
    std::vector<std::thread> workers;
    for (size_t w = 1; w < threads; ++w) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running share the pictures
        }
    }
    work();
    for (auto& w : workers) w.join();
    return results;
}

// One row per template, counted over the pictures used. Pictures are taken
// in name order, so of equal scores the first picture is named.
std::vector<Row> rowsOf(const std::vector<std::string>& pictures, const std::vector<PictureResult>& used) {
    const auto& tests = TemplateCatalogue::all();
    std::vector<Row> rows;
    for (size_t u = 0; u < tests.size(); ++u) {
        Row row = emptyRow(tests[u]);
        for (size_t i = 0; i < used.size(); ++i) {
            const auto& samples = used[i].samples[u];
            for (size_t k = 0; k < samples.size(); ++k) count(row, samples[k], Place{pictures[i], tests[u].regions[k]});
        }
        settle(row);
        rows.push_back(row);
    }
    return rows;
}

// Whether a thresholded template matches the picture once it is stretched
// to full range.
bool matchesOnlyInFullRange(const PictureResult& r) {
    for (const auto& samples : r.samples)
        for (const Sample& s : samples)
            if (s.matchesInFullRange) return true;
    return false;
}

Report reportOf(const std::vector<std::string>& pictures, std::vector<PictureResult> results,
                const std::vector<cv::Mat>& templates) {
    Report report;
    std::vector<PictureResult> used;
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (!results[i].done) {
            report.cancelled = true;
            continue;
        }
        if (!results[i].used) {
            report.skipped.push_back(results[i].skipped);
            continue;
        }
        report.pictures.push_back(pictures[i]);
        if (results[i].selection) ++report.selectionPictures;
        if (matchesOnlyInFullRange(results[i])) report.limitedPictures.push_back(pictures[i]);
        used.push_back(std::move(results[i]));
    }
    std::vector<CaptureHealth::Range> ranges;
    std::vector<CaptureHealth::Sharpness> sharpness;
    for (const auto& r : used) {
        ranges.push_back(r.range);
        sharpness.push_back(r.sharpness);
    }
    report.range = CaptureHealth::folderRange(ranges);
    report.sharpness = CaptureHealth::folderSharpness(sharpness);
    report.rows = rowsOf(report.pictures, used);
    for (Row& row : report.rows) settleRange(row, report.range);
    // A missing template is named also where nothing was scored with it.
    for (size_t u = 0; u < templates.size(); ++u) {
        auto& problems = report.rows[u].problems;
        if (templates[u].empty() && std::find(problems.begin(), problems.end(), "missing") == problems.end())
            problems.insert(problems.begin(), "missing");
    }
    return report;
}

}  // namespace

Report build(const std::vector<std::string>& pictures, const ConfCoordinate& table, const WorkFolders& folders,
             const Options& options) {
    // The templates are read once, before the workers start; the grey
    // pictures are only read from then on and can be shared.
    TemplateReader reader;
    std::vector<cv::Mat> templates;
    for (const auto& t : TemplateCatalogue::all()) templates.push_back(reader.grey(TemplateCatalogue::path(t, folders)));
    const Scoring how{table, templates, options};
    return reportOf(pictures, scoreAll(pictures, how), templates);
}

}  // namespace RobustnessReport
