/*
 * Decides from the raw command line whether a run only prints text, and loads Qt's Japanese
 * catalogue into the application. The first job needs no application object, so it can run before
 * one exists; the second returns an empty path until there is one. translationFolders() sets the
 * order in which the catalogue is searched.
 */
#include "other/ProgramStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace ProgramStart {

// Names in textOptions carry no leading dashes. A grouped form such as "-hv" does not match, and
// what follows "--" is positional, so the scan ends there.
bool wantsTextOnly(int argc, char** argv, const QStringList& textOptions) {
    const QStringList names = QStringList{QStringLiteral("help"), QStringLiteral("version")} + textOptions;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--")) return false;
        if (a == QLatin1String("-h") || a == QLatin1String("-v")) return true;
        // "--help=x" is a wrong command line, also answered in text.
        for (const QString& name : names)
            if (a == QLatin1String("--") + name || a.startsWith(QLatin1String("--") + name + QLatin1Char('=')))
                return true;
    }
    return false;
}

QStringList translationFolders(const QString& applicationDir, const QString& qtTranslationsDir) {
    QStringList out;
    if (!applicationDir.isEmpty()) out << QDir(applicationDir).filePath(QStringLiteral("translations"));
    if (!qtTranslationsDir.isEmpty() && !out.contains(qtTranslationsDir)) out << qtTranslationsDir;
    return out;
}

QString installQtJapanese() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return QString();
    // qtbase_ja holds the texts of every Qt module the programs use;
    // windeployqt ships them merged into qt_ja instead.
    static const char* const catalogues[] = {"qtbase_ja", "qt_ja"};
    const QStringList where = translationFolders(QCoreApplication::applicationDirPath(),
                                                 QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    for (const QString& folder : where)
        for (const char* name : catalogues) {
            // The application is the parent, so a translator that installs outlives this call; one
            // that fails is deleted before the next name is tried.
            auto* translator = new QTranslator(app);
            if (translator->load(QString::fromLatin1(name), folder) && QCoreApplication::installTranslator(translator))
                return translator->filePath();
            delete translator;
        }
    return QString();
}

}  // namespace ProgramStart
