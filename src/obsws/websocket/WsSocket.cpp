#include "obsws/websocket/WsSocket.h"

#include <QRandomGenerator>
#include <QTcpSocket>

#include <algorithm>

#include "obsws/websocket/WsClose.h"
#include "obsws/websocket/WsFrame.h"
#include "obsws/websocket/WsHandshake.h"

using namespace WsProtocol;

WsSocket::WsSocket(QObject* parent) : QObject(parent), client_(true), decoder_(WsDecoder::Sender::Server) {
    closeWait_.setSingleShot(true);
    connect(&closeWait_, &QTimer::timeout, this, [this] {
        if (tcp_) tcp_->abort();
    });
}

WsSocket::WsSocket(QTcpSocket* tcp, const QNetworkRequest& request, const QByteArray& early, QObject* parent)
    : WsSocket(parent) {
    client_ = false;
    decoder_ = WsDecoder(WsDecoder::Sender::Client);
    request_ = request;
    attach(tcp);
    tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    state_ = QAbstractSocket::ConnectedState;
    // Frames the client sent right behind its request are read once the
    // server's owner has taken the socket and connected to its signals.
    if (!early.isEmpty()) {
        decoder_.feed(early);
        QMetaObject::invokeMethod(
            this, [this] { readFrames({}); }, Qt::QueuedConnection);
    }
}

WsSocket::~WsSocket() {
    if (!tcp_) return;
    if (state_ == QAbstractSocket::ConnectedState) sendClose(CloseCodeGoingAway, QString());
    tcp_->disconnect(this);  // the TCP socket, a child, goes after this object's own members
}

void WsSocket::open(const QUrl& url) { open(QNetworkRequest(url)); }

void WsSocket::open(const QNetworkRequest& request) {
    dropTcp();
    client_ = true;
    const quint64 maxFrame = decoder_.maxFrameSize(), maxMessage = decoder_.maxMessageSize();
    decoder_ = WsDecoder(WsDecoder::Sender::Server);
    decoder_.setMaxFrameSize(maxFrame);
    decoder_.setMaxMessageSize(maxMessage);
    request_ = request;
    key_.clear();
    answer_.clear();
    state_ = QAbstractSocket::UnconnectedState;
    closeSent_ = closeReceived_ = readingDone_ = aborting_ = endedByPeer_ = failed_ = false;
    closeCode_ = CloseCodeNormal;
    closeReason_.clear();
    ownError_ = QAbstractSocket::UnknownSocketError;
    ownErrorString_.clear();
    closeWait_.stop();

    const QUrl url = request.url();
    if (url.scheme() != QLatin1String("ws")) {
        failOpen(QAbstractSocket::UnsupportedSocketOperationError,
                 QStringLiteral("unsupported WebSocket scheme \"%1\": only ws:// (no TLS)").arg(url.scheme()));
        return;
    }
    if (!url.isValid() || url.host().isEmpty()) {
        failOpen(QAbstractSocket::HostNotFoundError, QStringLiteral("invalid WebSocket URL"));
        return;
    }
    attach(new QTcpSocket(this));
    state_ = QAbstractSocket::ConnectingState;
    tcp_->connectToHost(url.host(), quint16(url.port(80)));
}

qint64 WsSocket::sendTextMessage(const QString& message) {
    if (state_ != QAbstractSocket::ConnectedState) return 0;
    return sendFrame(OpCodeText, message.toUtf8());
}

qint64 WsSocket::sendBinaryMessage(const QByteArray& data) {
    if (state_ != QAbstractSocket::ConnectedState) return 0;
    return sendFrame(OpCodeBinary, data);
}

void WsSocket::close(CloseCode code, const QString& reason) {
    if (!tcp_ || state_ == QAbstractSocket::UnconnectedState || closeSent_) return;
    closeCode_ = code;
    closeReason_ = reason;
    if (state_ == QAbstractSocket::ConnectingState) {
        tcp_->abort();  // no handshake yet to close
        return;
    }
    sendClose(code, reason);
}

void WsSocket::abort() {
    if (!tcp_) return;
    aborting_ = true;
    tcp_->abort();
}

bool WsSocket::flush() { return tcp_ && tcp_->flush(); }

void WsSocket::readPending() {
    // A zero wait asks the system directly (select or poll), not the event
    // loop; data is read and readyRead emitted within, and an ended
    // connection changes the state within. When nothing is there, Qt
    // reports the wait's end as a timeout error, which is none here.
    if (!tcp_ || tcp_->state() != QAbstractSocket::ConnectedState) return;
    readingPending_ = true;
    tcp_->waitForReadyRead(0);
    readingPending_ = false;
}

