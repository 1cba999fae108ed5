/*
 * Holds the fixed table of templates and regions, and the picture and number input and output that
 * the calibration programs share. templateUses() is the base: findTemplate() searches it and
 * templatePath() turns one of its entries into a file path. The readers, writers and parsers turn
 * failures of OpenCV, ImageFile and the C number functions into Error or UsageError with a
 * bilingual message. readTemplate() is the exception, as it answers with an empty picture.
 */
#include "Calibration.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include <opencv2/imgcodecs.hpp>

#include "other/Failure.h"
#include "other/ImageFile.h"

namespace fs = std::filesystem;

namespace Calibration {

std::string bilingual(const std::string& english, const std::string& japanese) {
    return english + " / " + japanese;
}

const std::vector<TemplateUse>& templateUses() {
    // Built once, on the first call, and const from then on. findTemplate() hands out pointers
    // into this vector, so its entries must stay in place for the whole run.
    static const std::vector<TemplateUse> uses = [] {
        const std::string situation = "recogImg/situation";
        const std::string banme = "recogImg/sensyutu/banme";
        // The values follow the field order of TemplateUse: file, folder, regions, thresholded,
        // accuracy, pickMark. Two files share the region "sensyutu", so a region does not identify
        // a template.
        std::vector<TemplateUse> u = {
            {"sensyutu.jpg", situation, {"sensyutu"}, false, 0.8, false},
            {"sensyutu2.jpg", situation, {"sensyutu"}, false, 0.8, false},
            {"sensyutuowari.jpg", situation, {"sensyutuowari"}, false, 0.8, false},
            {"aitewomiru.jpg", situation, {"aitewomiru"}, false, 0.8, false},
            {"katimake.jpg", situation, {"syoubuni"}, true, 0.8, false},
            {"kousan.jpg", situation, {"kousan"}, true, 0.8, false},
        };
        const std::vector<std::string> slots = {"banme1", "banme2", "banme3", "banme4", "banme5", "banme6"};
        // Each of the four pick marks is tested in all six slots, which makes 4 x 6 = 24 tests,
        // with a stricter accuracy than the screen templates (0.85 against 0.8).
        for (int k = 1; k <= 4; ++k) u.push_back({"banme" + std::to_string(k) + ".jpg", banme, slots, false, 0.85, true});
        return u;
    }();
    return uses;
}

const TemplateUse* findTemplate(const std::string& file) {
    std::string name = file;
    // The length test must come first: for a shorter name size() - 4 would wrap round and
    // compare() would throw. The match is case-sensitive, so "kousan" becomes "kousan.jpg" and is
    // found, while "kousan.JPG" becomes "kousan.JPG.jpg" and is not.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".jpg") != 0) name += ".jpg";
    for (const auto& u : templateUses())
        if (u.file == name) return &u;
    return nullptr;
}

std::string templatePath(const std::string& workDir, const TemplateUse& use) {
    return (fs::path(workDir) / ".." / use.folder / use.file).string();
}

const std::vector<std::string>& requiredRegions() {
    static const std::vector<std::string> names = {"sensyutu",   "sensyutuowari", "aitewomiru",
                                                   "syoubuni",   "kousan",        "opoPokemon",
                                                   "myPokemon",  "mySensyutu",    "banme1"};
    return names;
}

std::vector<cv::Rect> probeWindows() {
    std::vector<cv::Rect> w;
    // The last window, n = 5, starts at row 165 + 575 = 740 and ends at row 749, so a frame needs
    // at least 750 rows and 1153 columns to hold all six.
    for (int n = 0; n < 6; ++n) w.emplace_back(1144, 165 + 115 * n, 9, 10);
    return w;
}

cv::Mat readPicture(const std::string& path) {
    std::error_code ec;
    // With the error code overload, a path that cannot be examined ends in the message below
    // instead of a filesystem exception.
    if (!fs::exists(path, ec))
        throw Error(bilingual("file not found: " + path, "ファイルが見つかりません: " + path));
    if (!fs::is_regular_file(path, ec))
        throw Error(bilingual("not a file: " + path, "ファイルではありません: " + path));
    cv::Mat m;
    try {
        m = cv::imread(path, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        // A decoding exception is reduced to an empty picture, so both ways in which imread() can
        // fail reach the same message.
        m.release();
    }
    if (m.empty())
        throw Error(bilingual("not a picture OpenCV can read: " + path, "画像として読み込めません: " + path));
    return m;
}

cv::Mat readTemplate(const std::string& path) {
    try {
        return cv::imread(path, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        return cv::Mat();
    }
}

void writeImage(const std::string& path, const cv::Mat& image) {
    std::vector<int> params;
    std::string ext = fs::path(path).extension().string();
    // The cast to unsigned char is needed because tolower() is undefined for negative values,
    // which bytes of a non-ASCII extension can have.
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".jpg" || ext == ".jpeg") params = {cv::IMWRITE_JPEG_QUALITY, 95};
    // Written whole (temporary file, then rename): an image viewer or OBS
    // that has the file open never sees a part of it.
    try {
        ImageFile::writeEncoded(path, image, ext, params);
    } catch (const Failure& e) {
        throw Error(bilingual(e.what(), "書き込めません: " + path));
    }
}

void writeJpeg(const std::string& path, const cv::Mat& image) {
    try {
        ImageFile::writeJpeg(path, image, 95);
    } catch (const Failure& e) {
        throw Error(bilingual(e.what(), "書き込めません: " + path));
    }
}

int parseInt(const std::string& text, const std::string& what) {
    auto bad = [&] {
        return UsageError(bilingual(what + " must be a whole number, not \"" + text + "\"",
                                    what + " は整数で指定してください: \"" + text + "\""));
    };
    if (text.empty()) throw bad();
    size_t i = 0;
    if (text[0] == '-' || text[0] == '+') i = 1;
    if (i == text.size()) throw bad();
    // Checked by hand because strtoll() alone would skip leading blanks and read "12px" as 12. One
    // leading sign is allowed, so "+7" gives 7.
    for (size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') throw bad();
    // strtoll() sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // Two limits apply: "3000000000" fits a long long but not an int, and a 20-digit number
    // already overflows strtoll().
    if (errno == ERANGE || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw UsageError(bilingual(what + " is out of range: " + text, what + " が大きすぎます: " + text));
    return static_cast<int>(v);
}

double parseNumber(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    double v = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "0.5x" fails. v == v is false only for NaN, and ERANGE
    // turns away "1e999". For empty text the first test decides, before the null `end` is looked
    // at.
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !(v == v))
        throw UsageError(
            bilingual(what + " must be a number, not \"" + text + "\"", what + " は数値で指定してください: \"" + text + "\""));
    return v;
}

}  // namespace Calibration
