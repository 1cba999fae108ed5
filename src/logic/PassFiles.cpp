/*
 * Writes a pass's pictures as JPEG files and decides which write failures may end the pass. Both
 * functions catch Failure alone, so other exceptions reach the caller.
 */
#include "logic/PassFiles.h"

#include "logic/TemplateCatalogue.h"
#include "program/Failure.h"
#include "files/ImageFile.h"
#include "program/LogCategories.h"

namespace PassFiles {

void writeCapture(const std::string& path, const cv::Mat& crop) {
    try {
        ImageFile::writeJpeg(path, crop, ImageFile::jpegQuality);
    } catch (const Failure& e) {
        qCWarning(zekuRecognition, "%s", e.what());
    }
}

bool writeStrip(const WorkFolders& folders, const cv::Mat& canvas) {
    try {
        ImageFile::writeJpeg(TemplateCatalogue::outputPath(TemplateCatalogue::stripFile, folders), canvas,
                             ImageFile::jpegQuality);
        return true;
    } catch (const Failure& e) {
        // Only a busy file is tolerated; the bare throw passes on the same Failure with its kind
        // intact.
        if (e.kind() != FailureKind::FileBusy) throw;
        qCWarning(zekuRecognition, "%s", e.what());
        return false;
    }
}

}  // namespace PassFiles
