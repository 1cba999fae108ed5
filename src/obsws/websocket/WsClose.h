#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "obsws/websocket/WsProtocol.h"

// Why a connection must be failed: the close code to send and a description.
struct WsFault {
    WsProtocol::CloseCode code = WsProtocol::CloseCodeProtocolError;
    QString text;
};

// The payload of a close frame: a status code and a UTF-8 reason.
namespace WsClose {

// The code in network order and the reason in UTF-8, cut to fit a control
// frame's 125 bytes at a character boundary.
QByteArray payload(WsProtocol::CloseCode code, const QString& reason);

struct Received {
    // An empty payload names no code: 1005, as RFC 6455 7.1.5 reports it.
    WsProtocol::CloseCode code = WsProtocol::CloseCodeMissingStatusCode;
    QString reason;
    std::optional<WsFault> fault;  // the payload breaks the protocol
};

// Reads a received payload. Faults: a single byte, a code no endpoint may
// send (below 1000, 1004-1006, 1015, unassigned ones up to 2999, 5000 and
// above), a reason that is not UTF-8 (1007).
Received read(const QByteArray& payload);

}  // namespace WsClose
