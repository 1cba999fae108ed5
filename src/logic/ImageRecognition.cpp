#include "logic/ImageRecognition.h"

#include <iostream>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "logic/PassFiles.h"
#include "logic/PickDecision.h"
#include "logic/PickRegions.h"
#include "logic/PickStrip.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateScore.h"
#include "logic/Crop.h"
#include "program/Failure.h"
#include "texts/CoreTexts.h"

using namespace ScreenLayout;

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

cv::Mat ImageRecognition::cutRegion(const cv::Mat& frame, const std::string& coordName) const {
    const Coordinate& c = coords.at(coordName);
    if (frame.empty()) throw Failure(FailureKind::NoFrameYet, "no frame has been stored yet");
    return Crop::cut(frame, c);
}

bool ImageRecognition::testRegion(const cv::Mat& frame, const std::string& path, double accuracy,
                                  const std::string& coordName, bool thresholded) {
    const cv::Mat crop = cutRegion(frame, coordName);
    if (testSeen) testSeen(path, coordName, thresholded, crop);
    const std::shared_ptr<MatchScores::Template> prepared = templates_.prepared(path);
    const cv::Mat greyTemplate = prepared ? prepared->grey() : cv::Mat();
    // The same crop and template as last time give the same judgement.
    std::string key = path;
    key += thresholded ? "\n1\n" : "\n0\n";
    key += coordName;
    const TemplateScore::Judgement* kept = greyTemplate.empty() ? nullptr : judgements_.find(key, crop, greyTemplate);
    const TemplateScore::Judgement j =
        kept       ? *kept
        : prepared ? TemplateScore::judge(crop, *prepared, thresholded, spectra_, coordName + (thresholded ? "\n1" : "\n0"))
                   : TemplateScore::judge(crop, greyTemplate, thresholded);
    if (!kept && !greyTemplate.empty()) judgements_.keep(key, crop, greyTemplate, j);
    if (j.status == TemplateScore::Status::Missing) {
        std::cout << path << CoreTexts::templateMissing << std::endl;
        return false;
    }
    if (j.failure) std::rethrow_exception(j.failure);
    return j.passes(accuracy);
}

bool ImageRecognition::isExistImage(const std::string& tempImgName, double accuracy, const std::string& coordName) {
    return isExistImage(getImg(), tempImgName, accuracy, coordName);
}

bool ImageRecognition::isExistImage(const cv::Mat& frame, const std::string& tempImgName, double accuracy,
                                    const std::string& coordName) {
    return testRegion(frame, tempImgName, accuracy, coordName, false);
}

bool ImageRecognition::isExistImageNitika(const std::string& tempImgName, double accuracy,
                                          const std::string& coordName) {
    return isExistImageNitika(getImg(), tempImgName, accuracy, coordName);
}

bool ImageRecognition::isExistImageNitika(const cv::Mat& frame, const std::string& tempImgName, double accuracy,
                                          const std::string& coordName) {
    return testRegion(frame, tempImgName, accuracy, coordName, true);
}

void ImageRecognition::saveCapture(const std::string& coordName, const std::string& savePath) {
    saveCapture(getImg(), coordName, savePath);
}

void ImageRecognition::saveCapture(const cv::Mat& frame, const std::string& coordName, const std::string& savePath) {
    cv::Mat crop = cutRegion(frame, coordName);
    if (crop.empty())
        throw Failure(FailureKind::EmptyCrop, "region \"" + coordName + "\" cuts nothing from the frame; " + savePath + " not written",
                      coordName);
    PassFiles::writeCapture(savePath, crop);
}

void ImageRecognition::setMyPartyImg() { setMyPartyImg(getImg()); }

void ImageRecognition::setMyPartyImg(const cv::Mat& frame) { myPartyImg = cutRegion(frame, partyRegion); }

bool ImageRecognition::recognizeBanmeUmu() { return probesLit(currentFrame()); }

bool ImageRecognition::recognizeBanmeUmu(const cv::Mat& frame) {
    if (frame.empty()) throw Failure(FailureKind::NoFrameYet, "no frame has been stored yet");
    return probesLit(frame);
}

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

int ImageRecognition::sensyutuNumRecognition(int banme) { return sensyutuNumRecognition(getImg(), banme); }

int ImageRecognition::sensyutuNumRecognition(const cv::Mat& frame, int banme) {
    return PickDecision::slotOfPick(banme, [&](const TemplateCatalogue::TemplateTest& t, const std::string& region) {
        return isExistTemplate(frame, t, region);
    });
}

bool ImageRecognition::isExistTemplate(const TemplateCatalogue::TemplateTest& t, const std::string& coordName) {
    return isExistTemplate(getImg(), t, coordName);
}

bool ImageRecognition::isExistTemplate(const cv::Mat& frame, const TemplateCatalogue::TemplateTest& t,
                                       const std::string& coordName) {
    return testRegion(frame, TemplateCatalogue::path(t, folders_), t.accuracy, coordName, t.thresholded);
}

bool ImageRecognition::createMyPokeImage(const ScreenLayout::PickList& sensyutuPoke, int count) {
    if (beforeBanmeCount == count) return true;
    if (count < 0 || count > ScreenLayout::pickCount) throw std::invalid_argument("pick count out of range: " + std::to_string(count));
    if (myPartyImg.empty()) throw Failure(FailureKind::EmptyCrop, "the party image is empty; no pick strip made", partyRegion);

    const cv::Mat canvas = PickStrip::compose(myPartyImg, sensyutuPoke, count);
    return PassFiles::writeStrip(folders_, canvas);
}

void ImageRecognition::initMyPokeImage() { PassFiles::writeStrip(folders_, cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(0))); }

void ImageRecognition::setBeforeBanmeCount(int num) { beforeBanmeCount = num; }
