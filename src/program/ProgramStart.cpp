/*
 * Prepares a program around the creation of its application object. The environment, the console
 * and the raw arguments are handled without that object, while installQtJapanese() needs it to
 * exist. On Windows the console step redirects the standard streams, so text printed before it can
 * be lost; elsewhere that step does nothing.
 */
#include "program/ProgramStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>
#endif

namespace ProgramStart {

// Must run before the GUI application object is made, since Qt's xcb plugin reads the variable
// while it loads. A value the user has set is kept.
void leaveOutGl() {
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
#endif
}

// Matches whole names: with "list" in textOptions, "--list" and "--list=a" count but "--listing"
// does not.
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

void attachParentConsole() {
#ifdef Q_OS_WIN
    const auto unset = [](DWORD which) {
        const HANDLE h = GetStdHandle(which);
        return h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_UNKNOWN;
    };
    // The texts are UTF-8; the console gets its code page back at exit.
    const auto writeUtf8 = [] {
        // Static, so the exit handler can read it without a capture, which std::atexit does not
        // allow.
        static const UINT before = GetConsoleOutputCP();
        if (before == CP_UTF8) return;
        SetConsoleOutputCP(CP_UTF8);
        std::atexit([] { SetConsoleOutputCP(before); });
    };
    // Each stream is judged separately: with output redirected to a file and no error handle, only
    // stderr is reopened below and the file keeps its output.
    const bool out = unset(STD_OUTPUT_HANDLE), err = unset(STD_ERROR_HANDLE);
    if (!(out || err)) {
        // A console program (obssetup, simobs) started in a console already
        // writes there, in the console's code page (932 on a Japanese
        // Windows) unless told otherwise.
        DWORD mode = 0;
        // GetConsoleMode() fails for a file or pipe, so redirected output leaves the console's
        // code page alone.
        if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) writeUtf8();
        return;
    }
    // Fails when the parent has no console, for instance when started from the desktop; the
    // streams then stay as they are.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    writeUtf8();
    if (out) std::freopen("CONOUT$", "w", stdout);
    if (err) std::freopen("CONOUT$", "w", stderr);
#endif
}

// The program name is left out, whereas QCommandLineParser::parse() takes the first item of its
// list for that name.
QStringList arguments(int argc, char** argv) {
    QStringList out;
#ifdef Q_OS_WIN
    int count = 0;
    // The wide command line keeps characters that the local code page behind argv cannot hold. If
    // splitting it fails, argv is used after all.
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) out << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
        return out;
    }
#endif
    for (int i = 1; i < argc && argv[i]; ++i) out << QString::fromLocal8Bit(argv[i]);
    return out;
}

// The program's own folder comes first, so its catalogues win over those of the Qt installation.
// An empty path is skipped, and an identical one is not listed twice.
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
    // Folders go before names: a qt_ja beside the program is taken before a qtbase_ja in Qt's
    // folder. The first success ends the search.
    for (const QString& folder : where)
        for (const char* name : catalogues) {
            auto* translator = new QTranslator(app);
            if (translator->load(QString::fromLatin1(name), folder) && QCoreApplication::installTranslator(translator))
                return translator->filePath();
            delete translator;
        }
    return QString();
}

}  // namespace ProgramStart
