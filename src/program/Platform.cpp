#include "program/Platform.h"

#include <cstdlib>  // defines __GLIBC__ with the GNU C library

#ifdef __GLIBC__
#include <malloc.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Platform {

namespace {
// Blocks up to this size come from the heap, not from their own mapping.
constexpr int kMmapThreshold = 64 * 1024 * 1024;
// Free memory at the top of the heap is returned to the system beyond this.
constexpr int kTrimThreshold = 256 * 1024 * 1024;
}  // namespace

void tuneHeapForFrames() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

void syncFolder(const std::string& folder) {
#if defined(__unix__) || defined(__APPLE__)
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    // Windows makes a rename durable with the file's own flush.
    (void)folder;
#endif
}

}  // namespace Platform