QAbstractSocket::SocketError WsSocket::error() const {
    if (ownError_ != QAbstractSocket::UnknownSocketError) return ownError_;
    // What befalls the TCP connection as it lingers after a fault is not the link's error.
    return tcp_ && !endedByPeer_ && !failed_ ? tcp_->error() : QAbstractSocket::UnknownSocketError;
}

QString WsSocket::errorString() const {
    if (!ownErrorString_.isEmpty()) return ownErrorString_;
    return tcp_ && !endedByPeer_ && !failed_ ? tcp_->errorString() : QString();
}

void WsSocket::attach(QTcpSocket* tcp) {
    tcp_ = tcp;
    tcp->setParent(this);
    connect(tcp, &QTcpSocket::connected, this, &WsSocket::onTcpConnected);
    connect(tcp, &QTcpSocket::readyRead, this, &WsSocket::onReadyRead);
    connect(tcp, &QTcpSocket::stateChanged, this, &WsSocket::onTcpStateChanged);
    connect(tcp, &QTcpSocket::errorOccurred, this, &WsSocket::onTcpError);
}

void WsSocket::dropTcp() {
    if (!tcp_) return;
    tcp_->disconnect(this);
    tcp_->abort();
    tcp_->deleteLater();
    tcp_ = nullptr;
}

// A failure before any connection: the socket stays unconnected.
void WsSocket::failOpen(QAbstractSocket::SocketError error, const QString& text) {
    ownError_ = error;
    ownErrorString_ = text;
    emit this->error(error);
}

// A refused handshake ends the TCP connection (disconnected), then reports
// the error, in the order a refused TCP connection reports its own.
void WsSocket::failHandshake(const QString& text) {
    ownError_ = QAbstractSocket::ConnectionRefusedError;
    ownErrorString_ = text;
    aborting_ = true;
    tcp_->abort();
    emit error(ownError_);
}

void WsSocket::onTcpConnected() {
    tcp_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    key_ = WsHandshake::newKey();
    const QByteArray text = WsHandshake::clientRequest(request_, key_);
    if (text.isEmpty()) {
        failHandshake(QStringLiteral("the WebSocket request cannot be written (a line break in a header)"));
        return;
    }
    tcp_->write(text);
}

void WsSocket::onTcpStateChanged(QAbstractSocket::SocketState tcpState) {
    if (tcpState == QAbstractSocket::UnconnectedState) closeWait_.stop();
    if (tcpState == QAbstractSocket::ClosingState && state_ == QAbstractSocket::ConnectedState)
        state_ = QAbstractSocket::ClosingState;
    if (tcpState != QAbstractSocket::UnconnectedState || state_ == QAbstractSocket::UnconnectedState) return;
    // What came with the peer's end of the connection (say its close frame).
    if (!aborting_ && !readingDone_ && state_ != QAbstractSocket::ConnectingState && tcp_->bytesAvailable() > 0)
        readFrames(tcp_->readAll());
    if (state_ == QAbstractSocket::UnconnectedState) return;
    // The TCP connection ended with no close frame from either side: the
    // connection closed abnormally (RFC 6455 7.1.5).
    if (state_ != QAbstractSocket::ConnectingState && !closeSent_ && !closeReceived_) {
        closeCode_ = CloseCodeAbnormalDisconnection;
        closeReason_.clear();
    }
    state_ = QAbstractSocket::UnconnectedState;
    emit disconnected();
}

void WsSocket::onTcpError(QAbstractSocket::SocketError error) {
    // After a fault the owner has been told (disconnected); what happens to
    // the TCP connection while it lingers is no news to it.
    if (failed_) return;
    if (readingPending_ && error == QAbstractSocket::SocketTimeoutError) return;
    // The peer ending the connection once a close frame is out completes
    // the closing handshake; it is no error.
    if (closeSent_ && error == QAbstractSocket::RemoteHostClosedError) {
        endedByPeer_ = true;
        return;
    }
    emit this->error(error);
}

void WsSocket::onReadyRead() {
    if (state_ == QAbstractSocket::ConnectingState) {
        readHandshakeAnswer();
        return;
    }
    if (readingDone_) {
        tcp_->readAll();  // discarded until the peer closes or the wait ends
        return;
    }
    // Read into a buffer kept from one read to the next, rather than a
    // fresh one each time: the decoder lets go of it once it has read it.
    QTcpSocket* const tcp = tcp_;  // a slot may abort or reopen this socket
    while (tcp_ == tcp && !readingDone_ && tcp->bytesAvailable() > 0) {
        const int n = int(std::min<qint64>(tcp->bytesAvailable(), kReadChunk));
        readBuffer_.reserve(std::max(readBuffer_.capacity(), n));  // resize() below then keeps the capacity
        readBuffer_.resize(n);
        const qint64 got = tcp->read(readBuffer_.data(), n);
        if (got <= 0) break;
        readBuffer_.resize(int(got));
        readFrames(readBuffer_);
    }
}

