/*
 * Shared helpers for calibration programs: a wrapper that runs a program's work and turns
 * exceptions into an exit code, picture and template access, and strict parsing of number
 * arguments. The helpers report trouble by throwing, with messages in English and Japanese joined
 * by bilingual(). Bad arguments throw UsageError and unusable files throw Error, so work that
 * calls them should run inside runProgram().
 */
#include "Calibration.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>

#include <QCommandLineParser>

#include "program/CommandLine.h"
#include "program/Failure.h"
#include "files/ImageFile.h"
#include "logic/FrameGrab.h"

namespace fs = std::filesystem;

namespace Calibration {

// The UsageError handler stands first so that bad arguments get the usage answer, which needs the
// parser, and not just a printed message and exit code 1.
int runProgram(const QCommandLineParser& parser, const char* program, const std::function<int()>& work) {
    try {
        return work();
    } catch (const UsageError& e) {
        return CommandLine::usage(parser, QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << "\n";
        return 1;
    }
}

std::string bilingual(const std::string& english, const std::string& japanese) {
    return english + " / " + japanese;
}

const TemplateUse* findTemplate(const std::string& file) { return TemplateCatalogue::find(file); }

std::string templatePath(const std::string& workDir, const TemplateUse& use) {
    return TemplateCatalogue::path(use, WorkFolders(workDir));
}

cv::Mat readPicture(const std::string& path) {
    // With an error code passed in, the checks do not throw; a path that cannot be examined counts
    // as not found.
    std::error_code ec;
    if (!fs::exists(path, ec))
        throw Error(bilingual("file not found: " + path, "ファイルが見つかりません: " + path));
    if (!fs::is_regular_file(path, ec))
        throw Error(bilingual("not a file: " + path, "ファイルではありません: " + path));
    cv::Mat m = FrameGrab::readPicture(path);
    if (m.empty()) throw Error(bilingual("not a picture that can be read: " + path, "画像として読み込めません: " + path));
    return m;
}

// Unlike readPicture() above, this makes no checks of its own and hands an empty Mat on to the
// caller.
cv::Mat readTemplate(const std::string& path) { return FrameGrab::readPicture(path); }

void writeJpeg(const std::string& path, const cv::Mat& image) {
    try {
        ImageFile::writeJpeg(path, image, ImageFile::jpegQuality);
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
    // Checked by hand because strtoll would skip leading blanks and stop quietly at trailing text,
    // as in "12px".
    for (size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') throw bad();
    // strtoll sets errno only on overflow and never clears it, so an old ERANGE would look like a
    // new one.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw UsageError(bilingual(what + " is out of range: " + text, what + " が大きすぎます: " + text));
    return static_cast<int>(v);
}

double parseNumber(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    double v = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    // end must reach the end of the text, which refuses "1.5x"; v == v is false only for NaN,
    // which strtod accepts as input.
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !(v == v))
        throw UsageError(
            bilingual(what + " must be a number, not \"" + text + "\"", what + " は数値で指定してください: \"" + text + "\""));
    return v;
}

}  // namespace Calibration
