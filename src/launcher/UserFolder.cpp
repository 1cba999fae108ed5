#include "launcher/UserFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "texts/LauncherTexts.h"

namespace UserFolder {

namespace {

// Files whose content must stay private to the user.
bool ownerOnly(const QString& relative) { return relative == QLatin1String("work/json/config.json"); }

// Whether `relativeDir` or a folder above it exists under `root` as something
// other than a folder: the user's own file, which stays where it is.
bool blockedByUserFile(const QDir& root, QString relativeDir) {
    while (!relativeDir.isEmpty() && relativeDir != QLatin1String(".")) {
        const QFileInfo info(root.filePath(relativeDir));
        if ((info.exists() || info.isSymLink()) && !info.isDir()) return true;
        relativeDir = QFileInfo(relativeDir).path();
    }
    return false;
}

}  // namespace

CopyResult copyMissing(const QString& templateDir, const QString& userDir) {
    CopyResult result;
    const QDir from(templateDir);
    if (!from.exists()) {
        result.error = QString::fromUtf8(LauncherTexts::templateFolderMissing) + QDir::toNativeSeparators(templateDir);
        return result;
    }
    if (!QDir().mkpath(userDir)) {
        result.error = QString::fromUtf8(LauncherTexts::cannotMakeFolder) + QDir::toNativeSeparators(userDir);
        return result;
    }
    const QDir to(userDir);
    QDirIterator it(templateDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo source = it.fileInfo();
        const QString relative = from.relativeFilePath(source.filePath());
        const QString target = to.filePath(relative);
        const QFileInfo existing(target);
        if (existing.exists() || existing.isSymLink()) continue;  // the user's own: never replaced
        const QString folder = source.isDir() ? relative : QFileInfo(relative).path();
        if (blockedByUserFile(to, folder)) continue;
        if (!to.mkpath(folder)) {
            result.error = QString::fromUtf8(LauncherTexts::cannotMakeFolder) + QDir::toNativeSeparators(to.filePath(folder));
            return result;
        }
        if (source.isDir()) continue;
        // QFile::copy writes to a temporary file beside the target and
        // renames it, and refuses to replace a file that exists meanwhile.
        if (!QFile::copy(source.filePath(), target)) {
            result.error = QString::fromUtf8(LauncherTexts::cannotCopyFile) + QDir::toNativeSeparators(target);
            return result;
        }
        const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const QFileDevice::Permissions perms =
            ownerOnly(relative) ? owner : (QFile::permissions(target) | owner);
        QFile::setPermissions(target, perms);
        result.copied << relative;
    }
    return result;
}

QString userFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

}  // namespace UserFolder
