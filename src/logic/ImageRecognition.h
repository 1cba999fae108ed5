#pragma once

#include <functional>
#include <mutex>
#include <string>

#include <opencv2/core.hpp>

#include "files/WorkFolders.h"
#include "logic/JudgementMemo.h"
#include "logic/MatchStep.h"
#include "logic/PassFrame.h"
#include "logic/PassTests.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateReader.h"
#include "other/ConfCoordinate.h"

// Template matcher and pick-strip writer. Holds the region table and the
// current frame. Everything except setImg/getImg runs on the worker thread.
// The tests read their frame through a PassFrame, region by region.
class ImageRecognition {
public:
    // Loads the region table from the working folder's region file and adds
    // the derived regions banme2..banme6. Throws DataFileError when the file is
    // unusable or has no banme1. Templates are read from, and the pick strip
    // written to, the same working folder's folders.
    explicit ImageRecognition(const WorkFolders& folders);

    // Adds the pick-number regions of slots 1..5 (banme2..banme6) from the
    // top slot's banme1, one slot pitch apart (addDerivedPickRegions).
    void initBanme();

    // Replaces the current frame under the frame lock: a decoded picture, or
    // the frame of a pass as it reads it (decoded only as far as read).
    void setImg(cv::Mat frame);
    void setImg(PassFrame frame);
    // The current frame, whole (empty before the first, and for a frame that
    // fails to decode): a frame decoded only in part is decoded the rest of
    // the way from its bytes. Any thread.
    cv::Mat getImg() const;
    // The current frame as a pass reads it, taken under the frame lock.
    PassFrame passFrame() const;

    // The tool's tests on the frame of a pass, for the step: the template
    // tests (with the memo of still scenes and testSeen), the probes and the
    // cuts. Valid while `frame` and this object live.
    PassTests tests(const PassFrame& frame);

    // The tests and actions below come twice: on the frame a pass hands down,
    // and, without one, on the current frame (taken once under the frame
    // lock). Either throws NoFrameYet for an empty frame.

    // Plain test: crop and template to grey with COLOR_RGB2GRAY, TM_CCOEFF_NORMED.
    bool isExistImage(const std::string& tempImgName, double accuracy, const std::string& coordName);
    bool isExistImage(const PassFrame& frame, const std::string& tempImgName, double accuracy,
                      const std::string& coordName);
    // Thresholded test: crop COLOR_BGR2GRAY + THRESH_TOZERO 240, template COLOR_RGB2GRAY.
    bool isExistImageNitika(const std::string& tempImgName, double accuracy, const std::string& coordName);
    bool isExistImageNitika(const PassFrame& frame, const std::string& tempImgName, double accuracy,
                            const std::string& coordName);
    // Writes the crop of a region as JPEG quality 95; a failed write is ignored.
    void saveCapture(const std::string& coordName, const std::string& savePath);
    void saveCapture(const PassFrame& frame, const std::string& coordName, const std::string& savePath);

    // Pick-order reader helpers.
    bool recognizeBanmeUmu();
    bool recognizeBanmeUmu(const PassFrame& frame);
    // The near-white test on any frame (PassTests::probesLit).
    static bool probesLit(const PassFrame& frame);
    int sensyutuNumRecognition(int banme);
    int sensyutuNumRecognition(const PassFrame& frame, int banme);
    // One template of the catalogue in one of its regions, by its own test and
    // accuracy.
    bool isExistTemplate(const TemplateCatalogue::TemplateTest& t, const std::string& coordName);
    bool isExistTemplate(const PassFrame& frame, const TemplateCatalogue::TemplateTest& t,
                         const std::string& coordName);
    // Writes the pick strip of `count` picks of `sensyutuPoke` from the party
    // image `party`. Throws when the strip cannot be written; false (nothing
    // written, one line on standard error) when another program kept the old
    // strip open through every retry, so that the caller tries again on its
    // next pass.
    bool createMyPokeImage(const cv::Mat& party, const ScreenLayout::PickList& sensyutuPoke, int count);
    // Writes the 1 x 1 black strip of a new selection.
    void initMyPokeImage();
    // The pick reader's stores, on the match state that the step carries
    // from pass to pass (its one value): the party image becomes `party`,
    // the region "mySensyutu" of the frame in which the selection screen was
    // recognised; the recorded count becomes `num`, the count of the pick
    // list stored last. The tool's step carries its effects out through them.
    static void setMyPartyImg(MatchStep::MatchState& match, const cv::Mat& party);
    static void setBeforeBanmeCount(MatchStep::MatchState& match, int num);

    // The working folder whose templates and output folder are used.
    const WorkFolders& folders() const { return folders_; }

    // Told of every template test before it is judged: the template file,
    // the region, whether the test is thresholded, and the crop (a view into
    // the frame). The benchmark records the step's own tests this way, to
    // time them one by one; empty, nobody is told.
    PassTests::TestSeen testSeen;

    ConfCoordinate coords;

private:
    // The current frame; throws when no frame has been stored yet.
    PassFrame currentFrame() const;

    PassFrame img;
    mutable std::mutex imgLock;
    WorkFolders folders_;
    TemplateReader templates_;
    JudgementMemo judgements_;  // the tests' last judgements, for a still scene
    MatchScores::CropSpectra spectra_;  // the last crops' spectra, for the next template in the same crop
};
