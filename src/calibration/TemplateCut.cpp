/*
 * Turns a rectangle of a screenshot into a template picture and measures how that picture would do
 * in the tests. A crop from cut() goes through templatePicture(), which save() writes to the
 * template file and greyAsSaved() takes through JPEG in memory, leaving the file alone. The grey
 * result can then stand as the new template in addReplacementLoss(), which adds to the caller's
 * counts. Nothing is kept between calls.
 */
#include "calibration/TemplateCut.h"

#include <vector>

#include <QFileInfo>
#include <QString>


#include "logic/TemplateScore.h"
#include "files/JpegCodec.h"
#include "logic/Crop.h"
#include "files/ImageFile.h"

namespace TemplateCut {

Fit fit(const cv::Size& picture, long long left, long long top, long long width, long long height) {
    if (width <= 0 || height <= 0) return Fit::Empty;
    // Each bound is compared on its own, so that huge values cannot overflow.
    if (left < 0 || top < 0 || left > picture.width || top > picture.height || width > picture.width - left ||
        height > picture.height - top)
        return Fit::Outside;
    // In a picture 1920 wide, left 1900 leaves 20 columns: width 20 fits, 21 does not. Left 1920
    // passes its own bound but leaves 0, too few for any width.
    return Fit::Inside;
}

cv::Mat cut(const cv::Mat& picture, const cv::Rect& rect) {
    const cv::Rect inside = rect & cv::Rect(0, 0, picture.cols, picture.rows);
    if (inside.empty()) return cv::Mat();
    // A cv::Mat of a rectangle shares the picture's pixels; the clone keeps the crop unchanged
    // when the picture is written to later.
    return picture(inside).clone();
}

cv::Mat whiteOnBlack(const cv::Mat& bgr) {
    // The thresholded crop is non-zero exactly where a pixel is kept.
    const cv::Mat kept = TemplateScore::nitikaCrop(bgr) > 0;
    cv::Mat out(bgr.size(), bgr.type(), cv::Scalar::all(0));
    // copyTo keeps `out` because its size and type already match, so pixels outside the mask stay
    // black.
    bgr.copyTo(out, kept);
    return out;
}

cv::Mat seenByTest(const cv::Mat& bgrCrop, const TemplateCatalogue::TemplateTest& test) {
    if (bgrCrop.empty()) return cv::Mat();
    return TemplateScore::greyCrop(bgrCrop, test.thresholded);
}

cv::Mat templatePicture(const cv::Mat& bgrCrop, const TemplateCatalogue::TemplateTest& test) {
    if (bgrCrop.empty()) return cv::Mat();
    return test.thresholded ? whiteOnBlack(bgrCrop) : bgrCrop;
}

bool exists(const TemplateCatalogue::TemplateTest& test, const WorkFolders& folders) {
    return QFileInfo(QString::fromStdString(TemplateCatalogue::path(test, folders))).isFile();
}

void save(const cv::Mat& bgrCrop, const TemplateCatalogue::TemplateTest& test, const WorkFolders& folders) {
    ImageFile::writeJpeg(TemplateCatalogue::path(test, folders), templatePicture(bgrCrop, test),
                         ImageFile::jpegQuality);
}

cv::Mat greyAsSaved(const cv::Mat& bgrCrop, const TemplateCatalogue::TemplateTest& test) {
    const cv::Mat picture = templatePicture(bgrCrop, test);
    if (picture.empty()) return cv::Mat();
    std::vector<unsigned char> bytes;
    cv::Mat decoded;
    // JPEG changes pixel values, so the comparison needs this round trip at the quality save()
    // uses. A failure on either side gives an empty picture, which addReplacementLoss() counts as
    // matching nowhere.
    if (!JpegCodec::encode(picture, ImageFile::jpegQuality, bytes) || !JpegCodec::decode(bytes.data(), bytes.size(), decoded))
        return cv::Mat();
    return TemplateScore::plainGrey(decoded);
}

void addReplacementLoss(const cv::Mat& frame, const TemplateCatalogue::TemplateTest& test, const ConfCoordinate& now,
                        const ConfCoordinate& after, const cv::Mat& oldGrey, const cv::Mat& newGrey,
                        ReplacementLoss& loss) {
    if (oldGrey.empty()) return;
    for (const auto& region : test.regions) {
        // Only places the old template matches are counted, so `lost` never exceeds `matched`:
        // with 3 old matches, 2 of them kept, they grow by 3 and 1.
        if (!TemplateScore::judge(frame, now, test, region, oldGrey).matched(test.accuracy)) continue;
        ++loss.matched;
        if (newGrey.empty() || !TemplateScore::judge(frame, after, test, region, newGrey).matched(test.accuracy))
            ++loss.lost;
    }
}

std::vector<RegionNote> checkAgainstRegions(const ConfCoordinate& table, const TemplateCatalogue::TemplateTest& test,
                                            const cv::Rect& rect, const cv::Size& pictureSize) {
    std::vector<RegionNote> notes;
    bool insideOne = false;
    std::string searched;
    for (const auto& region : test.regions) {
        auto it = table.dicCoord.find(region);
        if (it == table.dicCoord.end()) continue;
        const cv::Rect r = Crop::rect(it->second, pictureSize.height, pictureSize.width);
        searched += (searched.empty() ? "" : ", ") + region;
        if (rect.width > r.width || rect.height > r.height)
            notes.push_back({RegionNote::Kind::LargerThanRegion, region, r.size()});
        // The overlap equals `rect` only when the region holds all of it; one such region is
        // enough to prevent the OutsideRegions note.
        if ((rect & r) == rect) insideOne = true;
    }
    if (!insideOne && !searched.empty()) notes.push_back({RegionNote::Kind::OutsideRegions, searched, cv::Size()});
    return notes;
}

}  // namespace TemplateCut
