/*
 * Finds or produces the folder of pictures the studio opens, using the file system as its only
 * record: whether a picture is there decides each step, before the writer process runs and again
 * after it.
 */
#include "launcher/DemoShots.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include "launcher/DemoServer.h"
#include "texts/LauncherTexts.h"

namespace DemoShots {

QString folder(const QString& userDir) { return QDir(userDir).filePath(QString::fromUtf8(LauncherTexts::demoShotsFolder)); }

bool hasPictures(const QString& folder) {
    // QDir's name filters ignore case: IMG.JPG counts.
    QDirIterator it(folder, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    // Stops at the first match instead of listing the whole tree; a folder that does not exist
    // gives false.
    return it.hasNext();
}

QString forStudio(const QString& simobs, const QString& userDir, const QString& screenshots, QString* error) {
    if (hasPictures(screenshots)) return QString();
    const QString shots = folder(userDir);
    if (hasPictures(shots)) return shots;
    QProcess writer;
    hideConsoleWindow(writer);
    writer.setProcessChannelMode(QProcess::MergedChannels);
    writer.start(simobs, {QStringLiteral("--write-demo-shots"), QDir::toNativeSeparators(shots)}, QIODevice::ReadOnly);
    // A few seconds at most, once; the launcher has no window meanwhile.
    const bool done = writer.waitForFinished(120000);
    // A writer that never started also leaves done false, and one that exits with 0 but wrote no
    // picture still counts as failed.
    if (!done || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0 || !hasPictures(shots)) {
        if (error)
            *error = QStringLiteral("the demo screenshots could not be written into %1: %2 %3")
                         .arg(QDir::toNativeSeparators(shots), writer.errorString(),
                              QString::fromLocal8Bit(writer.readAll()).trimmed());
        // Still running only after the timeout; the message is built first because killing changes
        // errorString().
        if (writer.state() != QProcess::NotRunning) {
            writer.kill();
            writer.waitForFinished(-1);
        }
        return QString();
    }
    return shots;
}

}  // namespace DemoShots
