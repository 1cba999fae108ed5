// The project's own WebSocket code (WsSocket, WsServer) against QtWebSockets
// over real sockets on 127.0.0.1: our client with Qt's server, Qt's client
// with our server, ours with ours, and Qt with Qt as the reference that the
// expectations describe Qt's own behaviour.

#include <gtest/gtest.h>

#include "Wait.h"

#include <string>
#include <type_traits>
#include <vector>

#include <QHostAddress>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include "obsws/websocket/WsServer.h"
#include "obsws/websocket/WsSocket.h"

namespace {

// What one end received.
struct Inbox {
    std::vector<QString> texts;
    std::vector<QByteArray> binaries;
    std::vector<QAbstractSocket::SocketError> errors;
    int disconnects = 0;

    template <class S>
    void watch(S* s) {
        QObject::connect(s, &S::textMessageReceived, s, [this](const QString& t) { texts.push_back(t); });
        QObject::connect(s, &S::binaryMessageReceived, s, [this](const QByteArray& b) { binaries.push_back(b); });
        QObject::connect(s, QOverload<QAbstractSocket::SocketError>::of(&S::error), s,
                         [this](QAbstractSocket::SocketError e) { errors.push_back(e); });
        QObject::connect(s, &S::disconnected, s, [this] { ++disconnects; });
    }
};

template <class C, class S>
struct Pair {
    using Client = C;
    using Server = S;
    using Accepted = std::conditional_t<std::is_same_v<S, WsServer>, WsSocket, QWebSocket>;
};
using OwnClientQtServer = Pair<WsSocket, QWebSocketServer>;
using QtClientOwnServer = Pair<QWebSocket, WsServer>;
using OwnClientOwnServer = Pair<WsSocket, WsServer>;
using QtClientQtServer = Pair<QWebSocket, QWebSocketServer>;

QByteArray pattern(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = char((uint(i) * 131u + uint(seed)) >> 3);
    return b;
}

// The close code as a number, whichever enum the socket has.
template <class S>
int codeOf(const S& s) {
    return int(s.closeCode());
}

// Closes with an application's code (as obs-websocket's 4009), for either type.
template <class S>
void closeWith(S& s, int code, const QString& reason) {
    if constexpr (std::is_same_v<S, QWebSocket>)
        s.close(QWebSocketProtocol::CloseCode(code), reason);
    else
        s.close(WsProtocol::CloseCode(code), reason);
}

template <class P>
class WsInterop : public ::testing::Test {
protected:
    // Qt's server gives its sockets no parent: the taker deletes them.
    ~WsInterop() override { delete accepted; }

    // A connected pair: the client's request offers a subprotocol, as the OBS client does.
    void connectPair() {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0)) << server.errorString().toStdString();
        QObject::connect(&server, &P::Server::newConnection, &server, [this] {
            accepted = server.nextPendingConnection();
            serverSide.watch(accepted);
        });
        clientSide.watch(&client);
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/interop?x=1").arg(server.serverPort())));
        request.setRawHeader("Sec-WebSocket-Protocol", "obswebsocket.msgpack");
        client.open(request);
        ASSERT_TRUE(waitUntil([&] { return accepted && client.state() == QAbstractSocket::ConnectedState; }));
    }

    bool bothDisconnected() {
        return waitUntil([&] { return clientSide.disconnects == 1 && serverSide.disconnects == 1; });
    }

    // Declared first: the sockets' signals may reach them while the sockets go.
    Inbox clientSide, serverSide;
    typename P::Server server{QStringLiteral("interop"), P::Server::NonSecureMode};
    typename P::Client client;
    typename P::Accepted* accepted = nullptr;
};

using Pairs = ::testing::Types<OwnClientQtServer, QtClientOwnServer, OwnClientOwnServer, QtClientQtServer>;
class PairNames {
public:
    template <class P>
    static std::string GetName(int) {
        if (std::is_same_v<P, OwnClientQtServer>) return "OwnClientQtServer";
        if (std::is_same_v<P, QtClientOwnServer>) return "QtClientOwnServer";
        if (std::is_same_v<P, OwnClientOwnServer>) return "OwnClientOwnServer";
        return "QtClientQtServer";
    }
};
TYPED_TEST_SUITE(WsInterop, Pairs, PairNames);

}  // namespace

TYPED_TEST(WsInterop, HandshakeCarriesTheRequestToTheServerSide) {
    this->connectPair();
    const QNetworkRequest seen = this->accepted->request();
    EXPECT_EQ(seen.rawHeader("Sec-WebSocket-Protocol"), "obswebsocket.msgpack");
    EXPECT_EQ(seen.url().path(), QStringLiteral("/interop"));
    EXPECT_EQ(seen.url().query(), QStringLiteral("x=1"));
}

