#include "studio/ImageConvert.h"

QImage toQImage(const cv::Mat& mat) {
    if (mat.empty()) return QImage();
    // The QImage first wraps the Mat's rows (with its row step, so that a
    // region of a larger picture works too), then copies them.
    const auto step = static_cast<int>(mat.step);
    switch (mat.type()) {
    case CV_8UC1:
        return QImage(mat.data, mat.cols, mat.rows, step, QImage::Format_Grayscale8).copy();
    case CV_8UC3:
        return QImage(mat.data, mat.cols, mat.rows, step, QImage::Format_BGR888).convertToFormat(QImage::Format_RGB888);
    default:
        return QImage();
    }
}
