#include "studio/ImageConvert.h"

QImage toQImage(const cv::Mat& image) {
    if (image.empty()) return QImage();
    QImage::Format format;
    switch (image.type()) {
        case CV_8UC1: format = QImage::Format_Grayscale8; break;
        case CV_8UC3: format = QImage::Format_BGR888; break;
        default: return QImage();
    }
    // The QImage only borrows the rows (with their stride) until copy() takes
    // them into storage of its own.
    return QImage(image.data, image.cols, image.rows, static_cast<qsizetype>(image.step), format).copy();
}
