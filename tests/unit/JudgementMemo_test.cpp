#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "logic/JudgementMemo.h"

// A kept judgement is given back only for the same pixels and the same
// template picture: any pixel of the crop that differs, another template
// (even one of the same pixels: a file read anew) or another test misses.
TEST(JudgementMemo, GivesTheJudgementBackOnlyForTheSamePixelsAndTemplate) {
    cv::Mat frame(200, 300, CV_8UC3);
    cv::randu(frame, 0, 256);
    const cv::Mat crop = frame(cv::Rect(20, 30, 120, 50));  // a view, not continuous
    cv::Mat greyTemplate(10, 12, CV_8UC1, cv::Scalar(7));
    TemplateScore::Judgement j;
    j.status = TemplateScore::Status::Scored;
    j.score = 0.93;
    j.scoreKnown = true;

    JudgementMemo memo;
    EXPECT_EQ(memo.find("t", crop, greyTemplate), nullptr);
    memo.keep("t", crop, greyTemplate, j);

    cv::Mat samePixels = crop.clone();
    cv::Mat onePixel = crop.clone();
    onePixel.at<cv::Vec3b>(49, 119)[2] ^= 1;
    const cv::Mat otherTemplate = greyTemplate.clone();
    struct Case {
        const char* name;
        std::string key;
        cv::Mat crop, greyTemplate;
        bool found;
    };
    const Case cases[] = {
        {"the same view", "t", crop, greyTemplate, true},
        {"a copy of the same pixels", "t", samePixels, greyTemplate, true},
        {"one channel of the last pixel", "t", onePixel, greyTemplate, false},
        {"one row fewer", "t", crop.rowRange(0, 49), greyTemplate, false},
        {"another template of the same pixels", "t", crop, otherTemplate, false},
        {"another test", "u", crop, greyTemplate, false},
    };
    for (const Case& c : cases) {
        const TemplateScore::Judgement* got = memo.find(c.key, c.crop, c.greyTemplate);
        EXPECT_EQ(got != nullptr, c.found) << c.name;
        if (got) EXPECT_EQ(got->score, 0.93) << c.name;
    }
    // The frame changing after the judgement was kept does not change what
    // was kept: the crop was copied.
    frame.setTo(cv::Scalar::all(0));
    EXPECT_NE(memo.find("t", samePixels, greyTemplate), nullptr);
    EXPECT_EQ(memo.find("t", crop, greyTemplate), nullptr);
}
