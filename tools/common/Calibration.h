#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

// Pieces shared by the calibration programs (regionoverlay, replay,
// templatecutter): their two kinds of error, the table of which template is
// tested in which region, and reading and writing pictures with plain error
// messages.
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

// One line in English, then the same in Japanese.
std::string bilingual(const std::string& english, const std::string& japanese);

// One template file and where the tool tests it.
struct TemplateUse {
    std::string file;                  // e.g. "sensyutu.jpg"
    std::string folder;                // below the folder beside the work folder: "recogImg/situation" ...
    std::vector<std::string> regions;  // regions it is tested in, in test order
    bool thresholded;                  // the thresholded test instead of the plain one
    double accuracy;                   // least score that counts as a match
    bool pickMark;                     // a pick-number template (banme1..4.jpg)
};

// Every template the tool tests: the six screen templates in test order,
// then banme1.jpg .. banme4.jpg.
const std::vector<TemplateUse>& templateUses();
// The use of `file` ("kousan.jpg"; the ".jpg" may be left off), or nullptr.
const TemplateUse* findTemplate(const std::string& file);
// WORKDIR/../<folder>/<file>.
std::string templatePath(const std::string& workDir, const TemplateUse& use);

// Regions that the tool looks up by name (banme2..banme6 are derived).
const std::vector<std::string>& requiredRegions();

// The near-white probe windows beside the six party slots, in frame pixels:
// rows 165 + 115 n .. 174 + 115 n, columns 1144 .. 1152, n = 0 .. 5.
std::vector<cv::Rect> probeWindows();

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
