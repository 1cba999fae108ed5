/*
 * Hands out frames and byte buffers for reuse and remembers the last decoded picture by its JPEG
 * bytes. Reuse of a frame is decided by its reference count: a slot is free when the pool holds
 * the only copy. Byte buffers come back by themselves, through the deleter of the pointer they are
 * handed out in, onto a shelf that the pool and the buffers share.
 */
#include "logic/FramePool.h"

#include <mutex>

#include "logic/JpegFrame.h"
#include "logic/ScreenLayout.h"

namespace {
// Whether the pool's copy is the only one: the count is changed atomically by
// every holder, so it is read atomically too, and with acquire order so that
// whatever a holder did with the pixels comes before the frame is written.
bool onlyPoolHolds(const cv::Mat& m) { return __atomic_load_n(&m.u->refcount, __ATOMIC_ACQUIRE) == 1; }
}  // namespace

cv::Mat FramePool::take() {
    for (cv::Mat& f : frames_) {
        if (f.empty()) {
            f.create(ScreenLayout::frameHeight, ScreenLayout::frameWidth, CV_8UC3);
            return f;
        }
        // The frame kept in last_ counts as held too, so a remembered picture is not overwritten
        // until remember() or forget() lets go of it.
        if (onlyPoolHolds(f)) return f;
    }
    return cv::Mat(ScreenLayout::frameHeight, ScreenLayout::frameWidth, CV_8UC3);
}

cv::Mat FramePool::sameAsLast(const std::vector<unsigned char>& jpeg) const {
    if (last_.empty() || jpeg != lastJpeg_) return cv::Mat();
    return last_;
}

void FramePool::remember(const std::vector<unsigned char>& jpeg, const cv::Mat& frame) {
    if (jpeg.size() > kKeptJpegBytes) {
        forget();
        return;
    }
    lastJpeg_.assign(jpeg.begin(), jpeg.end());
    last_ = frame;
}

void FramePool::forget() {
    last_.release();
    lastJpeg_.clear();
}

struct FramePool::Shelf {
    std::mutex m;
    std::vector<std::unique_ptr<std::vector<unsigned char>>> free;  // under m
};

std::shared_ptr<std::vector<unsigned char>> FramePool::takeBytes() {
    if (!shelf_) shelf_ = std::make_shared<Shelf>();
    std::unique_ptr<std::vector<unsigned char>> bytes;
    {
        std::lock_guard<std::mutex> lock(shelf_->m);
        if (!shelf_->free.empty()) {
            bytes = std::move(shelf_->free.back());
            shelf_->free.pop_back();
        }
    }
    if (!bytes) bytes = std::make_unique<std::vector<unsigned char>>();
    // The deleter holds the shelf itself, so a buffer may outlive the pool. A buffer that a full
    // shelf refuses is freed after the lock is released, since `back` is declared before the lock.
    return std::shared_ptr<std::vector<unsigned char>>(bytes.release(), [shelf = shelf_](std::vector<unsigned char>* b) {
        std::unique_ptr<std::vector<unsigned char>> back(b);
        if (back->capacity() > kKeptJpegBytes) return;
        std::lock_guard<std::mutex> lock(shelf->m);
        if (shelf->free.size() < std::size_t(kKept)) shelf->free.push_back(std::move(back));
    });
}

std::shared_ptr<const JpegFrame> FramePool::sameAsLastByAreas(const std::vector<unsigned char>& jpeg) const {
    if (!lastByAreas_ || *lastByAreas_->jpeg() != jpeg) return nullptr;
    return lastByAreas_;
}

void FramePool::rememberByAreas(std::shared_ptr<const JpegFrame> frame) { lastByAreas_ = std::move(frame); }
