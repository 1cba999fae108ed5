#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;
class QTimer;
class WsSocket;

// The program's WebSocket server over QTcpServer (the simulated OBS and the
// tests use it); named as QWebSocketServer and holding the part of it this
// program uses. Each
// TCP connection must complete its opening handshake within
// kHandshakeTimeoutMs; it then waits in nextPendingConnection() as a WsSocket
// that is a child of this server. No TLS (the simulated OBS listens on
// 127.0.0.1 only), no extensions, no subprotocol chosen.
class WsServer : public QObject {
    Q_OBJECT
public:
    enum SslMode { NonSecureMode };

    // `serverName` goes into the Server field of the handshake answer.
    WsServer(const QString& serverName, SslMode mode, QObject* parent = nullptr);
    ~WsServer() override;

    bool listen(const QHostAddress& address = QHostAddress::Any, quint16 port = 0);
    bool isListening() const { return tcp_.isListening(); }
    quint16 serverPort() const { return tcp_.serverPort(); }
    QString errorString() const { return tcp_.errorString(); }
    // Stops listening; handshakes in progress are dropped and connections
    // not yet taken are closed (1001). Connections taken stay open.
    void close();
    // The next connection whose handshake is done, or null.
    WsSocket* nextPendingConnection();

    static constexpr int kHandshakeTimeoutMs = 10000;

signals:
    void newConnection();

private:
    struct Handshake {
        QByteArray head;  // the request as far as read
        QTimer* deadline = nullptr;
    };
    void onTcpConnection();
    void readRequest(QTcpSocket* tcp);
    void forget(QTcpSocket* tcp);

    const QString name_;
    QTcpServer tcp_;
    QHash<QTcpSocket*, Handshake> handshakes_;
    QList<QPointer<WsSocket>> pending_;
};
