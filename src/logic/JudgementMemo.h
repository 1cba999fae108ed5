#pragma once

#include <string>
#include <unordered_map>

#include <opencv2/core.hpp>

#include "logic/TemplateScore.h"

// The last judgement of each template test (a template in a region, by its
// kind of test), kept with what it was made from: the crop's pixels and the
// grey template. The judgement depends on nothing else, so a test that meets
// the same pixels and the same template again (a still scene: a menu, a
// paused picture) has the same answer, and the matching is not run again.
// Any pixel that differs, or a template file whose bytes changed, makes a new
// judgement.
//
// Bound: one copy of the crop per test that the tool runs (for the shipped
// regions about 3.7 MB in all: six screen tests and 24 pick-number tests).
// Used by one thread.
class JudgementMemo {
public:
    // The judgement kept for `key`, when `crop` holds the same pixels and
    // `greyTemplate` is the same picture (TemplateReader gives the same one
    // while the file's bytes stay the same); null otherwise.
    const TemplateScore::Judgement* find(const std::string& key, const cv::Mat& crop,
                                         const cv::Mat& greyTemplate) const;
    // Keeps `judgement` for `key`, made from `crop` and `greyTemplate`.
    void keep(const std::string& key, const cv::Mat& crop, const cv::Mat& greyTemplate,
              const TemplateScore::Judgement& judgement);

private:
    struct Entry {
        cv::Mat crop;           // a copy: the frame's pixels are not held
        cv::Mat greyTemplate;   // shared with TemplateReader, and so never reused at another address
        TemplateScore::Judgement judgement;
    };
    std::unordered_map<std::string, Entry> entries_;
};
