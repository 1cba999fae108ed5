#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "obsws/ObsWsClient.h"
#include "obsws/ObsWsProtocol.h"

// One message of the server, as far as the client uses it.
struct ObsServerMessage {
    obsws::OpCode op = obsws::OpCode::Hello;  // may hold a value outside the enumerators
    // Hello
    int rpcVersion = 0;
    bool authRequired = false;
    std::string challenge;
    std::string salt;
    // Identified
    int negotiatedRpcVersion = 0;
    // RequestResponse
    std::string requestType;
    std::string requestId;
    ObsResponse response;
};

// Reads server messages: JSON text with simdjson on demand, MessagePack with
// MsgpackReader. responseData goes into a
// nlohmann DOM except a top-level "imageData" string, which stays in the
// message buffer (unescaped in place when it holds escapes) and is handed out
// as a view together with the buffer. One parser per thread; not thread-safe.
class ResponseParser {
public:
    ResponseParser();
    ~ResponseParser();
    ResponseParser(const ResponseParser&) = delete;
    ResponseParser& operator=(const ResponseParser&) = delete;

    // Parses the message held by `buffer`, which should have at least
    // SIMDJSON_PADDING bytes of spare capacity (the padded* helpers make such
    // buffers; others are copied). The response keeps the buffer alive.
    // Throws ObsProtocolError when the message is not a readable server message.
    ObsServerMessage parse(std::shared_ptr<std::string> buffer);
    // Parses the MessagePack form of a message (a binary frame, when the
    // server speaks "obswebsocket.msgpack") held by `buffer`: the same result
    // as parse() gives for the JSON form. "imageData" is a view into the buffer.
    // Throws ObsProtocolError when the message is not a readable server message.
    static ObsServerMessage parseMsgpack(std::shared_ptr<std::string> buffer);
    // The same on `bytes`, which `owner` keeps alive (a frame's QByteArray,
    // so that the message is never copied).
    static ObsServerMessage parseMsgpack(std::string_view bytes, std::shared_ptr<const void> owner);

    // UTF-8 copies with the spare capacity simdjson needs.
    static std::shared_ptr<std::string> paddedFromUtf8(std::string_view utf8);
    // Converts UTF-16 (as QString holds it) straight into a padded UTF-8 buffer;
    // a lone surrogate becomes U+FFFD.
    static std::shared_ptr<std::string> paddedFromUtf16(std::u16string_view utf16);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
