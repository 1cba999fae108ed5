#include "files/AtomicFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <chrono>
#include <thread>

#include "program/Failure.h"

namespace AtomicFile {

namespace {

// Tells why a write failed: the folder is gone, the disk has no room (Qt
// reports a full disk as a resource error; a short write may not say so, so
// the free space is looked at too), or something else. `size` is the count
// of bytes that were to be written.
[[noreturn]] void fail(const std::string& path, const QString& folder, std::size_t size,
                       QFileDevice::FileError error, const QString& why) {
    const std::string technical = "cannot write " + path + ": " + why.toStdString();
    if (!QFileInfo(folder).isDir()) throw Failure(FailureKind::OutputFolderMissing, technical, path);
    QStorageInfo storage(folder);
    const bool noRoom = storage.isValid() && storage.bytesAvailable() >= 0 &&
                        static_cast<unsigned long long>(storage.bytesAvailable()) < size + 4096;
    if (error == QFileDevice::ResourceError || noRoom) throw Failure(FailureKind::DiskFull, technical, path);
    throw Failure(FailureKind::FileWriteFailed, technical, path);
}

// Waits between tries of a rename that failed (about 0.6 s in all). On
// Windows the rename over a file fails while another program has that file
// open without letting it be deleted, as OBS does for the few milliseconds
// it takes to read an image; the next try usually succeeds.
constexpr int kRenameWaitsMs[] = {5, 10, 20, 40, 80, 160, 300};

// Whole seconds since 1970, rounded down (as a system's time_t is).
qint64 wholeSeconds(const QDateTime& t) {
    const qint64 ms = t.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// Gives the written temporary file `file` a modification time later, in
// whole seconds, than the one of the file at `name` that it is about to
// replace (Stamp::LaterThanOld). The buffered bytes are flushed first, so
// that no later write sets the time anew; the commit's sync, close and
// rename keep it. A time that cannot be set leaves the system's: the file
// is still written whole, and only a program that looks at whole seconds
// may miss this one rewrite.
void stampLaterThanOld(QSaveFile& file, const QString& name) {
    const QFileInfo old(name);
    if (!old.exists() || !file.flush()) return;
    const qint64 oldSeconds = wholeSeconds(old.lastModified());
    if (wholeSeconds(file.fileTime(QFileDevice::FileModificationTime)) > oldSeconds) return;
    file.setFileTime(QDateTime::fromSecsSinceEpoch(oldSeconds + 1, Qt::UTC), QFileDevice::FileModificationTime);
}

// One write: true when done, false when only the final rename failed (the
// temporary file is removed then); throws Failure for anything else.
bool writeOnce(const std::string& path, const QString& name, const QString& folder, const void* data,
               std::size_t size, bool ownerOnly, Stamp stamp) {
    // commit() flushes the temporary file, syncs it to disk, closes it and
    // renames it over `path`; on any failure on the way it removes the
    // temporary file.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) fail(path, folder, size, file.error(), file.errorString());
    // The temporary file is still empty here.
    const bool ok = (!ownerOnly || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) &&
                    file.write(static_cast<const char*>(data), static_cast<qint64>(size)) ==
                        static_cast<qint64>(size);
    if (!ok) {
        // Taken before cancelWriting, which puts its own error in their place.
        const QFileDevice::FileError error = file.error();
        const QString why = file.errorString();
        file.cancelWriting();
        file.commit();  // removes the temporary file
        fail(path, folder, size, error, why);
    }
    if (stamp == Stamp::LaterThanOld) stampLaterThanOld(file, name);
    if (file.commit()) return true;
    if (file.error() == QFileDevice::RenameError && QFileInfo::exists(name)) return false;
    fail(path, folder, size, file.error(), file.errorString());
}

}  // namespace

void replace(const std::string& path, const void* data, std::size_t size, bool ownerOnly, Stamp stamp) {
    const QString name = QString::fromStdString(path);
    const QString folder = QFileInfo(name).absolutePath();
    if (writeOnce(path, name, folder, data, size, ownerOnly, stamp)) return;
    for (const int waitMs : kRenameWaitsMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        if (writeOnce(path, name, folder, data, size, ownerOnly, stamp)) return;
    }
    throw Failure(FailureKind::FileBusy,
                  "cannot replace " + path + ": another program keeps it open (the old file is kept)", path);
}

}  // namespace AtomicFile
