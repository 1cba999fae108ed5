/*
 * Serves a frame's pixels from a Source when there is one, otherwise from the decoded picture. A
 * default frame has neither and reports size 0 by 0.
 */
#include "logic/PassFrame.h"

#include "logic/Crop.h"

PassFrame::PassFrame(cv::Mat decoded) : decoded_(std::move(decoded)) {}

PassFrame::PassFrame(std::shared_ptr<const Source> source) : source_(std::move(source)) {}

bool PassFrame::empty() const {
    const cv::Size s = size();
    return s.width <= 0 || s.height <= 0;
}

cv::Size PassFrame::size() const { return source_ ? source_->size() : decoded_.size(); }

cv::Mat PassFrame::area(const cv::Rect& r) const {
    // Stops empty rectangles here, because a Source is promised non-empty ones.
    if (r.width <= 0 || r.height <= 0) return cv::Mat();
    // For a decoded picture this is a view, not a copy: writing into it would change the frame.
    return source_ ? source_->area(r) : decoded_(r);
}

cv::Mat PassFrame::cut(const Coordinate& c) const {
    const cv::Size s = size();
    return area(Crop::rect(c, s.height, s.width));
}

cv::Mat PassFrame::whole() const { return source_ ? source_->whole() : decoded_; }

void PassFrame::prepare(const std::vector<cv::Rect>& rects) const {
    if (source_) source_->prepare(rects);
}