void WsSocket::readHandshakeAnswer() {
    answer_ += tcp_->readAll();
    const int end = WsHandshake::headLength(answer_);
    if (end == WsHandshake::kHeadTooLong) {
        failHandshake(QStringLiteral("WebSocket handshake answer too long"));
        return;
    }
    if (end < 0) return;
    const QString problem = WsHandshake::checkAnswer(answer_.left(end), key_, request_);
    if (!problem.isEmpty()) {
        failHandshake(problem);
        return;
    }
    const QByteArray early = answer_.mid(end);  // the server may send its first frames with its answer
    answer_.clear();
    QTcpSocket* const tcp = tcp_;
    state_ = QAbstractSocket::ConnectedState;
    emit connected();
    if (tcp_ == tcp && !readingDone_ && !early.isEmpty()) readFrames(early);
}

void WsSocket::readFrames(const QByteArray& bytes) {
    QTcpSocket* const tcp = tcp_;  // a slot may abort or reopen this socket
    decoder_.feed(bytes);
    while (tcp && tcp_ == tcp && !readingDone_ && state_ != QAbstractSocket::UnconnectedState) {
        const std::optional<WsEvent> event = decoder_.next();
        if (!event) break;
        onEvent(*event);
    }
}

void WsSocket::onEvent(const WsEvent& event) {
    switch (event.kind) {
    case WsEvent::Text:
        if (!closeSent_) emit textMessageReceived(QString::fromUtf8(event.payload));
        break;
    case WsEvent::Binary:
        if (!closeSent_) emit binaryMessageReceived(event.payload);
        break;
    case WsEvent::Ping:
        if (closeSent_) break;
        // A peer that sends pings and never reads the pongs would have them
        // pile up here without end.
        if (tcp_->bytesToWrite() > kMaxUnsentBytes) {
            fail(WsFault{CloseCodePolicyViolated,
                         QStringLiteral("the peer does not read: %1 bytes unsent").arg(tcp_->bytesToWrite())});
            break;
        }
        sendFrame(OpCodePong, event.payload);
        break;
    case WsEvent::Pong:
        break;
    case WsEvent::Close:
        onCloseFrame(event.payload);
        break;
    case WsEvent::Error:
        fail(event.fault);
        break;
    }
}

// The peer's close frame: answered with the same code when this side had
// not closed yet; either way the closing handshake is complete.
void WsSocket::onCloseFrame(const QByteArray& payload) {
    const WsClose::Received received = WsClose::read(payload);
    if (received.fault) {
        fail(*received.fault);
        return;
    }
    readingDone_ = true;
    closeReceived_ = true;
    if (!closeSent_) {
        closeCode_ = received.code;
        closeReason_ = received.reason;
        // A close without a code is answered with none: 1005 only names
        // the lack of one and may not be sent.
        sendClose(received.code, QString(), received.code != CloseCodeMissingStatusCode);
    }
    tcp_->disconnectFromHost();
}

// A protocol fault in what the peer sent (or a peer that does not read):
// close with the fault's code, read nothing more, and tell the owner at
// once that the connection is over. The TCP connection lingers out of the
// owner's sight until the peer, having read the close frame, ends it, or
// the wait ends it: closing it at once with unread bytes pending would
// reset it, and the peer might never see the code.
void WsSocket::fail(const WsFault& fault) {
    readingDone_ = true;
    if (closeSent_ || failed_) return;
    failed_ = true;
    closeCode_ = fault.code;
    closeReason_ = fault.text;
    sendClose(fault.code, fault.text);
    state_ = QAbstractSocket::UnconnectedState;
    emit disconnected();
}

void WsSocket::sendClose(CloseCode code, const QString& reason, bool withCode) {
    sendFrame(OpCodeClose, withCode ? WsClose::payload(code, reason) : QByteArray());
    tcp_->flush();
    closeSent_ = true;
    if (state_ == QAbstractSocket::ConnectedState) state_ = QAbstractSocket::ClosingState;
    closeWait_.start(kCloseWaitMs);
}

qint64 WsSocket::sendFrame(OpCode op, const QByteArray& payload) {
    const std::optional<quint32> key =
        client_ ? std::optional<quint32>(QRandomGenerator::system()->generate()) : std::nullopt;
    tcp_->write(WsFrame::encode(op, payload, true, key));
    return payload.size();
}
