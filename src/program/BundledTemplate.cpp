#include "program/BundledTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace BundledTemplate {

namespace {

// How many folders above the program's are looked at: a test program sits
// two below the source tree (build/tests), a sanitizer build's the same.
constexpr int kLevelsUp = 3;

// The source tree that a build folder's CMakeCache.txt names, or empty.
QString sourceTreeOfBuild(const QString& buildDir) {
    QFile cache(buildDir + QStringLiteral("/CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    QTextStream in(&cache);
    const QString key = QStringLiteral("CMAKE_HOME_DIRECTORY:INTERNAL=");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(key)) return line.mid(key.size()).trimmed();
    }
    return QString();
}

}  // namespace

QString installed(const QString& applicationDir) {
    return QDir::cleanPath(applicationDir + QStringLiteral("/../share/zekuToolSV"));
}

QString regionFile(const QString& folder) { return folder + QStringLiteral("/work/json/coordinate.json"); }

Found find(const QString& applicationDir) {
    Found found;
    auto tryFolder = [&found](const QString& folder) {
        const QString clean = QDir::cleanPath(folder);
        const QString native = QDir::toNativeSeparators(clean);
        if (found.looked.contains(native)) return false;
        found.looked << native;
        if (!QFileInfo(regionFile(clean)).isFile()) return false;
        found.folder = clean;
        return true;
    };
    if (tryFolder(installed(applicationDir))) return found;
    QString dir = QDir::cleanPath(applicationDir);
    for (int level = 0; level <= kLevelsUp; ++level) {
        if (tryFolder(dir + QStringLiteral("/deploy"))) return found;
        const QString source = sourceTreeOfBuild(dir);
        if (!source.isEmpty() && tryFolder(source + QStringLiteral("/deploy"))) return found;
        const QString up = QFileInfo(dir).path();
        if (up == dir) break;
        dir = up;
    }
    return found;
}

}  // namespace BundledTemplate
