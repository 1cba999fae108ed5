/*
 * Holds one judgement per key, which find returns only while template and crop both match and keep
 * overwrites.
 */
#include "logic/JudgementMemo.h"

#include "logic/SamePixels.h"

const TemplateScore::Judgement* JudgementMemo::find(const std::string& key, const cv::Mat& crop,
                                                    const cv::Mat& greyTemplate) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    const Entry& e = it->second;
    if (e.greyTemplate.data != greyTemplate.data || e.greyTemplate.size() != greyTemplate.size()) return nullptr;
    if (!samePixels(e.crop, crop)) return nullptr;
    // Stays valid when other keys are added, but keep() for this key overwrites what it points to.
    return &e.judgement;
}

void JudgementMemo::keep(const std::string& key, const cv::Mat& crop, const cv::Mat& greyTemplate,
                         const TemplateScore::Judgement& judgement) {
    Entry& e = entries_[key];
    // Reuses the entry's old buffer when size and type are unchanged.
    crop.copyTo(e.crop);
    e.greyTemplate = greyTemplate;
    e.judgement = judgement;
}
