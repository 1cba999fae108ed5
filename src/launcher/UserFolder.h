#pragma once

#include <QString>
#include <QStringList>

// The user's own copy of the working-folder template that the installed tool
// runs in. The launcher fills it from the bundled template on every start,
// copying only what is missing, so that the user's settings, regions,
// templates and outputs are never overwritten.
namespace UserFolder {

// What copyMissing() did: the files it copied (relative paths, '/'-separated),
// and, when it stopped, the reason in Japanese (empty on success).
struct CopyResult {
    QStringList copied;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Copies every file and folder of `templateDir` that does not exist yet under
// `userDir` (made when missing). Existing files and folders are left exactly
// as they are, whatever their content; a path that exists as a file where the
// template has a folder (or the other way round) is left alone too. Copied
// files are writable by their owner; the settings file json/config.json,
// which holds the OBS password, is readable by its owner only.
CopyResult copyMissing(const QString& templateDir, const QString& userDir);

// The user's folder: the per-user application data folder (on Linux
// $XDG_DATA_HOME/zekuToolSV, by default ~/.local/share/zekuToolSV).
QString userFolder();

}  // namespace UserFolder
