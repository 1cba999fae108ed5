/*
 * Writes a frame into one buffer: header first, then the payload, which is masked in place after
 * it has been copied. The caller's payload therefore stays unchanged. mask() is its own inverse,
 * so the same function serves for sending and for reading.
 */
#include "obsws/websocket/WsFrame.h"

#include <QtEndian>

namespace WsFrame {

QByteArray encode(WsProtocol::OpCode op, const QByteArray& payload, bool fin, std::optional<quint32> maskKey) {
    const quint64 size = quint64(payload.size());
    QByteArray frame;
    // 14 is the longest header: 2 bytes, 8 of length and 4 of key.
    frame.reserve(int(14 + size));
    frame.append(char((fin ? 0x80 : 0x00) | op));
    const char maskBit = maskKey ? char(0x80) : char(0);
    if (size <= 125) {
        frame.append(char(maskBit | char(size)));
    } else if (size <= 0xFFFF) {
        // A payload of 200 bytes gives 126 here, then the length bytes 0x00 0xC8.
        frame.append(char(maskBit | 126));
        uchar length[2];
        qToBigEndian(quint16(size), length);
        frame.append(reinterpret_cast<const char*>(length), 2);
    } else {
        frame.append(char(maskBit | 127));
        uchar length[8];
        qToBigEndian(size, length);
        frame.append(reinterpret_cast<const char*>(length), 8);
    }
    if (maskKey) {
        uchar key[4];
        qToBigEndian(*maskKey, key);
        frame.append(reinterpret_cast<const char*>(key), 4);
    }
    const int start = frame.size();
    frame.append(payload);
    if (maskKey) mask(frame.data() + start, qint64(size), *maskKey);
    return frame;
}

void mask(char* data, qint64 size, quint32 key, quint64 offset) {
    uchar k[4];
    qToBigEndian(key, k);
    for (qint64 i = 0; i < size; ++i) data[i] = char(data[i] ^ char(k[(offset + quint64(i)) % 4]));
}

}  // namespace WsFrame
