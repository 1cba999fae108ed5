/*
 * Sets OpenCV's process-wide log level and thread count; forRecognition() sets both, quietLogs()
 * only the level.
 */
#include "other/OpenCvSetup.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>

namespace OpenCvSetup {

void quietLogs() { cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR); }

void forRecognition() {
    quietLogs();
    cv::setNumThreads(1);
}

}  // namespace OpenCvSetup
