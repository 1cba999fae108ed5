#include "logic/JpegFrame.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "files/JpegCodec.h"
#include "program/Failure.h"

namespace {
// Bands of rows closer than this are decoded as one: skipping so few rows
// saves less than the row of blocks read again above the next band.
constexpr int kJoinGap = 32;
}  // namespace

JpegFrame::JpegFrame(std::shared_ptr<const std::vector<unsigned char>> jpeg, cv::Size size, cv::Mat storage)
    : jpeg_(std::move(jpeg)), size_(size), storage_(std::move(storage)), done_(std::size_t(std::max(0, size.height))) {
    CV_Assert(jpeg_ && storage_.type() == CV_8UC3 && storage_.size() == size_);
    // The header is read now: bytes that cannot be decoded by areas are
    // decoded whole at once, so that what fails fails before anything reads
    // the frame, as a whole decode fails.
    std::lock_guard<std::mutex> lock(m_);
    reader_ = std::make_unique<JpegCodec::AreaReader>(jpeg_->data(), jpeg_->size());
    if (!reader_->open() || reader_->size() != size_) decodeWhole();
}

JpegFrame::JpegFrame(const JpegFrame& same, cv::Mat storage)
    : jpeg_(same.jpeg_), size_(same.size_), storage_(std::move(storage)), done_(same.done_.size()) {
    CV_Assert(storage_.type() == CV_8UC3 && storage_.size() == size_);
    std::lock_guard<std::mutex> lock(same.m_);
    failed_ = same.failed_;
    decodedSize_ = same.decodedSize_;
    whole_ = same.whole_;
    asked_ = same.asked_;
    if (whole_) {
        same.storage_.copyTo(storage_);
    } else {
        for (int y = 0; y < size_.height; ++y) {
            const auto& d = same.done_[std::size_t(y)];
            if (d.first < d.second)
                std::memcpy(storage_.data + std::size_t(y) * storage_.step + std::size_t(d.first) * 3,
                            same.storage_.ptr<unsigned char>(y) + std::size_t(d.first) * 3,
                            std::size_t(d.second - d.first) * 3);
        }
    }
    done_ = same.done_;
}

JpegFrame::~JpegFrame() = default;

bool JpegFrame::covers(const cv::Rect& r) const {
    if (whole_) return true;
    for (int y = r.y; y < r.y + r.height; ++y) {
        const auto& d = done_[std::size_t(y)];
        if (d.first > r.x || d.second < r.x + r.width) return false;
    }
    return true;
}

void JpegFrame::copyRow(int y, const unsigned char* pixels, int left, int right) const {
    auto& d = done_[std::size_t(y)];
    unsigned char* row = storage_.data + std::size_t(y) * storage_.step;
    // Only the columns not decoded before are written: an area handed out
    // may be being read on another thread.
    auto copy = [&](int from, int to) {
        if (from < to) std::memcpy(row + std::size_t(from) * 3, pixels + std::size_t(from - left) * 3, std::size_t(to - from) * 3);
    };
    if (d.first >= d.second || d.second < left || d.first > right) {
        if (d.first < d.second) {
            // Apart from what the row holds: the new columns replace it as
            // the row's record (the pixels between are not decoded).
            copy(left, right);
            if (d.second - d.first > right - left) return;
        } else {
            copy(left, right);
        }
        d = {left, right};
        return;
    }
    copy(left, std::min(right, d.first));
    copy(std::max(left, d.second), right);
    d = {std::min(left, d.first), std::max(right, d.second)};
}

bool JpegFrame::decodeWhole() const {
    reader_.reset();
    const std::vector<unsigned char>& bytes = *jpeg_;
    const bool none = std::all_of(done_.begin(), done_.end(), [](const auto& d) { return d.first >= d.second; });
    // Nothing handed out yet: straight into the frame. Otherwise into a
    // picture of its own, of which only what is not decoded is copied.
    cv::Mat into = none ? storage_ : cv::Mat();
    if (!JpegCodec::decode(bytes.data(), bytes.size(), into)) {
        failed_ = true;
        return false;
    }
    if (into.size() != size_ || into.type() != CV_8UC3) {
        failed_ = true;
        decodedSize_ = into.size();
        return false;
    }
    if (!none)
        for (int y = 0; y < size_.height; ++y) copyRow(y, into.ptr<unsigned char>(y), 0, size_.width);
    for (auto& d : done_) d = {0, size_.width};
    whole_ = true;
    return true;
}