// Text and binary messages of the length edges, in order, both ways; then
// 20 MB each way (Qt sends it in frames of 512 KiB, ours in one).
TYPED_TEST(WsInterop, MessagesArriveWholeAndInOrderBothWays) {
    this->connectPair();
    const std::vector<QString> texts = {QString(), QStringLiteral("hello"), QString::fromUtf8("日本語のメッセージ 😀"),
                                        QString(70000, QChar(0x3042))};
    const std::vector<QByteArray> binaries = {QByteArray(), pattern(125, 1), pattern(126, 2), pattern(65535, 3),
                                              pattern(65536, 4)};
    for (const QString& t : texts) {
        this->client.sendTextMessage(t);
        this->accepted->sendTextMessage(t);
    }
    for (const QByteArray& b : binaries) {
        this->client.sendBinaryMessage(b);
        this->accepted->sendBinaryMessage(b);
    }
    ASSERT_TRUE(waitUntil([&] {
        return this->clientSide.binaries.size() == binaries.size() && this->serverSide.binaries.size() == binaries.size();
    }));
    EXPECT_EQ(this->clientSide.texts, texts);
    EXPECT_EQ(this->serverSide.texts, texts);
    EXPECT_EQ(this->clientSide.binaries, binaries);
    EXPECT_EQ(this->serverSide.binaries, binaries);

    const QByteArray big = pattern(20 * 1000 * 1000, 5);
    this->client.sendBinaryMessage(big);
    this->accepted->sendBinaryMessage(big);
    ASSERT_TRUE(waitUntil([&] {
        return this->clientSide.binaries.size() > binaries.size() && this->serverSide.binaries.size() > binaries.size();
    }, 30000));
    EXPECT_TRUE(this->clientSide.binaries.back() == big);
    EXPECT_TRUE(this->serverSide.binaries.back() == big);
    EXPECT_TRUE(this->clientSide.errors.empty());
    EXPECT_TRUE(this->serverSide.errors.empty());
}

TYPED_TEST(WsInterop, ClientClosesWithCodeAndReason) {
    this->connectPair();
    closeWith(this->client, 4001, QString::fromUtf8("クライアント終了"));
    ASSERT_TRUE(this->bothDisconnected());
    EXPECT_EQ(codeOf(this->client), 4001);
    EXPECT_EQ(codeOf(*this->accepted), 4001);
    EXPECT_EQ(this->accepted->closeReason(), QString::fromUtf8("クライアント終了"));
    EXPECT_EQ(this->client.state(), QAbstractSocket::UnconnectedState);
    // A closing handshake is no error on either side.
    EXPECT_TRUE(this->clientSide.errors.empty());
    EXPECT_TRUE(this->serverSide.errors.empty());
    EXPECT_EQ(this->client.error(), QAbstractSocket::UnknownSocketError);
}

// As obs-websocket closes a session whose password is wrong.
TYPED_TEST(WsInterop, ServerClosesWithCodeAndReason) {
    this->connectPair();
    closeWith(*this->accepted, 4009, QStringLiteral("Authentication failed."));
    ASSERT_TRUE(this->bothDisconnected());
    EXPECT_EQ(codeOf(this->client), 4009);
    EXPECT_EQ(this->client.closeReason(), QStringLiteral("Authentication failed."));
    EXPECT_EQ(codeOf(*this->accepted), 4009);
    EXPECT_TRUE(this->clientSide.errors.empty());
    EXPECT_TRUE(this->serverSide.errors.empty());
    EXPECT_EQ(this->client.error(), QAbstractSocket::UnknownSocketError);
}

// A message over the receiver's limit closes the link with 1009; messages
// within it pass. Ours, receiving, reads on until the sender closes, so the
// sender sees the 1009 too. Qt closes the TCP connection at once with the
// rest of the message unread, which resets it: a Qt sender may then see no
// close frame (1000), so the sender's code is checked only where ours receives.
TYPED_TEST(WsInterop, MessageOverTheLimitClosesWith1009) {
    this->connectPair();
    const quint64 limit = 1 << 20;
    this->client.setMaxAllowedIncomingMessageSize(limit);
    this->client.setMaxAllowedIncomingFrameSize(limit);
    this->accepted->sendBinaryMessage(pattern(int(limit), 6));
    ASSERT_TRUE(waitUntil([&] { return this->clientSide.binaries.size() == 1; }));
    this->accepted->sendBinaryMessage(pattern(2 * int(limit), 7));
    ASSERT_TRUE(this->bothDisconnected());
    EXPECT_EQ(codeOf(this->client), 1009);
    if (std::is_same_v<typename TypeParam::Client, WsSocket>) {
        EXPECT_EQ(codeOf(*this->accepted), 1009);
    }
    EXPECT_EQ(this->clientSide.binaries.size(), 1u);
    EXPECT_TRUE(this->clientSide.errors.empty());
    EXPECT_EQ(this->client.error(), QAbstractSocket::UnknownSocketError);
}

