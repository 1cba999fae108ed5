#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>

#include <optional>

// The opening handshake of RFC 6455: an HTTP/1.1 GET that asks for an
// upgrade, and the server's 101 answer. No extension is offered or taken
// (no permessage-deflate), and a server never picks a subprotocol.
namespace WsHandshake {

// The longest request or answer head read before giving up.
constexpr int kMaxHeadBytes = 16 * 1024;

// A fresh Sec-WebSocket-Key: 16 random bytes in base64.
QByteArray newKey();
// base64(SHA-1(key + the protocol's GUID)), the Sec-WebSocket-Accept of a key.
QByteArray acceptKey(const QByteArray& key);

// The length of the head at the start of `buffer` up to and including the
// blank line; -1 while it is not complete; kHeadTooLong when its first
// kMaxHeadBytes hold no blank line. Only those bytes count, so the answer is
// the same however the head arrives in pieces.
constexpr int kHeadTooLong = -2;
int headLength(const QByteArray& buffer);

// A request or answer head: its first line and its header fields.
struct Head {
    QByteArray startLine;
    QList<QPair<QByteArray, QByteArray>> fields;  // names as written, values trimmed

    // Every value of the field (names are case-insensitive), joined by ", ".
    QByteArray value(const QByteArray& name) const;
    // Whether the comma-separated value holds the token (case-insensitive).
    bool hasToken(const QByteArray& name, const QByteArray& token) const;
};
// Null when a line is not "name: value".
std::optional<Head> parseHead(const QByteArray& head);

// The client's request for the URL of `request`, with its raw headers (such
// as Sec-WebSocket-Protocol) added; empty when it cannot be written (no
// host, a line break in a header).
QByteArray clientRequest(const QNetworkRequest& request, const QByteArray& key);
// What is wrong with the server's answer head to a request with `key` and
// `request`'s headers, or an empty string for a valid 101 answer.
QString checkAnswer(const QByteArray& head, const QByteArray& key, const QNetworkRequest& request);

// The server's reading of a request head.
struct ServerAnswer {
    bool accepted = false;
    QByteArray response;      // the 101 answer, or 400 with the version this server speaks
    QNetworkRequest request;  // accepted: ws:// URL of Host and the target, every header field as a raw header
    QString problem;          // not accepted: why
};
ServerAnswer answerRequest(const QByteArray& head, const QString& serverName);
// The 400 answer to a request that is not a WebSocket handshake, naming the version this server speaks.
QByteArray refusal();


}  // namespace WsHandshake