bool JpegFrame::decode(std::vector<Band> bands, cv::Range columns) const {
    if (whole_) return true;
    if (failed_) return false;
    // What each band still lacks in these columns.
    std::vector<Band> needed;
    for (const Band& b : bands) {
        int top = b.first, bottom = b.second;
        while (top < bottom && covers(cv::Rect(columns.start, top, columns.size(), 1))) ++top;
        while (bottom > top && covers(cv::Rect(columns.start, bottom - 1, columns.size(), 1))) --bottom;
        if (top < bottom) needed.push_back({top, bottom});
    }
    if (needed.empty()) return true;
    // Most of a picture of which nothing is decoded yet: decoded whole,
    // straight into the frame, which costs less than by areas through the
    // reader's rows (the entropy decode down to the last row is the same).
    if (!reader_ || !reader_->started()) {
        long long rows = 0;
        for (const Band& b : needed) rows += b.second - b.first;
        const bool none = std::all_of(done_.begin(), done_.end(), [](const auto& d) { return d.first >= d.second; });
        if (none && rows * columns.size() * 4 >= 3LL * size_.area()) return decodeWhole();
    }
    // The columns only ever widen, so that each decode's columns hold those
    // of the decodes before.
    asked_ = asked_.empty() ? columns
                            : cv::Range(std::min(asked_.start, columns.start), std::max(asked_.end, columns.end));
    const bool fresh = reader_ && !reader_->started();
    if (!fresh && (!reader_ || reader_->left() > asked_.start || reader_->right() < asked_.end ||
                   reader_->nextRow() > needed.front().first)) {
        const std::vector<unsigned char>& bytes = *jpeg_;
        reader_ = std::make_unique<JpegCodec::AreaReader>(bytes.data(), bytes.size());
    }
    if (!reader_->started() && (!reader_->start(asked_.start, asked_.end) || reader_->size() != size_))
        return decodeWhole();
    const int left = reader_->left(), right = reader_->right();
    for (const Band& b : needed) {
        const bool read = reader_->read(b.first, b.second, [&](int y, const unsigned char* pixels) {
            copyRow(y, pixels, left, right);
        });
        if (!read) return decodeWhole();
    }
    if (reader_->nextRow() >= size_.height) reader_.reset();
    return true;
}

void JpegFrame::throwIfFailed() const {
    if (!failed_) return;
    // The failures and their words are those of FrameGrab::decode.
    if (!decodedSize_.empty())
        throw Failure(FailureKind::FrameWrongSize, "the frame is " + std::to_string(decodedSize_.width) + " x " +
                                                       std::to_string(decodedSize_.height) + ", not " +
                                                       std::to_string(size_.width) + " x " +
                                                       std::to_string(size_.height));
    throw Failure(FailureKind::FrameNotJpeg, "the JPEG cannot be decoded");
}

cv::Mat JpegFrame::area(const cv::Rect& r) const {
    const cv::Rect inside = r & cv::Rect(cv::Point(0, 0), size_);
    std::lock_guard<std::mutex> lock(m_);
    if (!inside.empty() && !covers(inside)) decode({{inside.y, inside.y + inside.height}}, cv::Range(inside.x, inside.x + inside.width));
    throwIfFailed();
    return storage_(r);
}

void JpegFrame::prepare(const std::vector<cv::Rect>& rects) const {
    std::vector<Band> bands;
    cv::Range columns(0, 0);
    for (const cv::Rect& r : rects) {
        const cv::Rect inside = r & cv::Rect(cv::Point(0, 0), size_);
        if (inside.empty()) continue;
        bands.push_back({inside.y, inside.y + inside.height});
        columns = columns.empty() ? cv::Range(inside.x, inside.x + inside.width)
                                  : cv::Range(std::min(columns.start, inside.x),
                                              std::max(columns.end, inside.x + inside.width));
    }
    std::lock_guard<std::mutex> lock(m_);
    if (!bands.empty()) {
        std::sort(bands.begin(), bands.end());
        std::vector<Band> joined = {bands.front()};
        for (const Band& b : bands) {
            if (b.first <= joined.back().second + kJoinGap) joined.back().second = std::max(joined.back().second, b.second);
            else joined.push_back(b);
        }
        decode(joined, columns);
    }
    throwIfFailed();
}

cv::Mat JpegFrame::whole() const {
    std::lock_guard<std::mutex> lock(m_);
    if (!whole_ && !failed_) {
        const bool none = std::all_of(done_.begin(), done_.end(), [](const auto& d) { return d.first >= d.second; });
        if (none) decodeWhole();
        else if (decode({{0, size_.height}}, cv::Range(0, size_.width))) whole_ = true;
    }
    return failed_ ? cv::Mat() : storage_;
}

bool JpegFrame::decodedWhole() const {
    std::lock_guard<std::mutex> lock(m_);
    return whole_ || std::all_of(done_.begin(), done_.end(), [this](const auto& d) {
               return d.first == 0 && d.second == size_.width;
           });
}
