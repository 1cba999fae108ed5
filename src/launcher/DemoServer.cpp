#include "launcher/DemoServer.h"

#include <QDir>

#include "texts/LauncherTexts.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
// The line simobs prints once its socket listens.
constexpr char kListening[] = "simulated OBS listening on ";
// Enough of the server's output to say why it ended; the rest (a line per
// screen shown) is dropped as it comes.
constexpr int kKeptOutput = 4096;
}  // namespace

DemoServer::DemoServer(QObject* parent) : QObject(parent) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_WIN
    // simobs is a console program: started from a window program it would
    // open a console window of its own.
    process_.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
#endif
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
        fail(QString::fromUtf8(LauncherTexts::demoServerEnded) + output().trimmed());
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
