/*
 * Validates UTF-8 by decoding it: the lead byte gives a character's length and the smallest code
 * point allowed at that length, and the continuation bytes supply six bits each. Empty input is
 * valid.
 */
#include "obsws/websocket/WsUtf8.h"

namespace WsUtf8 {

bool isValid(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const uint lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length;
        uint codePoint, smallest;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, codePoint = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, codePoint = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, codePoint = lead & 0x07, smallest = 0x10000;
        } else {
            return false;  // a continuation byte or 0xF8-0xFF where a character starts
        }
        // Checked before the loop, so that p[i] stays inside the buffer.
        if (end - p < length) return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            codePoint = codePoint << 6 | (p[i] & 0x3F);
        }
        // C0 80 decodes to 0, below 0x80, so it is overlong; ED A0 80 gives 0xD800, a surrogate.
        if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

}  // namespace WsUtf8
