// Any bytes as a server message: the parser either reads it or throws
// obsws::ProtocolError, and image data it hands out decodes or throws
// Base64Error. Read again as a response that nobody waits for (no value
// tree), a message that read the first time reads the same way.
#include <cstdlib>

#include "FuzzTargets.h"
#include "obsws/Base64.h"
#include "obsws/ObsWsErrors.h"
#include "obsws/ResponseParser.h"

int FuzzTargets::messages(const uint8_t* data, size_t size) {
    static ResponseParser parser;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ObsServerMessage m;
    try {
        m = parser.parse(ResponseParser::paddedFromUtf8(bytes));
    } catch (const obsws::ProtocolError&) {
        try {
            parser.parse(ResponseParser::paddedFromUtf8(bytes), [](std::string_view) { return false; });
        } catch (const obsws::ProtocolError&) {
        }
        return 0;
    }
    if (m.response.hasImageData) {
        std::string_view uri = m.response.imageData;
        size_t comma = uri.find(',');
        if (comma != std::string_view::npos) {
            std::string_view b64 = uri.substr(comma + 1);
            try {
                Base64::decode(b64.substr(0, b64.find(',')));
            } catch (const Base64Error&) {
            }
        }
    }
    const ObsServerMessage unwanted =
        parser.parse(ResponseParser::paddedFromUtf8(bytes), [](std::string_view) { return false; });
    if (unwanted.op != m.op || unwanted.requestId != m.requestId) std::abort();
    return 0;
}
