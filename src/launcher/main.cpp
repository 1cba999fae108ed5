// Starts the installed tool from the desktop menu: fills the user's own folder
// from the bundled working-folder template (copying only what is missing) and
// runs the tool beside this program with <user folder>/work as its current
// directory, passing the command line on. With --studio as its first
// argument it starts the calibration studio instead, in the same folder; given
// nothing to open while the user has no screenshots of their own, the studio
// opens the demo match's screenshots (written into the user's folder the
// first time).
// With --demo it starts the demo: the simulated OBS server beside this
// program, on the user's own settings file, then the tool; the server ends
// when the tool does.
// Help and the version are the program's own: asked for them, it runs the
// program as it is, without a window or the user's folder.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

#include <cstdio>
#include <memory>
#include <optional>

#include "launcher/DemoServer.h"
#include "launcher/DemoShots.h"
#include "launcher/UserFolder.h"
#include "other/Const.h"
#include "program/BundledTemplate.h"
#include "program/ProgramStart.h"
#include "program/ScreenScaling.h"
#include "texts/LauncherTexts.h"

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "zekuToolSV-launcher: %s\n", message.toLocal8Bit().constData());
    // A box only where there is a window to show it in.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::critical(nullptr, QString::fromUtf8(LauncherTexts::errorTitle),
                              QString::fromUtf8(LauncherTexts::cannotStart) + message);
    return 1;
}

QString programPath(const QString& dir, const QString& name) {
#ifdef Q_OS_WIN
    return dir + QStringLiteral("/") + name + QStringLiteral(".exe");
#else
    return dir + QStringLiteral("/") + name;
#endif
}

// The command line, with a leading --studio or --demo taken off and kept.
struct Mode {
    QStringList forwarded;
    bool studio = false;
    bool demo = false;
};

Mode readMode(int argc, char** argv) {
    Mode mode;
    // Qt's own options (-platform, -style, ...) are taken out of argv by the
    // application object; the tool should see them, so keep them first.
    mode.forwarded = ProgramStart::arguments(argc, argv);
    mode.studio = !mode.forwarded.isEmpty() && mode.forwarded.front() == QStringLiteral("--studio");
    mode.demo = !mode.forwarded.isEmpty() && mode.forwarded.front() == QStringLiteral("--demo");
    if (mode.studio || mode.demo) mode.forwarded.removeFirst();
    return mode;
}

// What prints text only (help, the version, the studio's report) needs no
// display, here as in the program it starts.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) {
    if (ProgramStart::wantsTextOnly(argc, argv, {QStringLiteral("report")}))
        return std::make_unique<QCoreApplication>(argc, argv);
    return std::make_unique<QApplication>(argc, argv);
}

// Help and the version: the program runs as it is, its output passed on.
int runTextOnly(const QString& tool, const QStringList& forwarded) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(tool, forwarded);
    if (!process.waitForFinished(-1)) return fail(QString::fromUtf8(LauncherTexts::programFailed) + process.errorString());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
}

// Fills the user's folder from the bundled template and returns its work
// folder; nothing once the failure is told.
std::optional<QString> userWorkFolder() {
    const QString templateDir = BundledTemplate::installed(QCoreApplication::applicationDirPath());
    const QString userDir = UserFolder::userFolder();
    if (userDir.isEmpty()) {
        fail(QString::fromUtf8(LauncherTexts::noUserFolder));
        return std::nullopt;
    }
    const UserFolder::CopyResult copy = UserFolder::copyMissing(templateDir, userDir);
    if (!copy.ok()) {
        fail(copy.error);
        return std::nullopt;
    }
    const QString work = userDir + QStringLiteral("/work");
    if (!QFileInfo(work).isDir()) {
        fail(QString::fromUtf8(LauncherTexts::noWorkFolder) + QDir::toNativeSeparators(work));
        return std::nullopt;
    }
    return work;
}

// What the studio opens when the user names nothing: the demo's screenshots
// while the user has none of their own (see DemoShots), or nothing.
QStringList demoShotsToOpen(const QString& work) {
    const QString simobs = programPath(QCoreApplication::applicationDirPath(), QStringLiteral("simobs"));
    if (!QFileInfo(simobs).isExecutable()) return {};
    const QString userDir = QDir::cleanPath(work + QStringLiteral("/.."));
    const QString screenshots = QDir::cleanPath(work + QLatin1Char('/') + QString::fromUtf8(Const::screenshotPath));
    QString error;
    const QString shots = DemoShots::forStudio(simobs, userDir, screenshots, &error);
    if (!error.isEmpty()) std::fprintf(stderr, "zekuToolSV-launcher: %s\n", error.toLocal8Bit().constData());
    if (shots.isEmpty()) return {};
    return {QDir::toNativeSeparators(shots)};
}

// Runs the tool in `work` until it ends; for the demo, once the simulated
// OBS server beside this program is ready. The server ends with the tool.
int runInWork(QCoreApplication& app, const QString& tool, const Mode& mode, const QString& work) {
    QProcess process;
    process.setProgram(tool);
    process.setArguments(mode.forwarded);
    process.setWorkingDirectory(work);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    DemoServer server;
    QObject::connect(&process, &QProcess::errorOccurred, &app, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            server.stop();
            app.exit(fail(QString::fromUtf8(LauncherTexts::programFailed) + process.errorString()));
        }
    });
    QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &app,
                     [&](int code, QProcess::ExitStatus status) {
                         server.stop();
                         app.exit(status == QProcess::NormalExit ? code : 1);
                     });
    if (!mode.demo) {
        process.start();
        return app.exec();
    }
    const QString simobs = programPath(QCoreApplication::applicationDirPath(), QStringLiteral("simobs"));
    if (!QFileInfo(simobs).isExecutable())
        return fail(QString::fromUtf8(LauncherTexts::demoServerMissing) + QDir::toNativeSeparators(simobs));
    QObject::connect(&server, &DemoServer::ready, &app, [&] { process.start(); });
    QObject::connect(&server, &DemoServer::failed, &app, [&](const QString& reason) { app.exit(fail(reason)); });
    // Generous: the first start of a program under a busy system can take seconds.
    server.start(simobs, work + QStringLiteral("/json/config.json"), 60000);
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    ProgramStart::attachParentConsole();
    const Mode mode = readMode(argc, argv);

    // No organisation name: the user folder is <data home>/zekuToolSV.
    QCoreApplication::setApplicationName(QStringLiteral("zekuToolSV"));
    const bool helpOnly = ProgramStart::wantsTextOnly(argc, argv);
    ProgramStart::followScreenScaling();
    ProgramStart::leaveOutGl();
    std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    ProgramStart::installQtJapanese();

    const QString tool = programPath(QCoreApplication::applicationDirPath(),
                                     mode.studio ? QStringLiteral("zekuStudio") : QStringLiteral("zekuToolSV"));
    if (!QFileInfo(tool).isExecutable())
        return fail(QString::fromUtf8(LauncherTexts::programMissing) + QDir::toNativeSeparators(tool));
    if (helpOnly) return runTextOnly(tool, mode.forwarded);

    const std::optional<QString> work = userWorkFolder();
    if (!work) return 1;
    if (mode.studio && mode.forwarded.isEmpty()) {
        Mode withShots = mode;
        withShots.forwarded = demoShotsToOpen(*work);
        return runInWork(*app, tool, withShots, *work);
    }
    return runInWork(*app, tool, mode, *work);
}
