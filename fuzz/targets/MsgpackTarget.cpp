// Any bytes as a MessagePack server message: the parser either reads it or
// throws obsws::ProtocolError; the same bytes as a single value convert to JSON
// or throw obsws::ProtocolError.
#include "obsws/MsgpackReader.h"
#include "obsws/ObsWsErrors.h"
#include "obsws/ResponseParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    try {
        ResponseParser::parseMsgpack(std::make_shared<std::string>(bytes, size));
    } catch (const obsws::ProtocolError&) {
    }
    try {
        MsgpackReader in(bytes, size);
        in.readJson();
    } catch (const obsws::ProtocolError&) {
    }
    return 0;
}
