/*
 * Wraps each frame so that the rectangles read from it are noted, then readies the next frame with
 * them. The wrapper and ReadAhead share one record per frame, guarded by its own mutex because
 * reads may come from several threads.
 */
#include "logic/ReadAhead.h"

#include <algorithm>
#include <mutex>

// The rectangles a pass reads, recorded by the frame it was handed.
struct ReadAhead::Reads {
    mutable std::mutex m;
    std::vector<cv::Rect> rects;  // under m

    void add(const cv::Rect& r) {
        std::lock_guard<std::mutex> lock(m);
        // A repeated rectangle is dropped, and so is a new one once the record is full; the read
        // itself still goes ahead.
        if (rects.size() < kMaxRects && std::find(rects.begin(), rects.end(), r) == rects.end()) rects.push_back(r);
    }
    std::vector<cv::Rect> all() const {
        std::lock_guard<std::mutex> lock(m);
        return rects;
    }
};

namespace {

// A frame that tells what is read from it.
class Recording final : public PassFrame::Source {
public:
    Recording(PassFrame inner, std::shared_ptr<ReadAhead::Reads> reads)
        : inner_(std::move(inner)), reads_(std::move(reads)) {}
    cv::Size size() const override { return inner_.size(); }
    cv::Mat area(const cv::Rect& r) const override {
        reads_->add(r);
        return inner_.area(r);
    }
    // Not recorded: only area reads feed the next frame's preparation.
    cv::Mat whole() const override { return inner_.whole(); }
    void prepare(const std::vector<cv::Rect>& rects) const override { inner_.prepare(rects); }

private:
    const PassFrame inner_;
    const std::shared_ptr<ReadAhead::Reads> reads_;
};

}  // namespace

PassFrame ReadAhead::next(const PassFrame& frame, const std::vector<cv::Rect>& first) {
    std::vector<cv::Rect> ready = first;
    if (reads_) {
        const std::vector<cv::Rect> before = reads_->all();
        ready.insert(ready.end(), before.begin(), before.end());
    }
    // A fresh record per frame: an older frame still being read keeps adding to its own.
    reads_ = std::make_shared<Reads>();
    frame.prepare(ready);
    return PassFrame(std::make_shared<const Recording>(frame, reads_));
}

std::vector<cv::Rect> ReadAhead::lastRead() const { return reads_ ? reads_->all() : std::vector<cv::Rect>(); }
