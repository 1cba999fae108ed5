#pragma once

#include <QAbstractSocket>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include "obsws/websocket/WsDecoder.h"
#include "obsws/websocket/WsProtocol.h"

class QTcpSocket;

// The program's WebSocket connection (RFC 6455) over a QTcpSocket, used by
// every program on every system: the obs-websocket client, the simulated
// OBS and the tests. Its methods and signals follow QWebSocket's names, so
// that QtWebSockets can stand in as the independent peer of the tests.
// Plain ws:// only: the tool talks to OBS on this machine (127.0.0.1), so
// there is no TLS. No extension is offered. Pings are answered; each
// message goes out in one frame; mask keys come from the system's strong
// random source.
//
// error() and errorString() are the TCP socket's unless the WebSocket layer
// failed (a handshake answer refused, an unsupported URL), and the peer
// ending the connection after the close frames is no error. closeCode() is
// 1000 until a close frame is sent or received; the peer's code when its
// close frame came first (1005 when it had none); 1006 when the TCP
// connection ended with no close frame either way. A protocol fault in what
// the peer sends (1002, 1007, 1009), or a peer that lets more than
// kMaxUnsentBytes of pongs pile up unread (1008), fails the connection: the
// close frame goes out with the fault's code, which with its description
// becomes closeCode() and closeReason(), and disconnected() comes at once.
// The TCP connection then lingers unseen until the peer ends it or
// kCloseWaitMs pass.
class WsSocket : public QObject {
    Q_OBJECT
public:
    explicit WsSocket(QObject* parent = nullptr);
    ~WsSocket() override;  // a connected socket says 1001 (going away) first

    void open(const QUrl& url);
    void open(const QNetworkRequest& request);
    // The number of payload bytes queued, 0 when not connected.
    qint64 sendTextMessage(const QString& message);
    qint64 sendBinaryMessage(const QByteArray& data);
    // Starts the closing handshake: the TCP connection ends once the peer's
    // close frame arrives, or after kCloseWaitMs without it.
    void close(WsProtocol::CloseCode code = WsProtocol::CloseCodeNormal, const QString& reason = QString());
    void abort();
    bool flush();
    // Reads what the TCP connection holds now, without waiting for the event
    // loop's notification of it: what came is handled as usual, and an end
    // of the connection is reported (disconnected) at once. For a server
    // that asks whether its peers are still there: under Wine, a peer's
    // reset that comes in the same instant as the peer's last bytes may
    // never be notified.
    void readPending();

    QAbstractSocket::SocketState state() const { return state_; }
    WsProtocol::CloseCode closeCode() const { return closeCode_; }
    QString closeReason() const { return closeReason_; }
    QAbstractSocket::SocketError error() const;
    QString errorString() const;
    // The client's request: as given to open(), or as received on the server's side.
    QNetworkRequest request() const { return request_; }
    void setMaxAllowedIncomingMessageSize(quint64 bytes) { decoder_.setMaxMessageSize(bytes); }
    void setMaxAllowedIncomingFrameSize(quint64 bytes) { decoder_.setMaxFrameSize(bytes); }

    static constexpr int kCloseWaitMs = 5000;
    // The most output left unsent before a ping is no longer answered and
    // the connection is failed: well above the largest message queued (a
    // screenshot of a few megabytes).
    static constexpr qint64 kMaxUnsentBytes = 16LL * 1024 * 1024;

signals:
    void connected();
    void disconnected();
    void error(QAbstractSocket::SocketError error);
    void textMessageReceived(const QString& message);
    void binaryMessageReceived(const QByteArray& message);

private:
    friend class WsServer;
    // The server's side of a connection whose handshake WsServer answered;
    // `early` holds what the client sent after its request.
    WsSocket(QTcpSocket* tcp, const QNetworkRequest& request, const QByteArray& early, QObject* parent);

    void attach(QTcpSocket* tcp);
    void dropTcp();
    void failOpen(QAbstractSocket::SocketError error, const QString& text);
    void failHandshake(const QString& text);
    void onTcpConnected();
    void onTcpStateChanged(QAbstractSocket::SocketState tcpState);
    void onTcpError(QAbstractSocket::SocketError error);
    void onReadyRead();
    void readHandshakeAnswer();
    void readFrames(const QByteArray& bytes);
    void onEvent(const WsEvent& event);
    void onCloseFrame(const QByteArray& payload);
    // `withCode` false: an empty close frame (the answer to one without a code).
    void sendClose(WsProtocol::CloseCode code, const QString& reason, bool withCode = true);
    void fail(const WsFault& fault);
    qint64 sendFrame(WsProtocol::OpCode op, const QByteArray& payload);

    bool client_;  // masks what it sends and reads a server's frames
    QTcpSocket* tcp_ = nullptr;
    QNetworkRequest request_;
    QByteArray key_;
    QByteArray answer_;  // the server's handshake answer as far as read
    QByteArray readBuffer_;  // what was read last from the TCP socket
    static constexpr int kReadChunk = 1024 * 1024;  // the most read at once into readBuffer_
    WsDecoder decoder_;
    QAbstractSocket::SocketState state_ = QAbstractSocket::UnconnectedState;
    bool closeSent_ = false;
    bool closeReceived_ = false;
    bool readingDone_ = false;  // the peer's close frame came or a fault was found: the rest is discarded
    bool aborting_ = false;
    bool endedByPeer_ = false;  // the peer ended the TCP connection after this side's close frame
    bool failed_ = false;       // this side failed the connection; the owner has been told
    bool readingPending_ = false;  // in readPending(), whose zero wait ends in Qt's timeout error
    WsProtocol::CloseCode closeCode_ = WsProtocol::CloseCodeNormal;
    QString closeReason_;
    QAbstractSocket::SocketError ownError_ = QAbstractSocket::UnknownSocketError;
    QString ownErrorString_;
    QTimer closeWait_;
};
