#include "logic/ImageRecognition.h"

#include <iostream>
#include <stdexcept>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "logic/PickDecision.h"
#include "logic/PickRegions.h"
#include "logic/PickStrip.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateScore.h"
#include "other/Crop.h"
#include "other/Failure.h"
#include "other/ImageFile.h"
#include "other/LogCategories.h"

using namespace ScreenLayout;

namespace {

constexpr int kJpegQuality = 95;

// Writes the strip; unlike a capture, a failed write is an error (a Failure
// that tells a missing folder and a full disk apart), except when another
// program (OBS reading it) kept the old file through every retry: that gives
// false with one line on standard error, and the run goes on.
bool writeStrip(const WorkFolders& folders, const cv::Mat& canvas) {
    try {
        ImageFile::writeJpeg(TemplateCatalogue::outputPath(TemplateCatalogue::stripFile, folders), canvas,
                             kJpegQuality);
        return true;
    } catch (const Failure& e) {
        if (e.kind() != FailureKind::FileBusy) throw;
        qCWarning(zekuRecognition, "%s", e.what());
        return false;
    }
}

}  // namespace

ImageRecognition::ImageRecognition(const WorkFolders& folders) : coords(folders.regionFile()), folders_(folders) {
    initBanme();
    beforeBanmeCount = 0;
}

void ImageRecognition::initBanme() { addDerivedPickRegions(coords, folders_.regionFile()); }

void ImageRecognition::setImg(cv::Mat frame) {
    std::lock_guard<std::mutex> lock(imgLock);
    img = std::move(frame);
}

cv::Mat ImageRecognition::getImg() const {
    std::lock_guard<std::mutex> lock(imgLock);
    return img;
}

cv::Mat ImageRecognition::currentFrame() const {
    cv::Mat frame = getImg();
    if (frame.empty()) throw Failure(FailureKind::NoFrameYet, "no frame has been stored yet");
    return frame;
}

cv::Mat ImageRecognition::readTemplate(const std::string& path) {
    cv::Mat t = templates_.grey(path);
    if (t.empty()) std::cout << path << "が見つかりません" << std::endl;
    return t;
}

cv::Mat ImageRecognition::cutRegion(const std::string& coordName) const {
    const Coordinate& c = coords.at(coordName);
    return Crop::cut(currentFrame(), c);
}

bool ImageRecognition::isExistImage(const std::string& tempImgName, double accuracy, const std::string& coordName) {
    cv::Mat crop = cutRegion(coordName);
    // The template is read before the crop is converted, so a missing
    // template is reported even when the crop is empty.
    cv::Mat templ = readTemplate(tempImgName);
    if (templ.empty()) return false;
    // Both sides use the red-first code on blue-first data: the same weights
    // on both, which is what the templates were made for.
    return TemplateScore::best(TemplateScore::plainGrey(crop), templ) >= accuracy;
}

bool ImageRecognition::isExistImageNitika(const std::string& tempImgName, double accuracy,
                                          const std::string& coordName) {
    cv::Mat crop = cutRegion(coordName);
    // The crop gets the true grey weights and keeps only its brightest
    // pixels; the template (white text on black) is converted as in the
    // plain test and not thresholded.
    cv::Mat greyCrop = TemplateScore::nitikaCrop(crop);
    cv::Mat templ = readTemplate(tempImgName);
    if (templ.empty()) return false;
    return TemplateScore::best(greyCrop, templ) >= accuracy;
}

void ImageRecognition::saveCapture(const std::string& coordName, const std::string& savePath) {
    cv::Mat crop = cutRegion(coordName);
    if (crop.empty())
        throw Failure(FailureKind::EmptyCrop, "region \"" + coordName + "\" cuts nothing from the frame; " + savePath + " not written",
                      coordName);
    // A capture that cannot be written is skipped with one line on standard
    // error; the pass goes on.
    try {
        ImageFile::writeJpeg(savePath, crop, kJpegQuality);
    } catch (const Failure& e) {
        qCWarning(zekuRecognition, "%s", e.what());
    }
}

void ImageRecognition::setMyPartyImg() { myPartyImg = cutRegion(partyRegion); }

bool ImageRecognition::recognizeBanmeUmu() { return probesLit(currentFrame()); }

bool ImageRecognition::probesLit(const cv::Mat& frame) {
    for (int n = 0; n < slotCount; ++n) {
        cv::Mat window = Crop::cut(frame, probeWindow(n));
        if (window.empty()) continue;
        cv::Mat mask;
        cv::inRange(window, cv::Scalar::all(nearWhiteLow), cv::Scalar::all(255), mask);
        // Every near-white pixel keeps three non-zero channel values.
        const int measure = 3 * cv::countNonZero(mask);
        if (measure > nearWhiteLimit) return true;
    }
    return false;
}

int ImageRecognition::sensyutuNumRecognition(int banme) {
    return PickDecision::slotOfPick(banme, [this](const TemplateCatalogue::TemplateTest& t, const std::string& region) {
        return isExistTemplate(t, region);
    });
}

bool ImageRecognition::isExistTemplate(const TemplateCatalogue::TemplateTest& t, const std::string& coordName) {
    const std::string path = TemplateCatalogue::path(t, folders_);
    return t.thresholded ? isExistImageNitika(path, t.accuracy, coordName) : isExistImage(path, t.accuracy, coordName);
}

bool ImageRecognition::createMyPokeImage(const std::array<int, 4>& sensyutuPoke, int count) {
    if (beforeBanmeCount == count) return true;
    if (count < 0 || count > 4) throw std::invalid_argument("pick count out of range: " + std::to_string(count));
    if (myPartyImg.empty()) throw Failure(FailureKind::EmptyCrop, "the party image is empty; no pick strip made", partyRegion);

    const cv::Mat canvas = PickStrip::compose(myPartyImg, sensyutuPoke, count);
    return writeStrip(folders_, canvas);
}

void ImageRecognition::initMyPokeImage() { writeStrip(folders_, cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(0))); }

void ImageRecognition::setBeforeBanmeCount(int num) { beforeBanmeCount = num; }
