/*
 * Changes global state of OpenCV and the C library's heap, so one call covers the whole process.
 */
#include "program/ProcessSetup.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>

#include "program/Platform.h"

namespace ProcessSetup {

void quietOpenCvLogs() { cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR); }

void forRecognition() {
    quietOpenCvLogs();
    cv::setNumThreads(1);
    Platform::tuneHeapForFrames();
}

}  // namespace ProcessSetup
