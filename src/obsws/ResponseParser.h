#pragma once

#include <cstddef>
#include <functional>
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
    // A response that the caller did not want (see WantedResponse): it was
    // checked whole, but only requestId (and requestType) are kept;
    // `response` is empty.
    bool unwanted = false;
    ObsResponse response;
};

// Reads server messages: JSON text with simdjson on demand, MessagePack with
// MsgpackReader. Both go through one reader that takes the members as they
// come, in one pass in document order, and reads every member of "d" the
// client uses into the same ObsServerMessage; which of them each op code
// needs is checked at the end. Every value of a message is read or checked,
// so that a message is either read whole or refused whole, never used on
// the strength of a part that was not looked at.
// responseData goes into a nlohmann DOM except a top-level "imageData" string, which stays in the
// message buffer (unescaped in place when it holds escapes) and is handed out
// as a view together with the buffer. One parser per thread; not thread-safe.
class ResponseParser {
public:
    ResponseParser();
    ~ResponseParser();
    ResponseParser(const ResponseParser&) = delete;
    ResponseParser& operator=(const ResponseParser&) = delete;

    // Tells from a response's requestId whether someone waits for it. For a
    // response that nobody waits for no value tree is built: its data is
    // checked and dropped, and `response` stays empty. The data can only be
    // left unbuilt when the identifier comes before it (as OBS writes them;
    // MessagePack allows either order); JSON data that comes first is built
    // within TreeBudget's bounds and dropped. Empty: every response is read.
    using WantedResponse = std::function<bool(std::string_view requestId)>;

    // Parses the message held by `buffer`, which should have at least
    // SIMDJSON_PADDING bytes of spare capacity (the padded* helpers make such
    // buffers; others are copied). The response keeps the buffer alive.
    // Throws obsws::ProtocolError when the message is not a readable server
    // message: not JSON (anywhere in it, text after it included), nested
    // deeper than 1024 levels, a member the client reads missing, of the
    // wrong kind or given twice. The response data becomes a value tree within TreeBudget's bounds;
    // beyond them, obsws::ProtocolError. After an unusually large message the
    // parser gives its buffers back.
    ObsServerMessage parse(std::shared_ptr<std::string> buffer, const WantedResponse& wanted = {});
    // Parses the MessagePack form of a message (a binary frame, when the
    // server speaks "obswebsocket.msgpack") held by `buffer`: the same result
    // as parse() gives for the JSON form. "imageData" is a view into the buffer.
    // Throws obsws::ProtocolError when the message is not a readable server message.
    static ObsServerMessage parseMsgpack(std::shared_ptr<std::string> buffer, const WantedResponse& wanted = {});
    // The same on `bytes`, which `owner` keeps alive (a frame's QByteArray,
    // so that the message is never copied).
    static ObsServerMessage parseMsgpack(std::string_view bytes, std::shared_ptr<const void> owner,
                                         const WantedResponse& wanted = {});

    // The bytes of message the JSON parser has room for now.
    std::size_t capacity() const;

    // UTF-8 copies with the spare capacity simdjson needs.
    static std::shared_ptr<std::string> paddedFromUtf8(std::string_view utf8);
    // Converts UTF-16 (as QString holds it) straight into a padded UTF-8 buffer;
    // a lone surrogate becomes U+FFFD.
    static std::shared_ptr<std::string> paddedFromUtf16(std::u16string_view utf16);

private:
    void shrinkAfter(std::size_t messageSize);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
