#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "logic/TemplateCatalogue.h"
#include "other/ConfCoordinate.h"
#include "files/WorkFolders.h"

// Making a template picture from a rectangle of a screenshot: the rectangle
// itself, the picture that the template's test compares, the template file
// as the tool reads it, and checks of the rectangle against the regions the
// template is tested in. Shared by the template cutter program and the
// calibration studio.
namespace TemplateCut {

// Where a rectangle (left, top, width, height) lies in a picture.
enum class Fit {
    Inside,   // wholly inside, at least 1 x 1
    Empty,    // width or height below 1
    Outside,  // reaches beyond the picture
};
Fit fit(const cv::Size& picture, long long left, long long top, long long width, long long height);

// A copy of the part of `rect` that lies inside `picture`; empty when none
// does.
cv::Mat cut(const cv::Mat& picture, const cv::Rect& rect);

// What the thresholded test keeps of a blue-green-red picture: pixels whose
// grey value (COLOR_BGR2GRAY) is above the test's threshold keep their
// colour, all others become black. The templates of the thresholded tests
// are saved this way.
cv::Mat whiteOnBlack(const cv::Mat& bgr);

// The crop as `test` compares it on the screen: grey by the plain test's code
// (TemplateScore::plainGrey), or for a thresholded test the thresholded crop
// (TemplateScore::nitikaCrop). Empty for an empty crop.
cv::Mat seenByTest(const cv::Mat& bgrCrop, const TemplateCatalogue::TemplateTest& test);

// The picture that save() writes for `test`: the crop itself, or white on
// black for a thresholded test.
cv::Mat templatePicture(const cv::Mat& bgrCrop, const TemplateCatalogue::TemplateTest& test);

// Whether the template file of `test` exists in the template folders of
// `folders` (a file, whatever its content).
bool exists(const TemplateCatalogue::TemplateTest& test, const WorkFolders& folders);

// Writes templatePicture(bgrCrop, test) as the template file of `test`
// (TemplateCatalogue::path) as a JPEG of ImageFile::jpegQuality, whole: a reader sees
// the old file or the new one, and a failed save leaves the old file (or
// none). The folder is not made. Throws Failure: OutputFolderMissing when the
// template folder does not exist, DiskFull, or FileWriteFailed (an empty
// crop among others); the subject is the file.
void save(const cv::Mat& bgrCrop, const TemplateCatalogue::TemplateTest& test, const WorkFolders& folders);

// The template of `test` as the tests would read it back after save(): the
// template picture encoded as save() encodes it, decoded, and made grey as
// TemplateReader makes a file grey. Empty for an empty crop.
cv::Mat greyAsSaved(const cv::Mat& bgrCrop, const TemplateCatalogue::TemplateTest& test);

// What replacing a template's file would cost on pictures that the old one
// matches: the places (a picture, or for a pick-number template a party
// slot of a picture) where the old template matches, and of those, the ones
// where the new template would not.
struct ReplacementLoss {
    int matched = 0;
    int lost = 0;
};
// Adds the places of one frame (1920 x 1080) to `loss`: `oldGrey` tested in
// `test`'s regions of `now` (the regions as they are), `newGrey` in those of
// `after` (the regions as they will be). Both grey as TemplateReader gives
// them; an empty old template matches nowhere. By the tool's own tests.
void addReplacementLoss(const cv::Mat& frame, const TemplateCatalogue::TemplateTest& test, const ConfCoordinate& now,
                        const ConfCoordinate& after, const cv::Mat& oldGrey, const cv::Mat& newGrey,
                        ReplacementLoss& loss);

// A reason why a rectangle cut as the template of a test would not be found
// in a region the template is tested in.
struct RegionNote {
    enum class Kind {
        LargerThanRegion,  // the rectangle is wider or higher than the region's crop
        OutsideRegions,    // the rectangle lies inside none of the regions
    };
    Kind kind;
    std::string region;  // LargerThanRegion: the region; OutsideRegions: the regions, joined by ", "
    cv::Size regionSize;  // LargerThanRegion: the region's crop
};
// Checks `rect` of a picture of `pictureSize` against the regions of `test`
// found in `table` (regions missing from the table are left out; no note
// when none is there). The regions are cut by the crop rule.
std::vector<RegionNote> checkAgainstRegions(const ConfCoordinate& table, const TemplateCatalogue::TemplateTest& test,
                                            const cv::Rect& rect, const cv::Size& pictureSize);

}  // namespace TemplateCut
