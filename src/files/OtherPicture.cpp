/*
 * Decodes a picture with QImage, then reorders its channels into a cv::Mat; each failure gives an
 * empty one.
 */
#include "files/OtherPicture.h"

#include <QImage>

#include <opencv2/imgproc.hpp>

namespace OtherPicture {

cv::Mat decode(const unsigned char* data, std::size_t size) {
    if (!data || size == 0 || size > std::size_t(INT_MAX)) return cv::Mat();
    QImage image;
    if (!image.loadFromData(data, int(size))) return cv::Mat();
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return cv::Mat();
    // Borrows the pixels of `rgb`, with its row stride because QImage pads rows; cvtColor writes
    // `bgr` into its own storage.
    const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                       std::size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

}  // namespace OtherPicture
