#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "logic/TemplateCatalogue.h"

// Pieces shared by the calibration programs (regionoverlay, replay,
// templatecutter): their two kinds of error, the templates by name, and
// reading and writing pictures with plain error messages.
class QCommandLineParser;

namespace Calibration {

// Something the user must fix (a missing file, a rectangle outside the
// picture). The programs print the message and end with status 1.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command line itself is wrong (a non-numeric value, an unknown name).
// The programs print the message and their usage text and end with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs a calibration program's work: a UsageError prints the usage text
// (status 2), any other error one line "<program>: <message>" on standard
// error (status 1); otherwise the status `work` returns.
int runProgram(const QCommandLineParser& parser, const char* program, const std::function<int()>& work);

// One line in English, then the same in Japanese.
std::string bilingual(const std::string& english, const std::string& japanese);

// A template the tool tests, as the catalogue gives it.
using TemplateUse = TemplateCatalogue::TemplateTest;
// The use of `file` (the ".jpg" may be left off), or nullptr.
const TemplateUse* findTemplate(const std::string& file);
// WORKDIR/../<folder>/<file>.
std::string templatePath(const std::string& workDir, const TemplateUse& use);

// Reads a picture as 8-bit blue-green-red. Throws Error when the file is
// missing, is a folder, or is not a picture.
cv::Mat readPicture(const std::string& path);
// Reads a template as the tool does (IMREAD_COLOR); empty when the file is
// missing or not a picture.
cv::Mat readTemplate(const std::string& path);
// Writes a JPEG of quality 95. Throws Error when it cannot be written.
void writeJpeg(const std::string& path, const cv::Mat& image);
// Writes an image in the format of the file name's extension. Throws Error.
void writeImage(const std::string& path, const cv::Mat& image);

// A whole decimal integer ("12", "-3"), nothing else. Throws UsageError naming
// `what` when `text` is not one or does not fit an int.
int parseInt(const std::string& text, const std::string& what);
// A decimal number ("0.5"). Throws UsageError naming `what`.
double parseNumber(const std::string& text, const std::string& what);

}  // namespace Calibration
