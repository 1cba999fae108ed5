#include "logic/JudgementMemo.h"

#include <cstring>

namespace {
bool samePixels(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return false;
    const std::size_t rowBytes = std::size_t(a.cols) * a.elemSize();
    for (int y = 0; y < a.rows; ++y)
        if (std::memcmp(a.ptr(y), b.ptr(y), rowBytes) != 0) return false;
    return true;
}
}  // namespace

const TemplateScore::Judgement* JudgementMemo::find(const std::string& key, const cv::Mat& crop,
                                                    const cv::Mat& greyTemplate) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    const Entry& e = it->second;
    if (e.greyTemplate.data != greyTemplate.data || e.greyTemplate.size() != greyTemplate.size()) return nullptr;
    if (!samePixels(e.crop, crop)) return nullptr;
    return &e.judgement;
}

void JudgementMemo::keep(const std::string& key, const cv::Mat& crop, const cv::Mat& greyTemplate,
                         const TemplateScore::Judgement& judgement) {
    Entry& e = entries_[key];
    crop.copyTo(e.crop);
    e.greyTemplate = greyTemplate;
    e.judgement = judgement;
}
