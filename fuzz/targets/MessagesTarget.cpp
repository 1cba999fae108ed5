// Any bytes as a server message: the parser either reads it or throws
// obsws::ProtocolError, and image data it hands out decodes or throws Base64Error.
#include "obsws/Base64.h"
#include "obsws/ObsWsErrors.h"
#include "obsws/ResponseParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ResponseParser parser;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        ObsServerMessage m = parser.parse(ResponseParser::paddedFromUtf8(bytes));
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
    } catch (const obsws::ProtocolError&) {
    }
    return 0;
}
