#pragma once

#include <QByteArray>

namespace WsUtf8 {

// Whether the bytes are well-formed UTF-8 (RFC 3629): no overlong forms, no
// surrogates, nothing above U+10FFFF, no character cut off at the end. A
// WebSocket text message and a close reason must be.
bool isValid(const QByteArray& bytes);

}  // namespace WsUtf8
