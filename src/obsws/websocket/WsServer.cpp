/*
 * Accepts TCP connections, takes each through its opening handshake under a deadline and hands it
 * out as a WsSocket. A connection stays in handshakes_ while readRequest() collects its head.
 * forget() then ends that stage, and the connection is either refused or queued in pending_ and
 * announced by newConnection().
 */
#include "obsws/websocket/WsServer.h"

#include <QTcpSocket>
#include <QTimer>

#include "obsws/websocket/WsHandshake.h"
#include "obsws/websocket/WsSocket.h"

WsServer::WsServer(const QString& serverName, SslMode, QObject* parent) : QObject(parent), name_(serverName) {
    connect(&tcp_, &QTcpServer::newConnection, this, &WsServer::onTcpConnection);
}

WsServer::~WsServer() { close(); }

bool WsServer::listen(const QHostAddress& address, quint16 port) { return tcp_.listen(address, port); }

void WsServer::close() {
    tcp_.close();
    // keys() is a copy, so forget() may erase during the loop. It comes before abort() so that the
    // disconnected handler does not run as well.
    for (QTcpSocket* tcp : handshakes_.keys()) {
        forget(tcp);
        tcp->abort();
        tcp->deleteLater();
    }
    for (const QPointer<WsSocket>& s : pending_) {
        if (!s) continue;
        s->close(WsProtocol::CloseCodeGoingAway, QStringLiteral("server closed"));
        s->deleteLater();
    }
    pending_.clear();
}

WsSocket* WsServer::nextPendingConnection() {
    while (!pending_.isEmpty()) {
        const QPointer<WsSocket> s = pending_.takeFirst();
        if (s) return s;
    }
    return nullptr;
}

void WsServer::onTcpConnection() {
    while (QTcpSocket* tcp = tcp_.nextPendingConnection()) {
        tcp->setParent(this);
        Handshake& h = handshakes_[tcp];
        h.deadline = new QTimer(tcp);
        h.deadline->setSingleShot(true);
        // Aborting emits disconnected, whose handler below does the cleaning up.
        connect(h.deadline, &QTimer::timeout, tcp, &QTcpSocket::abort);
        h.deadline->start(kHandshakeTimeoutMs);
        connect(tcp, &QTcpSocket::readyRead, this, [this, tcp] { readRequest(tcp); });
        connect(tcp, &QTcpSocket::disconnected, this, [this, tcp] {
            forget(tcp);
            tcp->deleteLater();
        });
    }
}

void WsServer::forget(QTcpSocket* tcp) {
    const auto found = handshakes_.find(tcp);
    if (found == handshakes_.end()) return;
    // A deadline left running would abort the connection after its handshake had succeeded.
    found->deadline->stop();
    found->deadline->deleteLater();
    handshakes_.erase(found);
    tcp->disconnect(this);
}

void WsServer::readRequest(QTcpSocket* tcp) {
    const auto found = handshakes_.find(tcp);
    if (found == handshakes_.end()) return;
    QByteArray& head = found->head;
    head += tcp->readAll();
    const int end = WsHandshake::headLength(head);
    if (end == -1) return;  // more to come
    const WsHandshake::ServerAnswer answer = end < 0 ? WsHandshake::ServerAnswer{false, WsHandshake::refusal(), {}, {}}
                                                     : WsHandshake::answerRequest(head.left(end), name_);
    // Frames sent right behind the request were already taken from the socket, so WsSocket must be
    // given them. They are copied before forget() destroys the buffer `head` refers to.
    const QByteArray early = end < 0 ? QByteArray() : head.mid(end);
    forget(tcp);
    tcp->write(answer.response);
    if (!answer.accepted) {
        // forget() removed the handler that deletes the socket, so a refused one needs its own.
        connect(tcp, &QTcpSocket::disconnected, tcp, &QObject::deleteLater);
        tcp->disconnectFromHost();
        return;
    }
    pending_.append(new WsSocket(tcp, answer.request, early, this));
    emit newConnection();
}
