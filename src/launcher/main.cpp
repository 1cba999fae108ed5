// Starts the installed tool from the desktop menu: fills the user's own folder
// from the bundled working-folder template (copying only what is missing) and
// runs the tool beside this program with <user folder>/work as its current
// directory, passing the command line on. With --studio as its first
// argument it starts the calibration studio instead, in the same folder.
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

#include "launcher/DemoServer.h"
#include "launcher/UserFolder.h"
#include "other/BundledTemplate.h"
#include "other/ProgramStart.h"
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

}  // namespace

int main(int argc, char** argv) {
    ProgramStart::attachParentConsole();
    // Qt's own options (-platform, -style, ...) are taken out of argv by the
    // application object; the tool should see them, so keep them first.
    QStringList forwarded = ProgramStart::arguments(argc, argv);
    const bool studio = !forwarded.isEmpty() && forwarded.front() == QStringLiteral("--studio");
    const bool demo = !forwarded.isEmpty() && forwarded.front() == QStringLiteral("--demo");
    if (studio || demo) forwarded.removeFirst();

    // No organisation name: the user folder is <data home>/zekuToolSV.
    QCoreApplication::setApplicationName(QStringLiteral("zekuToolSV"));
    // What prints text only (help, the version, the studio's report) needs
    // no display, here as in the program it starts.
    const bool helpOnly = ProgramStart::wantsTextOnly(argc, argv);
    std::unique_ptr<QCoreApplication> owned;
    if (ProgramStart::wantsTextOnly(argc, argv, {QStringLiteral("report")}))
        owned = std::make_unique<QCoreApplication>(argc, argv);
    else
        owned = std::make_unique<QApplication>(argc, argv);
    QCoreApplication& app = *owned;
    ProgramStart::installQtJapanese();

    const QString tool = programPath(QCoreApplication::applicationDirPath(),
                                     studio ? QStringLiteral("zekuStudio") : QStringLiteral("zekuToolSV"));
    if (!QFileInfo(tool).isExecutable())
        return fail(QString::fromUtf8(LauncherTexts::programMissing) + QDir::toNativeSeparators(tool));
    if (helpOnly) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(tool, forwarded);
        if (!process.waitForFinished(-1)) return fail(QString::fromUtf8(LauncherTexts::programFailed) + process.errorString());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
    }

    const QString templateDir = BundledTemplate::installed(QCoreApplication::applicationDirPath());
    const QString userDir = UserFolder::userFolder();
    if (userDir.isEmpty()) return fail(QString::fromUtf8(LauncherTexts::noUserFolder));
    const UserFolder::CopyResult copy = UserFolder::copyMissing(templateDir, userDir);
    if (!copy.ok()) return fail(copy.error);

    const QString work = userDir + QStringLiteral("/work");
    if (!QFileInfo(work).isDir())
        return fail(QString::fromUtf8(LauncherTexts::noWorkFolder) + QDir::toNativeSeparators(work));

    QProcess process;
    process.setProgram(tool);
    process.setArguments(forwarded);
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
    if (!demo) {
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
