#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "logic/PassFrame.h"
#include "logic/ReadAhead.h"

// The rectangles one pass reads are readied on the next frame, with the
// step's first ones; the frame handed down gives the same pixels as the
// frame it wraps.

namespace {

// A frame that keeps what it was asked.
class Told final : public PassFrame::Source {
public:
    explicit Told(cv::Mat m) : m_(std::move(m)) {}
    cv::Size size() const override { return m_.size(); }
    cv::Mat area(const cv::Rect& r) const override { return m_(r); }
    cv::Mat whole() const override { return m_; }
    void prepare(const std::vector<cv::Rect>& rects) const override { prepared.push_back(rects); }
    mutable std::vector<std::vector<cv::Rect>> prepared;

private:
    cv::Mat m_;
};

}  // namespace

TEST(ReadAhead, ReadiesWhatThePassBeforeRead) {
    cv::Mat picture(200, 300, CV_8UC3);
    cv::randu(picture, 0, 256);
    ReadAhead ahead;
    const cv::Rect first(1, 2, 30, 40), a(100, 150, 20, 10), b(5, 5, 5, 5);

    auto one = std::make_shared<const Told>(picture);
    const PassFrame f1 = ahead.next(PassFrame(one), {first});
    ASSERT_EQ(one->prepared.size(), 1u);
    EXPECT_EQ(one->prepared[0], std::vector<cv::Rect>{first});
    // Read twice, and in another order than they lie: each is remembered once.
    for (const cv::Rect& r : {a, b, a, first})
        EXPECT_EQ(cv::norm(f1.area(r), picture(r), cv::NORM_INF), 0.0);
    EXPECT_EQ(f1.whole().data, picture.data);
    EXPECT_EQ(ahead.lastRead(), (std::vector<cv::Rect>{a, b, first}));

    auto two = std::make_shared<const Told>(picture);
    const PassFrame f2 = ahead.next(PassFrame(two), {first});
    ASSERT_EQ(two->prepared.size(), 1u);
    EXPECT_EQ(two->prepared[0], (std::vector<cv::Rect>{first, a, b, first}));
    EXPECT_TRUE(ahead.lastRead().empty()) << "the new frame has read nothing yet";
    // Reads of the frame before, still held, are not taken for this pass's.
    f1.area(cv::Rect(7, 7, 1, 1));
    EXPECT_TRUE(ahead.lastRead().empty());

    // No more than the bound is remembered.
    for (int i = 0; i < 200; ++i) f2.area(cv::Rect(i, 0, 1, 1));
    EXPECT_EQ(ahead.lastRead().size(), ReadAhead::kMaxRects);
}
