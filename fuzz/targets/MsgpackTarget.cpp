// Any bytes as a MessagePack server message: the parser either reads it or
// throws obsws::ProtocolError, and read again as a response that nobody
// waits for, a message that read the first time reads the same way; the
// same bytes as a single value convert to JSON or throw obsws::ProtocolError.
#include <cstdlib>

#include "FuzzTargets.h"
#include "obsws/MsgpackReader.h"
#include "obsws/ObsWsErrors.h"
#include "obsws/ResponseParser.h"

int FuzzTargets::msgpack(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const auto unwanted = [](std::string_view) { return false; };
    ObsServerMessage m;
    bool read = true;
    try {
        m = ResponseParser::parseMsgpack(std::make_shared<std::string>(bytes, size));
    } catch (const obsws::ProtocolError&) {
        read = false;
        try {
            ResponseParser::parseMsgpack(std::make_shared<std::string>(bytes, size), unwanted);
        } catch (const obsws::ProtocolError&) {
        }
    }
    if (read) {
        const ObsServerMessage u = ResponseParser::parseMsgpack(std::make_shared<std::string>(bytes, size), unwanted);
        if (u.op != m.op || u.requestId != m.requestId) std::abort();
    }
    try {
        MsgpackReader in(bytes, size);
        in.readJson();
    } catch (const obsws::ProtocolError&) {
    }
    return 0;
}
