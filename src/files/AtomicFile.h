#pragma once

#include <cstddef>
#include <string>

// Replaces a file that another program (OBS, the user, the next start) may
// read at any moment. The bytes go to a temporary file in the same folder,
// which is flushed to disk and then renamed over the real name: a reader sees
// the old file or the new one, never a part, and a failed write leaves the old
// file (or none) under the real name and no temporary file behind.
//
// Every failure throws Failure: OutputFolderMissing when the folder does not
// exist, DiskFull when the disk has no room, FileBusy when the old file cannot
// be replaced for a while because another program holds it open (Windows:
// the rename is tried again for about 0.6 s first), FileWriteFailed for
// anything else (no permission, ...). The subject is the path; what() carries the system's
// own text.
namespace AtomicFile {

// The modification time the new file gets.
enum class Stamp {
    Now,  // the time of the write, as the system sets it
    // Later, in whole seconds, than the file it replaces: the time of the
    // write, or one second past the old file's time when the write falls in
    // the same second as that (or in an earlier one). A program that notices
    // a changed file by its modification time in whole seconds, as OBS's
    // image source does once a second, then sees every rewrite as new, also
    // the second of two rewrites within one second, which it would otherwise
    // never load. Rewrites faster than one a second move the time ahead of
    // the clock by up to one second each; it is back to the clock's after as
    // many seconds without a rewrite.
    LaterThanOld,
};

// `ownerOnly`: the file is readable and writable by its owner only, from
// before its first byte is written (for files that hold a password).
void replace(const std::string& path, const void* data, std::size_t size, bool ownerOnly = false,
             Stamp stamp = Stamp::Now);

}  // namespace AtomicFile
