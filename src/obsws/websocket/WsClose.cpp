/*
 * Builds and checks the body of close frames. Sending and receiving are separate paths: payload()
 * trims a reason so that the frame stays legal, while read() turns received bytes into either a
 * code and reason or a fault to fail the connection with. Neither keeps state between calls.
 */
#include "obsws/websocket/WsClose.h"

#include <QtEndian>

#include "obsws/websocket/WsUtf8.h"

namespace WsClose {

namespace {

constexpr int kMaxReasonBytes = 125 - 2;

// The codes RFC 6455 (and the IANA registry) allow in a close frame, and
// the ranges left to libraries and applications.
bool maySend(quint16 code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

}  // namespace

QByteArray payload(WsProtocol::CloseCode code, const QString& reason) {
    QByteArray text = reason.toUtf8();
    if (text.size() > kMaxReasonBytes) {
        // text[keep] is the first byte dropped. With 122 ASCII bytes and a two-byte character,
        // keep starts at 123 on the second half, steps to 122, and the whole character goes.
        int keep = kMaxReasonBytes;
        while (keep > 0 && (uchar(text[keep]) & 0xC0) == 0x80) --keep;  // back to the start of the cut character
        text.truncate(keep);
    }
    uchar number[2];
    qToBigEndian(quint16(code), number);
    return QByteArray(reinterpret_cast<const char*>(number), 2) + text;
}

Received read(const QByteArray& payload) {
    Received r;
    // No fault here: the defaults of Received stand.
    if (payload.isEmpty()) return r;
    if (payload.size() == 1) {
        r.fault = WsFault{WsProtocol::CloseCodeProtocolError, QStringLiteral("close frame of one byte")};
        return r;
    }
    const quint16 code = qFromBigEndian<quint16>(payload.constData());
    if (!maySend(code)) {
        r.fault = WsFault{WsProtocol::CloseCodeProtocolError, QStringLiteral("close code %1 may not be sent").arg(code)};
        return r;
    }
    const QByteArray reason = payload.mid(2);
    if (!WsUtf8::isValid(reason)) {
        r.fault = WsFault{WsProtocol::CloseCodeWrongDatatype, QStringLiteral("close reason is not UTF-8")};
        return r;
    }
    r.code = WsProtocol::CloseCode(code);
    r.reason = QString::fromUtf8(reason);
    return r;
}

}  // namespace WsClose
