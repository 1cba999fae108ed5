#pragma once

#include <string>

// The few things that need the operating system's own interfaces; every
// other file of the core uses Qt and the C++ library only.
namespace Platform {

// Makes the heap keep large blocks (a frame's buffers) for reuse and return
// memory only beyond a generous threshold. Only where the C library offers
// the tuning (the GNU C library); elsewhere nothing.
void tuneHeapForFrames();

// Flushes a folder's entries (a rename just made in it) to disk where the
// system can do that for a folder; elsewhere nothing. Errors are ignored.
void syncFolder(const std::string& folder);

}  // namespace Platform
