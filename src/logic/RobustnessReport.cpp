#include "logic/RobustnessReport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "logic/FrameGrab.h"
#include "logic/ImageRecognition.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateReader.h"
#include "logic/TemplateScore.h"
#include "other/Crop.h"
#include "other/Failure.h"
#include "other/UserTexts.h"

namespace fs = std::filesystem;

namespace RobustnessReport {

// ---- Perturbations

namespace Perturb {

cv::Mat brightness(const cv::Mat& bgr, double gain) {
    cv::Mat out;
    bgr.convertTo(out, -1, gain, 0);
    return out;
}

cv::Mat contrast(const cv::Mat& bgr, double gain) {
    cv::Mat out;
    bgr.convertTo(out, -1, gain, 128.0 * (1.0 - gain));
    return out;
}

cv::Mat shift(const cv::Mat& bgr, int dx, int dy) {
    // Whole-pixel moves with nearest-neighbour sampling copy pixels exactly.
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::Mat out;
    cv::warpAffine(bgr, out, move, bgr.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
    return out;
}

cv::Mat blur(const cv::Mat& bgr) {
    cv::Mat out;
    cv::GaussianBlur(bgr, out, cv::Size(3, 3), 0.8);
    return out;
}

cv::Mat jpeg(const cv::Mat& bgr, int quality) {
    std::vector<uchar> bytes;
    cv::imencode(".jpg", bgr, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

}  // namespace Perturb

const std::vector<Perturbation>& perturbations() {
    static const std::vector<Perturbation> list = [] {
        // A few percent of brightness and contrast is what two capture cards,
        // or one card on two evenings, differ by; a pixel or two of shift is
        // a capture that is not quite aligned; the blur and the JPEG are a
        // scaler and a stronger compression on the way.
        std::vector<Perturbation> l = {
            {"brightness+5%", [](const cv::Mat& m) { return Perturb::brightness(m, 1.05); }},
            {"brightness-5%", [](const cv::Mat& m) { return Perturb::brightness(m, 0.95); }},
            {"contrast+5%", [](const cv::Mat& m) { return Perturb::contrast(m, 1.05); }},
            {"contrast-5%", [](const cv::Mat& m) { return Perturb::contrast(m, 0.95); }},
        };
        for (int px = 1; px <= largestShift; ++px) {
            const std::string n = std::to_string(px) + "px";
            l.push_back({"shift-right-" + n, [px](const cv::Mat& m) { return Perturb::shift(m, px, 0); }});
            l.push_back({"shift-left-" + n, [px](const cv::Mat& m) { return Perturb::shift(m, -px, 0); }});
            l.push_back({"shift-down-" + n, [px](const cv::Mat& m) { return Perturb::shift(m, 0, px); }});
            l.push_back({"shift-up-" + n, [px](const cv::Mat& m) { return Perturb::shift(m, 0, -px); }});
        }
        l.push_back({"blur", [](const cv::Mat& m) { return Perturb::blur(m); }});
        l.push_back({"jpeg70", [](const cv::Mat& m) { return Perturb::jpeg(m, 70); }});
        return l;
    }();
    return list;
}

namespace {

// The part of the frame that a perturbation must change so that the pixels
// of the region come out as they would on the whole changed frame: the
// region widened by 16 pixels on every side, out to the 16-pixel grid, within
// the frame. The margin covers the reach of the blur (1 pixel), of the shifts
// (2) and of the JPEG decoder's chroma smoothing; on the grid, the JPEG's
// 16 x 16 blocks are the same blocks as in the whole frame.
cv::Rect perturbationWindow(const cv::Rect& region, const cv::Size& frame) {
    constexpr int grid = 16;
    auto down = [](int v) { return std::max(0, (v - grid) / grid * grid); };
    auto up = [](int v, int limit) { return std::min(limit, (v + grid + grid - 1) / grid * grid); };
    const int left = down(region.x), top = down(region.y);
    return cv::Rect(left, top, up(region.x + region.width, frame.width) - left,
                    up(region.y + region.height, frame.height) - top);
}

}  // namespace

TemplateScore::Judgement judgePerturbed(const cv::Mat& frame, const ConfCoordinate& table,
                                        const TemplateCatalogue::TemplateTest& test, const std::string& region,
                                        const cv::Mat& greyTemplate, const Perturbation& perturbation) {
    const auto it = table.dicCoord.find(region);
    const cv::Rect r = it == table.dicCoord.end() ? cv::Rect() : Crop::rect(it->second, frame.rows, frame.cols);
    // Without pixels to score, the judgement does not depend on them.
    if (r.empty()) return TemplateScore::judge(frame, table, test, region, greyTemplate);
    const cv::Rect w = perturbationWindow(r, frame.size());
    // A copy of its own: OpenCV's blur takes another path for a view into a
    // larger picture, which rounds a few pixels the other way.
    const cv::Mat changed = perturbation.apply(frame(w).clone());
    ConfCoordinate inWindow = table;
    inWindow.dicCoord[region] = Coordinate{r.y - w.y, r.y - w.y + r.height, r.x - w.x, r.x - w.x + r.width};
    return TemplateScore::judge(changed, inWindow, test, region, greyTemplate);
}

// ---- Names

const char* verdictName(Verdict v) {
    switch (v) {
    case Verdict::Ok: return "ok";
    case Verdict::Fragile: return "fragile";
    case Verdict::Unused: return "unused";
    }
    return "";
}

const char* marginName(MarginOf m) {
    switch (m) {
    case MarginOf::None: return "";
    case MarginOf::Match: return "match";
    case MarginOf::Miss: return "miss";
    case MarginOf::Perturbed: return "perturbed";
    }
    return "";
}

// ---- Row

namespace {
std::optional<double> minus(const std::optional<double>& a, double b) {
    return a ? std::optional<double>(*a - b) : std::nullopt;
}
const Place kNowhere;
}  // namespace

std::optional<double> Row::matchMargin() const { return minus(lowestMatch, accuracy); }
std::optional<double> Row::missMargin() const {
    return highestMiss ? std::optional<double>(accuracy - *highestMiss) : std::nullopt;
}
std::optional<double> Row::perturbedMargin() const { return minus(perturbedLowest, accuracy); }

MarginOf Row::smallestMargin() const {
    MarginOf which = MarginOf::None;
    double smallest = 0;
    const std::pair<MarginOf, std::optional<double>> margins[] = {
        {MarginOf::Match, matchMargin()}, {MarginOf::Miss, missMargin()}, {MarginOf::Perturbed, perturbedMargin()}};
    for (const auto& [kind, value] : margins)
        if (value && (which == MarginOf::None || *value < smallest)) {
            which = kind;
            smallest = *value;
        }
    return which;
}

std::optional<double> Row::smallestMarginValue() const {
    switch (smallestMargin()) {
    case MarginOf::Match: return matchMargin();
    case MarginOf::Miss: return missMargin();
    case MarginOf::Perturbed: return perturbedMargin();
    case MarginOf::None: break;
    }
    return std::nullopt;
}

const Place& Row::smallestMarginAt() const {
    switch (smallestMargin()) {
    case MarginOf::Match: return lowestMatchAt;
    case MarginOf::Miss: return highestMissAt;
    case MarginOf::Perturbed: return perturbedLowestAt;
    case MarginOf::None: break;
    }
    return kNowhere;
}

// ---- Pictures

std::vector<std::string> picturesIn(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(fs::u8path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().u8string();
        for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".jpg" || ext == ".jpeg" || ext == ".png") found.push_back(it->path().u8string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

namespace {

using TemplateScore::Status;
using TemplateCatalogue::TemplateTest;

// One score of one template in one region of one picture.
struct Sample {
    Status status = Status::Missing;
    double score = 0;
    bool matched = false;
    // Under the perturbations (matches only): the lowest score and the index
    // of the perturbation that gave it, -1 while none was scored.
    double perturbedLowest = 0;
    int perturbation = -1;
};

struct PictureResult {
    bool done = false;  // the picture was taken up (not left by a cancel)
    bool used = false;  // decoded and of the frame's size
    Skipped skipped;
    bool selection = false;
    // Per template of the catalogue, one sample per region scored: the
    // screen templates always, the pick-number templates on selection
    // pictures only (otherwise none).
    std::vector<std::vector<Sample>> samples;
};

Sample judge(const cv::Mat& frame, const ConfCoordinate& table, const TemplateTest& test, const std::string& region,
             const cv::Mat& greyTemplate) {
    const TemplateScore::Judgement j = TemplateScore::judge(frame, table, test, region, greyTemplate);
    Sample s;
    s.status = j.status;
    s.score = j.score;
    s.matched = j.matched(test.accuracy);
    return s;
}

bool isSelectionTest(const TemplateTest& t) {
    return !t.isPickNumber() && (t.screen == ScreenStep::Test::Sensyutu || t.screen == ScreenStep::Test::Sensyutu2);
}

PictureResult scorePicture(const std::string& path, const ConfCoordinate& table, const std::vector<cv::Mat>& templates,
                           bool perturb) {
    const auto& tests = TemplateCatalogue::all();
    PictureResult r;
    r.skipped.picture = path;
    const cv::Mat frame = FrameGrab::readPicture(path);
    if (frame.empty()) return r;
    if (frame.cols != ScreenLayout::frameWidth || frame.rows != ScreenLayout::frameHeight) {
        // The tool refuses frames of any other size, so their scores would
        // say nothing about it.
        r.skipped.why = Skipped::Why::WrongSize;
        r.skipped.cols = frame.cols;
        r.skipped.rows = frame.rows;
        return r;
    }
    r.used = true;
    r.samples.resize(tests.size());

    bool selectionScreen = false;
    for (size_t u = 0; u < tests.size(); ++u) {
        if (tests[u].isPickNumber()) continue;
        const Sample s = judge(frame, table, tests[u], tests[u].regions.front(), templates[u]);
        if (isSelectionTest(tests[u]) && s.matched) selectionScreen = true;
        r.samples[u].push_back(s);
    }
    // The pick numbers are scored where the tool would read them from a
    // single picture: the selection screen is recognised there (sensyutu.jpg
    // or sensyutu2.jpg matches, the test by which the tool enters the
    // selection), and the near-white probe windows are dark (when they light
    // up, a dialog covers the slots and the tool reads no pick from that
    // frame).
    r.selection = selectionScreen && !ImageRecognition::probesLit(frame);
    if (r.selection)
        for (size_t u = 0; u < tests.size(); ++u)
            if (tests[u].isPickNumber())
                for (const auto& region : tests[u].regions)
                    r.samples[u].push_back(judge(frame, table, tests[u], region, templates[u]));

    if (!perturb) return r;
    struct Ref {
        size_t u, k;
    };
    std::vector<Ref> matches;
    for (size_t u = 0; u < r.samples.size(); ++u)
        for (size_t k = 0; k < r.samples[u].size(); ++k)
            if (r.samples[u][k].matched) matches.push_back({u, k});
    if (matches.empty()) return r;
    const auto& changes = perturbations();
    for (size_t p = 0; p < changes.size(); ++p) {
        for (const Ref& m : matches) {
            const TemplateTest& t = tests[m.u];
            Sample& s = r.samples[m.u][m.k];
            const TemplateScore::Judgement j =
                judgePerturbed(frame, table, t, t.regions[m.k], templates[m.u], changes[p]);
            if (!j.scoreKnown || j.status != Status::Scored) continue;
            if (s.perturbation < 0 || j.score < s.perturbedLowest) {
                s.perturbedLowest = j.score;
                s.perturbation = static_cast<int>(p);
            }
        }
    }
    return r;
}

std::string problemOf(Status status, const std::string& region) {
    switch (status) {
    case Status::Missing: return "missing";
    case Status::TooLarge: return "too_large:" + region;
    case Status::EmptyRegion: return "empty_region:" + region;
    case Status::NoRegion: return "no_region:" + region;
    case Status::Scored: break;
    }
    return std::string();
}

// Folds the samples of every picture into one row per template. Pictures
// are taken in name order, so of equal scores the first picture is named.
std::vector<Row> aggregate(const std::vector<std::string>& pictures, const std::vector<PictureResult>& results) {
    const auto& tests = TemplateCatalogue::all();
    const auto& changes = perturbations();
    std::vector<Row> rows;
    for (size_t u = 0; u < tests.size(); ++u) {
        const TemplateTest& t = tests[u];
        Row row;
        row.templ = t.file;
        row.accuracy = t.accuracy;
        row.pickNumber = t.isPickNumber();
        for (size_t i = 0; i < results.size(); ++i) {
            if (!results[i].used) continue;
            const auto& samples = results[i].samples[u];
            for (size_t k = 0; k < samples.size(); ++k) {
                const Sample& s = samples[k];
                const Place here{pictures[i], t.regions[k]};
                if (s.status != Status::Scored) {
                    const std::string p = problemOf(s.status, t.regions[k]);
                    if (std::find(row.problems.begin(), row.problems.end(), p) == row.problems.end())
                        row.problems.push_back(p);
                    continue;
                }
                ++row.samples;
                if (s.matched) {
                    ++row.matches;
                    if (!row.lowestMatch || s.score < *row.lowestMatch) {
                        row.lowestMatch = s.score;
                        row.lowestMatchAt = here;
                    }
                    if (s.perturbation >= 0 && (!row.perturbedLowest || s.perturbedLowest < *row.perturbedLowest)) {
                        row.perturbedLowest = s.perturbedLowest;
                        row.perturbation = changes[static_cast<size_t>(s.perturbation)].name;
                        row.perturbedLowestAt = here;
                    }
                } else if (!row.highestMiss || s.score > *row.highestMiss) {
                    row.highestMiss = s.score;
                    row.highestMissAt = here;
                }
            }
        }
        if (row.matches == 0) {
            row.verdict = Verdict::Unused;
        } else {
            // A hair of tolerance, so that a margin printed as 0.050 is not
            // called fragile for the float rounding of its score.
            const double limit = marginLimit - 1e-9;
            row.fragileByMatch = row.matchMargin() && *row.matchMargin() < limit;
            row.fragileByMiss = row.missMargin() && *row.missMargin() < limit;
            row.fragileByPerturbation = row.perturbedLowest && *row.perturbedLowest < row.accuracy;
            row.verdict = (row.fragileByMatch || row.fragileByMiss || row.fragileByPerturbation) ? Verdict::Fragile
                                                                                                  : Verdict::Ok;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

Report build(const std::vector<std::string>& pictures, const ConfCoordinate& table, const WorkFolders& folders,
             const Options& options) {
    // The templates are read once, before the workers start; the grey
    // pictures are only read from then on and can be shared.
    TemplateReader reader;
    std::vector<cv::Mat> templates;
    for (const auto& t : TemplateCatalogue::all()) templates.push_back(reader.grey(TemplateCatalogue::path(t, folders)));

    std::vector<PictureResult> results(pictures.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (;;) {
            if (options.cancel && options.cancel->load()) return;
            const size_t i = next.fetch_add(1);
            if (i >= pictures.size()) return;
            try {
                results[i] = scorePicture(pictures[i], table, templates, options.perturb);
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
    // Each picture is decoded and scored on its own, so pictures are spread
    // over the cores; each worker takes the next picture not yet taken.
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

    Report report;
    std::vector<PictureResult> usedResults;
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
        usedResults.push_back(std::move(results[i]));
    }
    report.rows = aggregate(report.pictures, usedResults);
    // A missing template is named also where nothing was scored with it.
    for (size_t u = 0; u < templates.size(); ++u) {
        auto& problems = report.rows[u].problems;
        if (templates[u].empty() && std::find(problems.begin(), problems.end(), "missing") == problems.end())
            problems.insert(problems.begin(), "missing");
    }
    return report;
}

// ---- CSV

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string q = "\"";
    for (char c : text) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

namespace {

std::string number(const std::optional<double>& v) {
    if (!v) return std::string();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", *v);
    std::string s = buf;
    if (s == "-0.000") s = "0.000";
    return s;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts) s += (s.empty() ? "" : " ") + p;
    return s;
}

}  // namespace

void writeCsv(const Report& report, std::ostream& out) {
    auto line = [&out](const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) out << (i ? "," : "") << csvField(cells[i]);
        out << "\r\n";
    };
    line({"template", "matches", "lowest_match", "highest_miss", "verdict", "accuracy", "samples", "match_margin",
          "miss_margin", "perturbed_lowest", "perturbation", "fragile_by", "smallest_margin", "smallest_margin_of",
          "picture", "region", "problem"});
    for (const Row& r : report.rows) {
        std::vector<std::string> by;
        if (r.fragileByMatch) by.push_back("match_margin");
        if (r.fragileByMiss) by.push_back("miss_margin");
        if (r.fragileByPerturbation) by.push_back("perturbation");
        const Place& at = r.smallestMarginAt();
        line({r.templ, std::to_string(r.matches), number(r.lowestMatch), number(r.highestMiss), verdictName(r.verdict),
              number(r.accuracy), std::to_string(r.samples), number(r.matchMargin()), number(r.missMargin()),
              number(r.perturbedLowest), r.perturbation, joined(by), number(r.smallestMarginValue()),
              marginName(r.smallestMargin()), at.picture, at.region, joined(r.problems)});
    }
}

// ---- Command line

int runReport(const WorkFolders& folders, const std::string& pictureFolder, std::ostream& out, std::ostream& err,
              const Options& options) {
    namespace T = UserTexts::Report;
    const std::string folder = pictureFolder.empty() ? folders.screenshots() : pictureFolder;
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
    // The region table as the tool builds it: the region file and the
    // derived pick-number regions.
    std::optional<ConfCoordinate> table;
    try {
        table = ImageRecognition(folders).coords;
    } catch (const Failure& f) {
        err << T::cannotReport(f) << "\n";
        return 1;
    }

    const Report report = build(pictures, *table, folders, options);
    for (const Skipped& s : report.skipped)
        err << (s.why == Skipped::Why::WrongSize ? T::pictureWrongSize(s.picture, s.cols, s.rows)
                                                  : T::pictureUnreadable(s.picture))
            << "\n";
    if (report.pictures.empty()) {
        err << T::noUsablePictures(folder) << "\n";
        return 1;
    }
    const auto& tests = TemplateCatalogue::all();
    for (size_t u = 0; u < tests.size(); ++u) {
        const auto& problems = report.rows[u].problems;
        if (std::find(problems.begin(), problems.end(), "missing") != problems.end())
            err << T::templateMissing(TemplateCatalogue::path(tests[u], folders)) << "\n";
    }
    writeCsv(report, out);
    out.flush();
    return out ? 0 : 1;
}

}  // namespace RobustnessReport
