#pragma once

#include <QByteArray>

#include <optional>

#include "obsws/websocket/WsProtocol.h"

// Encoding of one WebSocket frame. A client masks every frame it sends with
// a fresh key; a server never masks.
namespace WsFrame {

// The whole frame: header (FIN, opcode, the shortest of the 7-, 16- and
// 64-bit lengths, the mask key when given) and the payload, masked with
// `maskKey` when one is given.
QByteArray encode(WsProtocol::OpCode op, const QByteArray& payload, bool fin = true,
                  std::optional<quint32> maskKey = std::nullopt);

// XORs `size` bytes with the key's bytes in network order, starting at key
// byte `offset % 4` (so a payload can be unmasked in pieces).
void mask(char* data, qint64 size, quint32 key, quint64 offset = 0);

}  // namespace WsFrame
