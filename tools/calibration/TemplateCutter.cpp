/*
 * Turns a rectangle given by the user into a template picture and reports whether that template
 * fits the regions it is tested in. cutFile goes the whole way from picture file to JPEG, calling
 * cut and, on request, whiteOnBlack; destination finds the path for a template name, and
 * checkAgainstRegions compares the rectangle with the region table of the work folder. The
 * functions share no state. Unusable input is thrown as a Calibration error, while region problems
 * come back as lines of text.
 */
#include "TemplateCutter.h"

#include <filesystem>
#include <optional>

#include "Calibration.h"
#include "logic/ImageRecognition.h"
#include "calibration/TemplateCut.h"

namespace fs = std::filesystem;
using Calibration::bilingual;

namespace {
std::string size(long long w, long long h) { return std::to_string(w) + " x " + std::to_string(h); }
}  // namespace

cv::Mat TemplateCutter::cut(const cv::Mat& picture, long long left, long long top, long long width, long long height) {
    const std::string what = "the rectangle left " + std::to_string(left) + ", top " + std::to_string(top) +
                             ", width " + std::to_string(width) + ", height " + std::to_string(height);
    // The numbers stay long long until this test, so a value too large for an int is judged and
    // reported as typed, not after narrowing.
    switch (TemplateCut::fit(picture.size(), left, top, width, height)) {
    case TemplateCut::Fit::Empty:
        throw Calibration::Error(
            bilingual(what + " is empty: width and height must be at least 1", "幅と高さは1以上にしてください"));
    case TemplateCut::Fit::Outside:
        throw Calibration::Error(bilingual(what + " lies outside the " + size(picture.cols, picture.rows) + " picture",
                                           "指定した範囲が画像からはみ出しています"));
    case TemplateCut::Fit::Inside:
        break;
    }
    // The casts come after the switch because only a rectangle inside the picture gets here, and
    // the picture's own size is held in ints.
    return TemplateCut::cut(picture, cv::Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                                              static_cast<int>(height)));
}

cv::Mat TemplateCutter::whiteOnBlack(const cv::Mat& image) { return TemplateCut::whiteOnBlack(image); }

std::string TemplateCutter::destination(const std::string& workDir, const std::string& name) {
    const Calibration::TemplateUse* use = Calibration::findTemplate(name);
    if (!use) {
        std::string known;
        // Drops the four characters of ".jpg" and puts a comma before each name but the first, so
        // "sensyutu.jpg" is listed as "sensyutu".
        for (const auto& u : TemplateCatalogue::all()) known += (known.empty() ? "" : ", ") + u.file.substr(0, u.file.size() - 4);
        throw Calibration::UsageError(bilingual("unknown template name \"" + name + "\"; the tool uses " + known,
                                                "テンプレート名が違います: " + name));
    }
    return Calibration::templatePath(workDir, *use);
}

std::vector<std::string> TemplateCutter::checkAgainstRegions(const std::string& workDir, const std::string& name,
                                                             const cv::Rect& rect, const cv::Size& pictureSize) {
    const Calibration::TemplateUse* use = Calibration::findTemplate(name);
    // An unknown name gives no notes here, whereas destination throws for it.
    if (!use) return {};
    const WorkFolders folders(workDir);
    const std::string file = folders.regionFile();
    // Optional because the table is filled inside the try block but read after it.
    std::optional<ConfCoordinate> table;
    try {
        // The region table as the tool builds it, with the derived pick-number regions.
        table = ImageRecognition(folders).coords;
    } catch (const std::exception&) {
        return {"note: the region file " + file + " cannot be read, so the template is not checked against its region"};
    }
    std::vector<std::string> notes;
    for (const TemplateCut::RegionNote& n : TemplateCut::checkAgainstRegions(*table, *use, rect, pictureSize)) {
        if (n.kind == TemplateCut::RegionNote::Kind::LargerThanRegion)
            notes.push_back("warning: " + bilingual(use->file + " (" + size(rect.width, rect.height) +
                                                        ") is larger than region \"" + n.region + "\" (" +
                                                        size(n.regionSize.width, n.regionSize.height) +
                                                        "); the tool cannot test it there",
                                                    use->file + " が領域「" + n.region + "」より大きいです"));
        else
            notes.push_back("warning: " + bilingual("the rectangle is not inside the region the tool searches (" +
                                                        n.region + "); the template only matches where the region holds it",
                                                    "指定した範囲が探索領域 (" + n.region + ") の外にあります"));
    }
    return notes;
}

cv::Mat TemplateCutter::cutFile(const std::string& picturePath, long long left, long long top, long long width,
                                long long height, const std::string& outPath, bool keepWhiteOnBlack, bool makeFolder) {
    const cv::Mat picture = Calibration::readPicture(picturePath);
    cv::Mat t = cut(picture, left, top, width, height);
    if (keepWhiteOnBlack) t = whiteOnBlack(t);
    // The folder is made after reading and cutting, so a bad picture or rectangle leaves no new
    // folder behind.
    if (makeFolder) {
        std::error_code ec;
        const fs::path folder = fs::path(outPath).parent_path();
        if (!folder.empty()) fs::create_directories(folder, ec);
        // The error_code overloads do not throw, so success is judged by whether the folder exists
        // now. One that was there before passes. A bare "out.jpg" has an empty parent, and both
        // steps are skipped.
        if (!folder.empty() && !fs::is_directory(folder, ec))
            throw Calibration::Error(
                bilingual("cannot make the folder " + folder.string(), "フォルダを作れません: " + folder.string()));
    }
    Calibration::writeJpeg(outPath, t);
    // This is the picture handed to the encoder, so its pixels can differ slightly from those in
    // the JPEG.
    return t;
}
