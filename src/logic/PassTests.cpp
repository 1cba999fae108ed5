/*
 * Answers the step's questions about one frame by cutting regions and judging templates against
 * them. A test cuts its crop, tells the observer, looks for a kept judgement and only then scores,
 * keeping the new result in the memo if there is one.
 */
#include "logic/PassTests.h"

#include <iostream>

#include <opencv2/imgproc.hpp>

#include "logic/ScreenLayout.h"
#include "logic/TemplateScore.h"
#include "program/Failure.h"
#include "texts/CoreTexts.h"

// The arguments are held by reference or pointer, not copied, so they must outlive this object.
PassTests::PassTests(const PassFrame& frame, const ConfCoordinate& table, const WorkFolders& folders,
                     TemplateReader& templates, JudgementMemo* memo, const TestSeen* seen,
                     MatchScores::CropSpectra* spectra)
    : frame_(frame),
      table_(table),
      folders_(folders),
      templates_(templates),
      memo_(memo),
      seen_(seen),
      spectra_(spectra) {}

cv::Mat PassTests::cut(const std::string& region) {
    const Coordinate& c = table_.at(region);
    if (frame_.empty()) throw Failure(FailureKind::NoFrameYet, "no frame has been stored yet");
    return frame_.cut(c);
}

bool PassTests::test(const std::string& path, double accuracy, const std::string& region, bool thresholded) {
    const cv::Mat crop = cut(region);
    if (seen_ && *seen_) (*seen_)(path, region, thresholded, crop);
    const std::shared_ptr<MatchScores::Template> prepared = templates_.prepared(path);
    const cv::Mat greyTemplate = prepared ? prepared->grey() : cv::Mat();
    // The same crop and template as last time give the same judgement.
    std::string key;
    const TemplateScore::Judgement* kept = nullptr;
    // Without template pixels the memo is bypassed, both here and when keeping the result.
    if (memo_ && !greyTemplate.empty()) {
        key = path;
        // The flag is part of the key because a thresholded and a plain test of the same crop are
        // judged differently; the newlines keep path, flag and region apart. The accuracy is left
        // out since it is applied only at the end.
        key += thresholded ? "\n1\n" : "\n0\n";
        key += region;
        kept = memo_->find(key, crop, greyTemplate);
    }
    // The prepared template's statistics and spectrum, and the crop's
    // spectra kept for the next template in the same crop: the same
    // judgement as the plain call's, score for score.
    MatchScores::CropSpectra ownSpectra;
    // The spectra key holds region and flag but no template path, which lets different templates
    // share one crop's spectra. Without a shared store, ownSpectra serves this call alone.
    const TemplateScore::Judgement j =
        kept       ? *kept
        : prepared ? TemplateScore::judge(crop, *prepared, thresholded, spectra_ ? *spectra_ : ownSpectra,
                                          region + (thresholded ? "\n1" : "\n0"))
                   : TemplateScore::judge(crop, greyTemplate, thresholded);
    if (!kept && memo_ && !greyTemplate.empty()) memo_->keep(key, crop, greyTemplate, j);
    if (j.status == TemplateScore::Status::Missing) {
        if (tellMissing) std::cout << path << CoreTexts::templateMissing << std::endl;
        return false;
    }
    // A judgement is kept along with its failure, so a repeated test raises the same exception
    // again without scoring.
    if (j.failure) std::rethrow_exception(j.failure);
    // The accuracy is compared afresh each time, so one kept judgement can pass at a low accuracy
    // and fail at a higher one.
    return j.passes(accuracy);
}

bool PassTests::passes(const TemplateCatalogue::TemplateTest& t, const std::string& region) {
    return test(TemplateCatalogue::path(t, folders_), t.accuracy, region, t.thresholded);
}

bool PassTests::probesLit() {
    if (frame_.empty()) throw Failure(FailureKind::NoFrameYet, "no frame has been stored yet");
    return probesLit(frame_);
}

bool PassTests::probesLit(const PassFrame& frame) {
    using namespace ScreenLayout;
    for (int n = 0; n < slotCount; ++n) {
        const cv::Mat window = frame.cut(probeWindow(n));
        if (window.empty()) continue;
        cv::Mat mask;
        // A pixel is counted only when its three channels all reach nearWhiteLow; one darker
        // channel leaves it out.
        cv::inRange(window, cv::Scalar::all(nearWhiteLow), cv::Scalar::all(255), mask);
        // Every near-white pixel keeps three non-zero channel values.
        const int measure = 3 * cv::countNonZero(mask);
        // Strictly more than the limit is needed, in channel values rather than pixels: 100
        // near-white pixels measure 300. The first window over it settles the answer.
        if (measure > nearWhiteLimit) return true;
    }
    return false;
}
