// Starts the installed tool from the desktop menu: fills the user's own folder
// from the bundled working-folder template (copying only what is missing) and
// runs the tool beside this program with <user folder>/work as its current
// directory, passing the command line on. With --studio as its first
// argument it starts the calibration studio instead, in the same folder.
// Help and the version are the program's own: asked for them, it runs the
// program as it is, without a window or the user's folder.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

#include <cstdio>
#include <memory>

#include "launcher/UserFolder.h"
#include "other/BundledTemplate.h"
#include "other/ProgramStart.h"

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "zekuToolSV-launcher: %s\n", message.toLocal8Bit().constData());
    // A box only where there is a window to show it in.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::critical(nullptr, QStringLiteral("エラー"), QStringLiteral("起動できません。\n") + message);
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
    if (studio) forwarded.removeFirst();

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
        return fail(QStringLiteral("ツールが見つかりません: ") + QDir::toNativeSeparators(tool));
    if (helpOnly) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(tool, forwarded);
        if (!process.waitForFinished(-1)) return fail(QStringLiteral("ツールを起動できません: ") + process.errorString());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
    }

    const QString templateDir = BundledTemplate::installed(QCoreApplication::applicationDirPath());
    const QString userDir = UserFolder::userFolder();
    if (userDir.isEmpty()) return fail(QStringLiteral("ユーザーのデータフォルダが決まりません。"));
    const UserFolder::CopyResult copy = UserFolder::copyMissing(templateDir, userDir);
    if (!copy.ok()) return fail(copy.error);

    const QString work = userDir + QStringLiteral("/work");
    if (!QFileInfo(work).isDir())
        return fail(QStringLiteral("作業フォルダがありません: ") + QDir::toNativeSeparators(work));

    QProcess process;
    process.setProgram(tool);
    process.setArguments(forwarded);
    process.setWorkingDirectory(work);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    QObject::connect(&process, &QProcess::errorOccurred, &app, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) app.exit(fail(QStringLiteral("ツールを起動できません: ") + process.errorString()));
    });
    QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &app,
                     [&](int code, QProcess::ExitStatus status) { app.exit(status == QProcess::NormalExit ? code : 1); });
    process.start();
    return app.exec();
}
