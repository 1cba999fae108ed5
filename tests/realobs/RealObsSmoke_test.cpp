// Checks the real-OBS harness itself: OBS comes up headless with its
// WebSocket server requiring a password, and kill()/restart() behave as the
// "OBS goes away during a run" tests need.

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <functional>

#include <gtest/gtest.h>

#include "RealObs.h"

namespace {

// Runs the event loop until `done` holds or `ms` have passed; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int ms) {
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    tick.start(10);
    if (!done()) loop.exec();
    return done();
}

// Opens a WebSocket to `url` and returns the first text message (OBS's Hello),
// or an empty object when none arrives within `ms`.
QJsonObject firstMessage(const std::string& url, int ms) {
    QWebSocket ws;
    QString text;
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString& m) {
        if (text.isEmpty()) text = m;
    });
    ws.open(QUrl(QString::fromStdString(url)));
    waitUntil([&] { return !text.isEmpty(); }, ms);
    ws.abort();
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QAbstractSocket::SocketError connectError(int port) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (s.waitForConnected(3000)) return QAbstractSocket::UnknownSocketError;  // connected: no error
    return s.error();
}

}  // namespace

TEST(RealObsSmoke, HelloOffersRpcVersion1AndAnAuthenticationChallenge) {
    RealObs& obs = sharedRealObs();
    QJsonObject hello = firstMessage(obs.url(), 10000);
    ASSERT_FALSE(hello.isEmpty()) << "no Hello from OBS; its output:\n" << obs.logTail();
    EXPECT_EQ(hello.value("op").toInt(-1), 0);
    QJsonObject d = hello.value("d").toObject();
    EXPECT_EQ(d.value("rpcVersion").toInt(), 1);
    EXPECT_TRUE(d.value("obsWebSocketVersion").toString().startsWith("5.")) << d.value("obsWebSocketVersion").toString().toStdString();
    QJsonObject auth = d.value("authentication").toObject();
    EXPECT_FALSE(auth.value("challenge").toString().isEmpty());
    EXPECT_FALSE(auth.value("salt").toString().isEmpty());
}

TEST(RealObsSmoke, KillMakesThePortRefuseAndRestartBringsOBSBackOnTheSamePort) {
    RealObs& obs = sharedRealObs();
    const int port = obs.port();
    ASSERT_EQ(connectError(port), QAbstractSocket::UnknownSocketError) << "OBS's port should accept before kill()";

    obs.kill();
    EXPECT_FALSE(obs.running());
    EXPECT_EQ(connectError(port), QAbstractSocket::ConnectionRefusedError);

    obs.restart();
    EXPECT_TRUE(obs.running());
    EXPECT_EQ(obs.port(), port);
    QJsonObject hello = firstMessage(obs.url(), 10000);
    EXPECT_EQ(hello.value("d").toObject().value("rpcVersion").toInt(), 1) << obs.logTail();
}
