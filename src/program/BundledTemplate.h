#pragma once

#include <QString>
#include <QStringList>

// The working-folder template that comes with the programs (the demo's
// settings, regions and templates), wherever a program runs from: installed
// from the Debian package or unpacked from the Windows zip (both put it in
// share/zekuToolSV beside bin/), or built from the source tree, where the
// tree's deploy folder is what gets installed.
namespace BundledTemplate {

// The installed place: <dir of the program>/../share/zekuToolSV.
QString installed(const QString& applicationDir);

// The region file of a template folder: <folder>/work/json/coordinate.json.
QString regionFile(const QString& folder);

struct Found {
    QString folder;      // empty when none was found
    QStringList looked;  // the folders looked at, in order (native separators)
};

// The template that a program in `applicationDir` came with: the first of
// these whose region file is there:
// - the installed place;
// - the deploy folder of a source tree that holds the program's folder or
//   one of the folders above it (build/, build/tests/, ...);
// - for a build folder elsewhere, the deploy folder of the source tree that
//   its CMakeCache.txt names.
Found find(const QString& applicationDir);

}  // namespace BundledTemplate
