#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

// Starts `process` without a console window of its own on Windows (simobs is
// a console program; started from a window program it would open one).
void hideConsoleWindow(QProcess& process);

// The simulated OBS server of the demo, as a child of the launcher: started
// on the user's own settings file (its port, password and source name), so
// that the tool started beside it finds it with the settings it reads. It
// reports once, ready() when it listens or failed() with the reason in
// Japanese, and it ends when this object stops it or is destroyed: the demo
// server never outlives the demo.
class DemoServer : public QObject {
    Q_OBJECT
public:
    explicit DemoServer(QObject* parent = nullptr);
    ~DemoServer() override;

    // Starts `program` (simobs) with --config `settingsFile`; waits at most
    // `readyMs` for it to listen. Without a console window on Windows.
    void start(const QString& program, const QString& settingsFile, int readyMs);
    // Ends the server and waits for it.
    void stop();
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // What the server printed so far (its last lines when it failed).
    QString output() const { return QString::fromUtf8(output_); }

signals:
    void ready();
    void failed(const QString& reason);

private:
    void readOutput();
    // Why the server ended before it listened, for the user.
    QString endedReason() const;
    void fail(const QString& reason);

    QProcess process_;
    QTimer readyTimer_;
    QByteArray output_;
    bool reported_ = false;
#ifdef Q_OS_WIN
    void* job_ = nullptr;  // HANDLE of the job the server runs in
#endif
};
