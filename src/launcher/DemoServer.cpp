#include "launcher/DemoServer.h"

#include <QDir>

#include "texts/LauncherTexts.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
// The line simobs prints once its socket listens, and the start of the one
// it prints when the port is taken (the port follows).
constexpr char kListening[] = "simulated OBS listening on ";
constexpr char kCannotListen[] = "simulated OBS cannot listen on 127.0.0.1:";
// Enough of the server's output to say why it ended; the rest (a line per
// screen shown) is dropped as it comes.
constexpr int kKeptOutput = 4096;
}  // namespace

void hideConsoleWindow(QProcess& process) {
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
#else
    Q_UNUSED(process);
#endif
}

DemoServer::DemoServer(QObject* parent) : QObject(parent) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    hideConsoleWindow(process_);
#ifdef Q_OS_WIN
    // Should the launcher itself be ended (Task Manager, a crash), Windows
    // ends the server with it: the server is put in a job that is killed
    // when the launcher's last handle to it closes.
    job_ = CreateJobObjectW(nullptr, nullptr);
    if (job_) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    connect(&process_, &QProcess::started, this, [this] {
        if (!job_) return;
        HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(process_.processId()));
        if (!child) return;
        AssignProcessToJobObject(job_, child);
        CloseHandle(child);
    });
#endif
    readyTimer_.setSingleShot(true);
    connect(&readyTimer_, &QTimer::timeout, this, [this] { fail(QString::fromUtf8(LauncherTexts::demoServerNoAnswer)); });
    connect(&process_, &QProcess::readyRead, this, &DemoServer::readOutput);
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            fail(QString::fromUtf8(LauncherTexts::demoServerCannotStart) + process_.errorString());
    });
    connect(&process_, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, [this] {
        readOutput();
        fail(endedReason());
    });
}

DemoServer::~DemoServer() {
    stop();
#ifdef Q_OS_WIN
    if (job_) CloseHandle(job_);
#endif
}

void DemoServer::start(const QString& program, const QString& settingsFile, int readyMs) {
    stop();
    reported_ = false;
    output_.clear();
    process_.setProgram(program);
    process_.setArguments({QStringLiteral("--config"), QDir::toNativeSeparators(settingsFile)});
    readyTimer_.start(readyMs);
    process_.start(QIODevice::ReadOnly);
}

void DemoServer::stop() {
    readyTimer_.stop();
    reported_ = true;  // an end asked for is no failure
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(-1);
}

void DemoServer::readOutput() {
    output_ += process_.readAll();
    if (!reported_ && output_.contains(kListening)) {
        reported_ = true;
        readyTimer_.stop();
        emit ready();
    }
    if (output_.size() > kKeptOutput) output_ = output_.right(kKeptOutput);
}

QString DemoServer::endedReason() const {
    // The port taken is the usual reason, and simobs tells it in the
    // socket's words (English on most systems): the box says it in Japanese,
    // with the port.
    const int at = output_.indexOf(kCannotListen);
    if (at >= 0) {
        const QByteArray rest = output_.mid(at + int(sizeof kCannotListen) - 1);
        int digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        if (digits > 0) return QString::fromUtf8(LauncherTexts::demoPortTaken).arg(QString::fromLatin1(rest.left(digits)));
    }
    return QString::fromUtf8(LauncherTexts::demoServerEnded) + output().trimmed();
}

void DemoServer::fail(const QString& reason) {
    if (reported_) return;
    reported_ = true;
    readyTimer_.stop();
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(-1);
    }
    emit failed(reason);
}
