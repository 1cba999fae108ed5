// OpenCV pictures to QImage: colour order, row stride of a view, deep copy.

#include <gtest/gtest.h>

#include "studio/ImageConvert.h"

TEST(ImageConvert, KeepsColoursRowsAndItsOwnCopy) {
    cv::Mat bgr(20, 30, CV_8UC3, cv::Scalar(0, 0, 0));
    bgr.at<cv::Vec3b>(12, 7) = cv::Vec3b(255, 0, 0);  // blue
    bgr.at<cv::Vec3b>(13, 8) = cv::Vec3b(0, 0, 255);  // red
    // A view into a larger picture: its rows are further apart than its width.
    const cv::Mat view = bgr(cv::Rect(5, 10, 11, 7));
    const QImage img = toQImage(view);
    ASSERT_EQ(img.size(), QSize(11, 7));
    EXPECT_EQ(img.pixelColor(2, 2), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(3, 3), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 0));
    bgr.setTo(cv::Scalar::all(255));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 0));

    cv::Mat grey(3, 5, CV_8UC1, cv::Scalar(0));
    grey.at<uchar>(1, 4) = 200;
    const QImage g = toQImage(grey);
    ASSERT_EQ(g.size(), QSize(5, 3));
    EXPECT_EQ(qGray(g.pixel(4, 1)), 200);
    EXPECT_EQ(qGray(g.pixel(3, 1)), 0);

    EXPECT_TRUE(toQImage(cv::Mat()).isNull());
    EXPECT_TRUE(toQImage(cv::Mat(2, 2, CV_32FC1, cv::Scalar(1))).isNull());
}
