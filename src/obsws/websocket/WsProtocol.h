#pragma once

#include <QtGlobal>

#include <limits>

// The numbers of the WebSocket protocol (RFC 6455) that WsSocket and WsServer
// use. The close codes carry the names QtWebSockets gives them, so that the
// tests that use QtWebSockets as the peer name them alike.
namespace WsProtocol {

enum OpCode : quint8 {
    OpCodeContinue = 0x0,
    OpCodeText = 0x1,
    OpCodeBinary = 0x2,
    OpCodeClose = 0x8,
    OpCodePing = 0x9,
    OpCodePong = 0xA,
};

inline bool isControl(OpCode op) { return op >= OpCodeClose; }

// A fixed underlying type, so that an application's own codes (4000-4999,
// which obs-websocket uses) are values of this type too.
enum CloseCode : quint16 {
    CloseCodeNormal = 1000,
    CloseCodeGoingAway = 1001,
    CloseCodeProtocolError = 1002,
    CloseCodeDatatypeNotSupported = 1003,
    CloseCodeMissingStatusCode = 1005,       // reported only, never sent
    CloseCodeAbnormalDisconnection = 1006,   // reported only, never sent
    CloseCodeWrongDatatype = 1007,           // text that is not UTF-8
    CloseCodePolicyViolated = 1008,
    CloseCodeTooMuchData = 1009,             // over the size limit
    CloseCodeMissingExtension = 1010,
    CloseCodeBadOperation = 1011,
};

// The largest frame or message taken unless a smaller limit is set: the most
// a QByteArray holds.
constexpr quint64 kMaxSize = quint64(std::numeric_limits<int>::max()) - 1;

}  // namespace WsProtocol
