// WsSocket::readPending: what a connection holds, read without the event
// loop. The project's own client and server only (no QtWebSockets), so that
// it also runs in the Windows build under Wine, where the event loop may
// never hear of a peer's reset.

#include <gtest/gtest.h>

#include <vector>

#include <QHostAddress>
#include <QUrl>

#include "Wait.h"
#include "obsws/websocket/WsServer.h"
#include "obsws/websocket/WsSocket.h"

// On a live connection with nothing waiting it changes nothing and reports
// no error; a message and the peer's end that came meanwhile are handled
// there and then.
TEST(WsReadPending, ReadsWhatCameAndSeesThePeersEndWithoutTheEventLoop) {
    WsServer server(QStringLiteral("read-pending"), WsServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    WsSocket client;
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())));
    WsSocket* accepted = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        if (!accepted) accepted = server.nextPendingConnection();
        return accepted && client.state() == QAbstractSocket::ConnectedState;
    }));
    std::vector<QString> texts;
    std::vector<QAbstractSocket::SocketError> errors;
    int disconnects = 0;
    QObject::connect(accepted, &WsSocket::textMessageReceived, accepted, [&](const QString& t) { texts.push_back(t); });
    QObject::connect(accepted, QOverload<QAbstractSocket::SocketError>::of(&WsSocket::error), accepted,
                     [&](QAbstractSocket::SocketError e) { errors.push_back(e); });
    QObject::connect(accepted, &WsSocket::disconnected, accepted, [&] { ++disconnects; });

    accepted->readPending();
    EXPECT_EQ(accepted->state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(disconnects, 0);

    client.sendTextMessage(QStringLiteral("last"));
    client.flush();
    client.abort();
    // No events run from here on: the message, then the end.
    for (int i = 0; i < 3 && disconnects == 0; ++i) accepted->readPending();
    EXPECT_EQ(texts, std::vector<QString>{QStringLiteral("last")});
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(accepted->state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(errors, std::vector<QAbstractSocket::SocketError>{QAbstractSocket::RemoteHostClosedError});
    delete accepted;
}
