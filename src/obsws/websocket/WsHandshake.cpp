/*
 * Writes and checks the HTTP heads that open a WebSocket connection, for both ends. A client
 * passes the key from newKey() to clientRequest(), then the same key and request to checkAnswer().
 * A server waits until headLength() finds a complete head and gives it to answerRequest(), which
 * returns the bytes to send whether it accepts or not. Both ends share parseHead() and
 * acceptKey(). Nothing is stored between calls, and problems come back as text or empty results.
 */
#include "obsws/websocket/WsHandshake.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>

namespace WsHandshake {

namespace {

const QByteArray kGuid = QByteArrayLiteral("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");

// Guards text that is written into a head, where a line break would end the field and begin
// another.
bool hasLineBreak(const QByteArray& text) { return text.contains('\r') || text.contains('\n'); }

// Whether a comma-separated list holds the token (case-insensitive).
bool listHolds(const QByteArray& list, const QByteArray& token) {
    // "keep-alive, Upgrade" splits into "keep-alive" and " Upgrade"; trimmed and compared without
    // case, the second matches "upgrade".
    for (const QByteArray& t : list.split(','))
        if (t.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// "HTTP/1.1" and later 1.x; a WebSocket handshake needs at least 1.1.
bool isHttp11(const QByteArray& version) { return version.startsWith("HTTP/1.") && version != "HTTP/1.0"; }

// The problem with the header fields of a valid-looking request, or empty.
QString checkRequestFields(const Head& h) {
    if (h.value("Host").isEmpty()) return QStringLiteral("no Host");
    if (h.value("Upgrade").toLower() != "websocket") return QStringLiteral("no Upgrade: websocket");
    if (!h.hasToken("Connection", "upgrade")) return QStringLiteral("no Connection: Upgrade");
    if (h.value("Sec-WebSocket-Version") != "13") return QStringLiteral("WebSocket version is not 13");
    // Strict decoding refuses stray characters instead of skipping them. A key field sent twice
    // fails too, as value() joins the two with a comma.
    const auto key = QByteArray::fromBase64Encoding(h.value("Sec-WebSocket-Key"), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != 16) return QStringLiteral("Sec-WebSocket-Key is not 16 bytes in base64");
    return {};
}

}  // namespace

QByteArray refusal() {
    return QByteArrayLiteral("HTTP/1.1 400 Bad Request\r\nSec-WebSocket-Version: 13\r\n"
                             "Content-Length: 0\r\nConnection: close\r\n\r\n");
}

QByteArray newKey() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    // The four words are 16 bytes, which give 24 base64 characters.
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toBase64();
}

QByteArray acceptKey(const QByteArray& key) {
    // The key is hashed as the base64 text that was sent, not as its 16 decoded bytes.
    return QCryptographicHash::hash(key + kGuid, QCryptographicHash::Sha1).toBase64();
}

int headLength(const QByteArray& buffer) {
    const int end = buffer.left(kMaxHeadBytes).indexOf("\r\n\r\n");
    // For "GET / HTTP/1.1" and a blank line the match is at 14, so the length is 18 and frames may
    // start right there.
    if (end >= 0) return end + 4;
    return buffer.size() >= kMaxHeadBytes ? kHeadTooLong : -1;
}

// A missing field and an empty one both give an empty result, so callers cannot tell them apart.
QByteArray Head::value(const QByteArray& name) const {
    QByteArray joined;
    for (const auto& field : fields) {
        if (field.first.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (!joined.isEmpty()) joined += ", ";
        joined += field.second;
    }
    return joined;
}

bool Head::hasToken(const QByteArray& name, const QByteArray& token) const { return listHolds(value(name), token); }

std::optional<Head> parseHead(const QByteArray& head) {
    QList<QByteArray> lines = head.split('\n');
    Head h;
    h.startLine = lines.takeFirst().trimmed();
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.isEmpty()) break;
        const int colon = line.indexOf(':');
        // Refuses a line without a colon or a name, and a space in the name, which also covers
        // continuation lines that begin with a space.
        if (colon <= 0 || line.left(colon).contains(' ')) return std::nullopt;
        // Only the first colon separates, so "Host: localhost:4455" keeps its port in the value.
        h.fields.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return h;
}

QByteArray clientRequest(const QNetworkRequest& request, const QByteArray& key) {
    const QUrl url = request.url();
    if (url.host().isEmpty()) return {};
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    // User name and password of the URL are left out of Host; a port given in the URL stays.
    const QByteArray host = url.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toLatin1();
    QByteArray text = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                      "\r\nSec-WebSocket-Version: 13\r\n";
    for (const QByteArray& name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        if (hasLineBreak(name) || hasLineBreak(value)) return {};
        text += name + ": " + value + "\r\n";
    }
    if (hasLineBreak(target) || hasLineBreak(host)) return {};
    return text + "\r\n";
}

QString checkAnswer(const QByteArray& head, const QByteArray& key, const QNetworkRequest& request) {
    const std::optional<Head> h = parseHead(head);
    if (!h) return QStringLiteral("unreadable WebSocket handshake answer");
    const QList<QByteArray> status = h->startLine.split(' ');
    // Only the version and the code count, so the reason phrase may be missing or differ.
    if (status.size() < 2 || !isHttp11(status[0]) || status[1] != "101")
        return QStringLiteral("the server answered \"%1\" instead of switching to WebSocket")
            .arg(QString::fromLatin1(h->startLine));
    if (h->value("Upgrade").toLower() != "websocket" || !h->hasToken("Connection", "upgrade"))
        return QStringLiteral("the server's answer does not upgrade to WebSocket");
    // Shows that the server really processed this request's key, which a plain HTTP answer would
    // not.
    if (h->value("Sec-WebSocket-Accept") != acceptKey(key))
        return QStringLiteral("the server's Sec-WebSocket-Accept does not match the key");
    if (!h->value("Sec-WebSocket-Extensions").isEmpty())
        return QStringLiteral("the server chose an extension that was not offered");
    const QByteArray protocol = h->value("Sec-WebSocket-Protocol");
    // With no subprotocol offered the list is empty, so any choice by the server is refused.
    if (!protocol.isEmpty() && !listHolds(request.rawHeader("Sec-WebSocket-Protocol"), protocol))
        return QStringLiteral("the server chose subprotocol \"%1\", which was not offered")
            .arg(QString::fromLatin1(protocol));
    return {};
}

ServerAnswer answerRequest(const QByteArray& head, const QString& serverName) {
    ServerAnswer a;
    // Set first, so that each early return below already carries the 400 answer.
    a.response = refusal();
    const std::optional<Head> h = parseHead(head);
    // An unreadable head gives an empty list, which fails the size check, so h is not used below
    // unless it holds a value.
    const QList<QByteArray> line = h ? h->startLine.split(' ') : QList<QByteArray>();
    if (line.size() != 3 || line[0] != "GET" || !line[1].startsWith('/') || !isHttp11(line[2])) {
        a.problem = QStringLiteral("not a WebSocket request");
        return a;
    }
    a.problem = checkRequestFields(*h);
    if (!a.problem.isEmpty()) return a;

    a.request.setUrl(QUrl(QString::fromLatin1("ws://" + h->value("Host") + line[1])));
    // setRawHeader() replaces an earlier value, so the joined value is written each time; a
    // repeated field would otherwise keep only its last one.
    for (const auto& field : h->fields) a.request.setRawHeader(field.first, h->value(field.first));
    QByteArray response = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: " + acceptKey(h->value("Sec-WebSocket-Key")) + "\r\n";
    const QByteArray server = serverName.toUtf8();
    if (!server.isEmpty() && !hasLineBreak(server)) response += "Server: " + server + "\r\n";
    a.response = response + "\r\n";
    a.accepted = true;
    return a;
}

}  // namespace WsHandshake