TYPED_TEST(WsInterop, ServerSideLimitClosesWith1009) {
    this->connectPair();
    this->accepted->setMaxAllowedIncomingMessageSize(1000);
    this->client.sendTextMessage(QString(1001, QChar('x')));
    ASSERT_TRUE(this->bothDisconnected());
    EXPECT_EQ(codeOf(*this->accepted), 1009);
    if (std::is_same_v<typename TypeParam::Accepted, WsSocket>) {
        EXPECT_EQ(codeOf(this->client), 1009);
    }
    EXPECT_TRUE(this->serverSide.texts.empty());
    EXPECT_TRUE(this->serverSide.errors.empty());
}

// An end that goes without a closing handshake: the other sees an error and
// the disconnection.
TYPED_TEST(WsInterop, PeerDisappearingGivesErrorAndDisconnected) {
    this->connectPair();
    this->accepted->abort();
    ASSERT_TRUE(waitUntil([&] { return this->clientSide.disconnects == 1; }));
    EXPECT_EQ(this->clientSide.errors, std::vector<QAbstractSocket::SocketError>{QAbstractSocket::RemoteHostClosedError});
    EXPECT_EQ(this->client.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(this->client.error(), QAbstractSocket::RemoteHostClosedError);
}

TYPED_TEST(WsInterop, ClientDisappearingGivesErrorAndDisconnected) {
    this->connectPair();
    this->client.abort();
    ASSERT_TRUE(waitUntil([&] { return this->serverSide.disconnects == 1; }));
    EXPECT_EQ(this->serverSide.errors, std::vector<QAbstractSocket::SocketError>{QAbstractSocket::RemoteHostClosedError});
}

namespace {

// Qt's sockets can ping, ours cannot: the pairs with one of each.
template <class P>
class WsPing : public WsInterop<P> {};
using MixedPairs = ::testing::Types<OwnClientQtServer, QtClientOwnServer>;
TYPED_TEST_SUITE(WsPing, MixedPairs, PairNames);

}  // namespace

// Ours answers a ping with a pong of the same payload.
TYPED_TEST(WsPing, PingsAreAnswered) {
    this->connectPair();
    QWebSocket* pinger;
    if constexpr (std::is_same_v<typename TypeParam::Client, QWebSocket>)
        pinger = &this->client;
    else
        pinger = this->accepted;
    std::vector<QByteArray> pongs;
    QObject::connect(pinger, &QWebSocket::pong, pinger, [&](quint64, const QByteArray& p) { pongs.push_back(p); });
    pinger->ping("are you there?");
    pinger->ping(QByteArray());
    ASSERT_TRUE(waitUntil([&] { return pongs.size() == 2; }));
    EXPECT_EQ(pongs, (std::vector<QByteArray>{"are you there?", QByteArray()}));
}

namespace {

template <class S>
class WsClientAlone : public ::testing::Test {};
using Clients = ::testing::Types<WsSocket, QWebSocket>;
TYPED_TEST_SUITE(WsClientAlone, Clients);

}  // namespace

// Nobody listens: the socket ends unconnected with ConnectionRefusedError.
TYPED_TEST(WsClientAlone, RefusedConnectionIsAnError) {
    quint16 port;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TypeParam client;
    Inbox inbox;
    inbox.watch(&client);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    ASSERT_TRUE(waitUntil([&] { return !inbox.errors.empty(); }));
    EXPECT_EQ(inbox.errors.front(), QAbstractSocket::ConnectionRefusedError);
    EXPECT_EQ(client.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(client.error(), QAbstractSocket::ConnectionRefusedError);
}

// Our server refuses what is not a WebSocket handshake with 400, and a
// client with a wrong answer ends with an error.
TEST(WsOwn, ServerRefusesPlainHttpAndClientRefusesAWrongAnswer) {
    WsServer server(QStringLiteral("interop"), WsServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket http;
    http.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(waitUntil([&] { return http.state() == QAbstractSocket::ConnectedState; }));
    http.write("GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    ASSERT_TRUE(waitUntil([&] {
        answer += http.readAll();
        return http.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 ")) << answer.toStdString();
    EXPECT_EQ(server.nextPendingConnection(), nullptr);

    // A server that answers plain HTTP.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&] {
        QTcpSocket* s = plain.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            s->readAll();
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        });
    });
    WsSocket client;
    Inbox inbox;
    inbox.watch(&client);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(plain.serverPort())));
    ASSERT_TRUE(waitUntil([&] { return !inbox.errors.empty(); }));
    EXPECT_EQ(inbox.errors.front(), QAbstractSocket::ConnectionRefusedError);
    EXPECT_EQ(client.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(inbox.disconnects, 1);
    EXPECT_TRUE(client.errorString().contains(QStringLiteral("200 OK"))) << client.errorString().toStdString();

    // wss:// is not offered at all (no TLS).
    WsSocket secure;
    Inbox secureInbox;
    secureInbox.watch(&secure);
    secure.open(QUrl(QStringLiteral("wss://127.0.0.1:%1").arg(plain.serverPort())));
    EXPECT_EQ(secureInbox.errors, std::vector<QAbstractSocket::SocketError>{QAbstractSocket::UnsupportedSocketOperationError});
    EXPECT_EQ(secure.state(), QAbstractSocket::UnconnectedState);
}
