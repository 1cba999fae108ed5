/*
 * Runs the template tests, cuts and pick reading on a frame, and writes captures and the pick
 * strip through PassFiles. The current frame is replaced and copied out under imgLock; a test
 * called without a frame takes that copy once and works on it. The template tests go through a
 * PassTests built for the call over this object's region table, templates, memo and spectra, so
 * what those hold carries over from one test to the next.
 */
#include "logic/ImageRecognition.h"

#include <stdexcept>

#include "logic/PassFiles.h"
#include "logic/PickDecision.h"
#include "logic/PickRegions.h"
#include "logic/PickStrip.h"
#include "program/Failure.h"

using namespace ScreenLayout;

// coords is declared before folders_ and so is built first; it has to read the parameter, as the
// member does not exist yet.
ImageRecognition::ImageRecognition(const WorkFolders& folders) : coords(folders.regionFile()), folders_(folders) {
    initBanme();
}

void ImageRecognition::initBanme() { addDerivedPickRegions(coords, folders_.regionFile()); }

// The explicit PassFrame selects the other overload; a bare cv::Mat would call this one again.
void ImageRecognition::setImg(cv::Mat frame) { setImg(PassFrame(std::move(frame))); }

void ImageRecognition::setImg(PassFrame frame) {
    std::lock_guard<std::mutex> lock(imgLock);
    img = std::move(frame);
}

// Returns a copy, so a test goes on with the frame it took when setImg() puts in the next one.
PassFrame ImageRecognition::passFrame() const {
    std::lock_guard<std::mutex> lock(imgLock);
    return img;
}

// The rest of a frame decoded in part is decoded outside the frame lock, so
// that the pass's next setImg does not wait for it.
cv::Mat ImageRecognition::getImg() const { return passFrame().whole(); }

PassFrame ImageRecognition::currentFrame() const {
    PassFrame frame = passFrame();
    if (frame.empty()) throw Failure(FailureKind::NoFrameYet, "no frame has been stored yet");
    return frame;
}

// The PassTests is given members that imgLock does not guard, the memo and the spectra among them,
// so tests must not run on two threads at once.
PassTests ImageRecognition::tests(const PassFrame& frame) {
    return PassTests(frame, coords, folders_, templates_, &judgements_, &testSeen, &spectra_);
}

bool ImageRecognition::isExistImage(const std::string& tempImgName, double accuracy, const std::string& coordName) {
    return isExistImage(passFrame(), tempImgName, accuracy, coordName);
}

bool ImageRecognition::isExistImage(const PassFrame& frame, const std::string& tempImgName, double accuracy,
                                    const std::string& coordName) {
    return tests(frame).test(tempImgName, accuracy, coordName, false);
}

bool ImageRecognition::isExistImageNitika(const std::string& tempImgName, double accuracy,
                                          const std::string& coordName) {
    return isExistImageNitika(passFrame(), tempImgName, accuracy, coordName);
}

bool ImageRecognition::isExistImageNitika(const PassFrame& frame, const std::string& tempImgName, double accuracy,
                                          const std::string& coordName) {
    return tests(frame).test(tempImgName, accuracy, coordName, true);
}

void ImageRecognition::saveCapture(const std::string& coordName, const std::string& savePath) {
    saveCapture(passFrame(), coordName, savePath);
}

void ImageRecognition::saveCapture(const PassFrame& frame, const std::string& coordName, const std::string& savePath) {
    const cv::Mat crop = tests(frame).cut(coordName);
    // Thrown before the write, so a file already at savePath stays as it was.
    if (crop.empty())
        throw Failure(FailureKind::EmptyCrop, "region \"" + coordName + "\" cuts nothing from the frame; " + savePath + " not written",
                      coordName);
    PassFiles::writeCapture(savePath, crop);
}

// currentFrame() refuses an empty frame here, before the static test sees it.
bool ImageRecognition::recognizeBanmeUmu() { return probesLit(currentFrame()); }

bool ImageRecognition::recognizeBanmeUmu(const PassFrame& frame) { return tests(frame).probesLit(); }

bool ImageRecognition::probesLit(const PassFrame& frame) { return PassTests::probesLit(frame); }

int ImageRecognition::sensyutuNumRecognition(int banme) { return sensyutuNumRecognition(passFrame(), banme); }

// One PassTests serves all the templates tried for this pick. The lambda holds `t` by reference
// and is good only until this call returns.
int ImageRecognition::sensyutuNumRecognition(const PassFrame& frame, int banme) {
    PassTests t = tests(frame);
    return PickDecision::slotOfPick(banme, [&t](const TemplateCatalogue::TemplateTest& test, const std::string& region) {
        return t.passes(test, region);
    });
}

bool ImageRecognition::isExistTemplate(const TemplateCatalogue::TemplateTest& t, const std::string& coordName) {
    return isExistTemplate(passFrame(), t, coordName);
}

bool ImageRecognition::isExistTemplate(const PassFrame& frame, const TemplateCatalogue::TemplateTest& t,
                                       const std::string& coordName) {
    return tests(frame).passes(t, coordName);
}

bool ImageRecognition::createMyPokeImage(const cv::Mat& party, const ScreenLayout::PickList& sensyutuPoke, int count) {
    // 0 and pickCount itself are both accepted. Both checks come before the strip is composed, so
    // refused input leaves the strip on disk untouched.
    if (count < 0 || count > ScreenLayout::pickCount) throw std::invalid_argument("pick count out of range: " + std::to_string(count));
    if (party.empty()) throw Failure(FailureKind::EmptyCrop, "the party image is empty; no pick strip made", partyRegion);
    return PassFiles::writeStrip(folders_, PickStrip::compose(party, sensyutuPoke, count));
}

void ImageRecognition::setMyPartyImg(MatchStep::MatchState& match, const cv::Mat& party) { match.myPartyImg = party; }

void ImageRecognition::setBeforeBanmeCount(MatchStep::MatchState& match, int num) { match.beforeBanmeCount = num; }

void ImageRecognition::initMyPokeImage() { PassFiles::writeStrip(folders_, cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(0))); }
