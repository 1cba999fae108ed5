#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>

#include <memory>

#include "gui/ZekuToolGui.h"
#include "program/CommandLine.h"
#include "program/Failure.h"
#include "program/LogCategories.h"
#include "program/ProcessSetup.h"
#include "program/ProgramStart.h"
#include "program/ScreenScaling.h"
#include "texts/ToolTexts.h"

namespace {
// The program cannot start: a technical line on standard error and, since
// nobody sees standard error when it is started from a desktop icon, the
// reason in a box as well.
int startupFailed(const Failure& failure, const std::string& words = {}) {
    qCCritical(zekuStartup, "%s", failure.what());
    const std::string text = words.empty() ? UserTexts::startupFailed(failure) : words;
#ifndef ZEKU_NO_STARTUP_BOX
    QMessageBox::critical(nullptr, QString::fromUtf8(UserTexts::errorTitle), QString::fromStdString(text));
#else
    // The test build has no box: the words go to standard error instead.
    qCCritical(zekuStartup, "%s", text.c_str());
#endif
    return 1;
}

// The command line: help and the version, or nothing. Returns the status to
// end with, or -1 to go on and show the window.
int commandLine() {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(UserTexts::toolDescription));
    const QCommandLineOption helpOption = CommandLine::addHelp(parser);
    const QCommandLineOption versionOption = CommandLine::addVersion(parser);
    if (!parser.parse(QCoreApplication::arguments())) return CommandLine::usage(parser, CommandLine::errorText(parser));
    if (parser.isSet(helpOption)) return CommandLine::help(parser);
    if (parser.isSet(versionOption)) return CommandLine::version();
    if (!parser.positionalArguments().isEmpty())
        return CommandLine::usage(parser, QString::fromUtf8(UserTexts::noArguments) +
                                              parser.positionalArguments().join(QLatin1Char(' ')));
    return -1;
}
}  // namespace

int main(int argc, char** argv) {
    ProgramStart::attachParentConsole();
    qSetMessagePattern(QString::fromLatin1(LogCategories::pattern));
    CommandLine::useShortName(argv, "zekuToolSV");
    // Help and the version need no display: they are answered on a core
    // application, so that they work over ssh and in scripts.
    if (ProgramStart::wantsTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        ProgramStart::installQtJapanese();
        return commandLine();
    }
    ProgramStart::followScreenScaling();
    ProgramStart::leaveOutGl();
    QApplication app(argc, argv);
    ProgramStart::installQtJapanese();
    const int status = commandLine();
    if (status >= 0) return status;
    ProcessSetup::forRecognition();
    // One tool per working folder: a second one would record every match
    // twice. The lock lives as long as the process; one left by a tool that
    // crashed is taken over (Qt checks its process id). No age makes a lock
    // stale: the tool runs for hours.
    const WorkFolders folders;
    QLockFile lock(QString::fromStdString(folders.lockFile()));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError)
            return startupFailed(Failure(FailureKind::Internal, "another zekuToolSV runs in this working folder",
                                         QDir::currentPath().toStdString()),
                                 UserTexts::alreadyRunning(QDir::currentPath().toStdString()));
        // A folder where no lock can be made (read only): the tool still runs.
        qCWarning(zekuStartup, "cannot make the lock file %s", folders.lockFile().c_str());
    }
    std::unique_ptr<ZekuToolGui> window;
    try {
        // The tool works in the folder it is started in: every path is
        // relative to the process's working directory.
        window = std::make_unique<ZekuToolGui>(folders);
    } catch (const Failure& e) {
        return startupFailed(e);
    } catch (const std::exception& e) {
        return startupFailed(Failure(FailureKind::Internal, e.what()));
    }
    return app.exec();
}
