#include "other/ProcessSetup.h"

#include <cstdlib>  // defines __GLIBC__ with the GNU C library

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>

namespace ProcessSetup {

namespace {
// Blocks up to this size come from the heap, not from their own mapping.
constexpr int kMmapThreshold = 64 * 1024 * 1024;
// Free memory at the top of the heap is returned to the system beyond this.
constexpr int kTrimThreshold = 256 * 1024 * 1024;
}  // namespace

void quietOpenCvLogs() { cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR); }

void forRecognition() {
    quietOpenCvLogs();
    cv::setNumThreads(1);
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

}  // namespace ProcessSetup
