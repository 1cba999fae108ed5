#include "obsws/ResponseParser.h"

#include <simdjson.h>

#include <cstring>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "obsws/JsonTextScan.h"
#include "obsws/MsgpackReader.h"
#include "obsws/ObsWsErrors.h"
#include "obsws/TreeBudget.h"

namespace od = simdjson::ondemand;
using obsws::OpCode;

// Kept between calls so that the parser's buffers are reused; shrinkAfter() replaces the parser
// once they have grown too large.
struct ResponseParser::Impl {
    od::parser parser;
};

namespace {

// The parser's buffers grow with the largest message it has read; after a
// message beyond this size they are given back (ordinary answers, a frame of
// a few MiB included, stay below it and keep their buffers).
constexpr std::size_t kKeptParserCapacity = std::size_t(16) << 20;

// How deep a JSON message may nest where no value tree is built (an event's
// data, a response nobody waits for): each level is checked on the way, one
// call deeper. The same bound as simdjson's own default.
constexpr int kMaxCheckedDepth = int(simdjson::DEFAULT_MAX_DEPTH);

int toInt(int64_t v, const char* what) {
    if (v < INT32_MIN || v > INT32_MAX) throw obsws::ProtocolError(std::string(what) + " out of range");
    return int(v);
}

void require(bool found, const char* what) {
    if (!found) throw obsws::ProtocolError(std::string("OBS message: no ") + what);
}

// Marks a member the client reads as met; a second one makes the message
// ambiguous, and it is refused.
void once(bool& seen, const char* name) {
    if (seen) throw obsws::ProtocolError(std::string("OBS message: \"") + name + "\" is given twice");
    seen = true;
}

// Quotes at most the first 80 bytes for an error text, with control characters blanked so that it
// stays on one line. A 200-byte message gives its first 80 bytes, "..." and "(200 bytes)". The
// unsigned cast keeps bytes of 0x80 and above from comparing as negative and being blanked.
std::string describe(const std::string& buf) {
    std::string head = buf.substr(0, 80);
    for (char& c : head)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return "\"" + head + (buf.size() > 80 ? "...\"" : "\"") + " (" + std::to_string(buf.size()) + " bytes)";
}

// Reads one server message in one pass, taking the members as they come in
// whatever order: every value is read or checked once, in document order,
// and nothing is looked up a second time. The same for both formats, through
// a `Value` of the format (JsonValue, PackedValue) that stands at one value:
//   integer(), boolean(), text()   read a value of that kind;
//   isNull()                       reads a null and says true, or reads nothing;
//   isObject()                     whether an object comes, reading nothing;
//   skip()                         reads and drops any value, refusing a malformed one;
//   members(f)                     reads an object, f(key, value) for each member
//                                  (f reads or skips each value);
//   readData(response)             reads the response data (see ObsResponse);
//   kCanComeBack, keep(), readKept()  whether a value can be left for later.
// Which members each op code needs is checked once the message is read: a
// member of a name the client reads is read whatever the op code (those
// names mean the same in every obs-websocket 5 message).
template <typename Value>
class MessageReader {
public:
    MessageReader(ObsServerMessage& msg, const ResponseParser::WantedResponse& wanted) : msg_(msg), wanted_(wanted) {}

    template <typename Top>
    void read(Top& top) {
        top.members([&](std::string_view key, Value& v) {
            if (key == "op") {
                once(seen_.op, "op");
                msg_.op = OpCode(toInt(v.integer(), "op"));
            } else if (key == "d") {
                once(seen_.d, "d");
                body(v);
            } else {
                v.skip();
            }
        });
        finish();
    }

private:
    void body(Value& d) {
        d.members([&](std::string_view key, Value& v) {
            if (key == "rpcVersion") {
                once(seen_.rpcVersion, "rpcVersion");
                msg_.rpcVersion = toInt(v.integer(), "rpcVersion");
            } else if (key == "authentication") {
                once(seen_.authentication, "authentication");
                authentication(v);
            } else if (key == "negotiatedRpcVersion") {
                once(seen_.negotiatedRpcVersion, "negotiatedRpcVersion");
                msg_.negotiatedRpcVersion = toInt(v.integer(), "negotiatedRpcVersion");
            } else if (key == "requestId") {
                once(seen_.requestId, "requestId");
                msg_.requestId = std::string(v.text());
            } else if (key == "requestType") {
                once(seen_.requestType, "requestType");
                msg_.requestType = std::string(v.text());
            } else if (key == "requestStatus") {
                once(seen_.requestStatus, "requestStatus");
                status(v);
            } else if (key == "responseData") {
                once(seen_.responseData, "responseData");
                data(v);
            } else {
                v.skip();
            }
        });
    }

    void authentication(Value& a) {
        bool challenge = false, salt = false;
        a.members([&](std::string_view key, Value& v) {
            if (key == "challenge") {
                once(challenge, "challenge");
                msg_.challenge = std::string(v.text());
            } else if (key == "salt") {
                once(salt, "salt");
                msg_.salt = std::string(v.text());
            } else {
                v.skip();
            }
        });
        require(challenge && salt, "authentication challenge or salt");
        msg_.authRequired = true;
    }

    void status(Value& s) {
        bool code = false, result = false, comment = false;
        ObsResponse& r = msg_.response;
        s.members([&](std::string_view key, Value& v) {
            if (key == "code") {
                once(code, "code");
                r.code = toInt(v.integer(), "requestStatus.code");
            } else if (key == "result") {
                once(result, "result");
                r.result = v.boolean();
            } else if (key == "comment") {
                once(comment, "comment");
                r.comment = std::string(v.text());
            } else {
                v.skip();
            }
        });
        require(code && result, "requestStatus.code or requestStatus.result");
    }

    // The data is read once the request identifier shows that someone waits
    // for it. Met before the identifier, it is left for later where the
    // format allows, otherwise read now (and dropped at the end if unwanted).
    void data(Value& v) {
        if (v.isNull()) return;
        // An object, whether or not it is read: the verdict on a message
        // does not hang on who waits for it (beyond TreeBudget's bounds).
        if (!v.isObject()) throw obsws::ProtocolError("OBS message: responseData is not an object");
        if (seen_.requestId) {
            if (isWanted())
                v.readData(msg_.response);
            else
                v.skip();
            return;
        }
        if constexpr (Value::kCanComeBack) {
            kept_ = v.keep();
        } else {
            v.readData(msg_.response);
        }
    }

    bool isWanted() {
        if (!wanted_) return true;
        if (!wantedKnown_) {
            wantedValue_ = wanted_(msg_.requestId);
            wantedKnown_ = true;
        }
        return wantedValue_;
    }

    void finish() {
        require(seen_.op, "op");
        switch (msg_.op) {
        case OpCode::Hello:
            require(seen_.rpcVersion, "rpcVersion");
            break;
        case OpCode::Identified:
            require(seen_.negotiatedRpcVersion, "negotiatedRpcVersion");
            break;
        case OpCode::RequestResponse:
            require(seen_.requestId && seen_.requestStatus, "requestId or requestStatus");
            if (!isWanted()) {
                // A response that nobody waits for is dropped unread.
                msg_.unwanted = true;
                msg_.response = ObsResponse();
            } else if (kept_) {
                Value::readKept(*kept_, msg_.response);
            }
            break;
        default:
            // Events and anything else: only the op code matters.
            break;
        }
    }

    struct Seen {
        bool op = false, d = false, rpcVersion = false, authentication = false, negotiatedRpcVersion = false,
             requestId = false, requestType = false, requestStatus = false, responseData = false;
    };

    ObsServerMessage& msg_;
    const ResponseParser::WantedResponse& wanted_;
    Seen seen_;
    bool wantedKnown_ = false;
    bool wantedValue_ = false;
    std::optional<typename Value::Kept> kept_;
};

// raw_json_token() may include the whitespace up to the next token, so the closing quote need not
// be the last character. The four characters tested are all the whitespace JSON allows.
std::string_view trimTrailingSpace(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The text of a string value, between its quotes, as it lies in the message.
std::string_view rawText(od::value& v) {
    const std::string_view token = trimTrailingSpace(v.raw_json_token());
    if (token.size() < 2 || token.front() != '"' || token.back() != '"')
        throw obsws::ProtocolError("OBS message: a string is not a string token");
    return token.substr(1, token.size() - 2);
}

// A JSON number, as nlohmann's reader would hold it.
nlohmann::json readNumber(od::value& v) {
    switch (od::number_type(v.get_number_type())) {
    case od::number_type::signed_integer:
        return int64_t(v.get_int64());
    case od::number_type::unsigned_integer:
        return uint64_t(v.get_uint64());
    default:
        return double(v.get_double());
    }
}

nlohmann::json toJson(od::value v, TreeBudget& budget, int depth) {
    budget.value(depth);
    switch (od::json_type(v.type())) {
    case od::json_type::object: {
        nlohmann::json o = nlohmann::json::object();
        for (auto field : v.get_object()) {
            std::string key(std::string_view(field.unescaped_key()));
            budget.text(key.size());
            o[key] = toJson(field.value(), budget, depth + 1);
        }
        return o;
    }
    case od::json_type::array: {
        nlohmann::json a = nlohmann::json::array();
        for (auto element : v.get_array()) a.push_back(toJson(element.value(), budget, depth + 1));
        return a;
    }
    case od::json_type::string: {
        const std::string_view text = v.get_string();
        budget.text(text.size());
        return std::string(text);
    }
    case od::json_type::number:
        return readNumber(v);
    case od::json_type::boolean:
        return bool(v.get_bool());
    case od::json_type::null:
        if (!v.is_null()) throw simdjson::simdjson_error(simdjson::INCORRECT_TYPE);
        return nullptr;
    }
    throw simdjson::simdjson_error(simdjson::INCORRECT_TYPE);
}

// Reads a value as toJson would and builds nothing: a message is refused
// for the same faults whether or not its data becomes a tree. A string's
// text is only looked at (a screenshot's text is megabytes) unless it
// needs simdjson's reading.
void check(od::value v, int depth) {
    if (depth > kMaxCheckedDepth)
        throw obsws::ProtocolError("OBS message nests deeper than " + std::to_string(kMaxCheckedDepth) + " levels");
    switch (od::json_type(v.type())) {
    case od::json_type::object:
        for (auto field : v.get_object()) {
            (void)std::string_view(field.unescaped_key());
            check(field.value(), depth + 1);
        }
        return;
    case od::json_type::array:
        for (auto element : v.get_array()) check(element.value(), depth + 1);
        return;
    case od::json_type::string:
        if (JsonTextScan::needsUnescape(rawText(v))) (void)std::string_view(v.get_string());
        return;
    case od::json_type::number:
        readNumber(v);
        return;
    case od::json_type::boolean:
        (void)bool(v.get_bool());
        return;
    case od::json_type::null:
        if (!v.is_null()) throw simdjson::simdjson_error(simdjson::INCORRECT_TYPE);
        return;
    }
    throw simdjson::simdjson_error(simdjson::INCORRECT_TYPE);
}

// What a JSON message's reading needs beside the value it stands at: the
// message buffer, and where a top-level "imageData" string of the response
// data lies in it. That text stays in the buffer: the view is set at once
// when it needs no unescaping, otherwise placeImage() writes its unescaped
// form over the escaped one after the parse.
struct JsonMessage {
    explicit JsonMessage(const std::string& b) : buf(b) {}

    const std::string& buf;
    std::size_t imageOffset = 0;
    std::string_view unescapedImage;
    bool imageNeedsCopy = false;

    // Once the parse is over (the unescaped text lives in the parser's string
    // area until the next parse): the text goes where its escaped form was,
    // which is never shorter.
    void placeImage(std::string& b, ObsResponse& r) const {
        if (!imageNeedsCopy || !r.hasImageData) return;  // none, or a response dropped unread
        std::memcpy(b.data() + imageOffset, unescapedImage.data(), unescapedImage.size());
        r.imageData = std::string_view(b.data() + imageOffset, unescapedImage.size());
    }
};

// A JSON value for MessageReader, read with simdjson on demand: every value
// is read or checked as it comes, never looked up. A malformed value throws
// simdjson_error.
class JsonValue {
public:
    static constexpr bool kCanComeBack = false;  // on demand reads forward only
    struct Kept {};

    JsonValue(od::value v, JsonMessage& m, int depth) : v_(v), m_(m), depth_(depth) {}

    int64_t integer() { return int64_t(v_.get_int64()); }
    bool boolean() { return bool(v_.get_bool()); }
    std::string_view text() { return v_.get_string(); }
    bool isNull() {
        if (od::json_type(v_.type()) != od::json_type::null) return false;
        if (!v_.is_null()) throw simdjson::simdjson_error(simdjson::INCORRECT_TYPE);
        return true;
    }
    bool isObject() { return od::json_type(v_.type()) == od::json_type::object; }
    void skip() { check(v_, depth_); }

    template <typename F>
    void members(F&& f) {
        eachMember(v_.get_object(), m_, depth_, f);
    }
    template <typename F>
    static void eachMember(od::object o, JsonMessage& m, int depth, F& f) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            JsonValue v(field.value(), m, depth + 1);
            f(key, v);
        }
    }

    void readData(ObsResponse& r) {
        r.hasData = true;
        r.data = nlohmann::json::object();
        TreeBudget budget;
        for (auto field : v_.get_object()) {
            std::string key(std::string_view(field.unescaped_key()));
            budget.text(key.size());
            od::value v = field.value();
            if (key == "imageData" && od::json_type(v.type()) == od::json_type::string) {
                readImage(v, r);
                continue;
            }
            r.data[key] = toJson(v, budget, 1);
        }
    }
    static void readKept(Kept&, ObsResponse&) {}

private:
    void readImage(od::value& v, ObsResponse& r) {
        const std::string_view text = rawText(v);
        m_.imageOffset = std::size_t(text.data() - m_.buf.data());
        r.hasImageData = true;
        if (!JsonTextScan::needsUnescape(text)) {
            r.imageData = text;
            m_.imageNeedsCopy = false;
        } else {
            m_.unescapedImage = v.get_string();
            m_.imageNeedsCopy = true;
        }
    }

    od::value v_;
    JsonMessage& m_;
    int depth_;
};

// The top of a JSON message: the object the document holds.
struct JsonTop {
    od::object object;
    JsonMessage& message;
    template <typename F>
    void members(F&& f) {
        JsonValue::eachMember(object, message, 0, f);
    }
};

void readPackedData(MsgpackReader& in, ObsResponse& r) {
    if (in.peek() == MsgpackReader::Kind::Nil) {
        in.skip();
        return;
    }
    r.hasData = true;
    r.data = nlohmann::json::object();
    TreeBudget budget;
    const std::size_t n = in.readMapSize();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view k = in.readText();
        if (k == "imageData" && in.peek() == MsgpackReader::Kind::String) {
            r.imageData = in.readString();
            r.hasImageData = true;
        } else {
            budget.text(k.size());
            r.data[std::string(k)] = in.readJson(budget, 1);
        }
    }
}

// A MessagePack value for MessageReader, read with MsgpackReader: the
// reader's position, which every read moves on. A value can be left for
// later: a copy of the position, the value skipped (and so checked).
class PackedValue {
public:
    static constexpr bool kCanComeBack = true;
    using Kept = MsgpackReader;

    explicit PackedValue(MsgpackReader& in) : in_(in) {}

    int64_t integer() { return in_.readInt(); }
    bool boolean() { return in_.readBool(); }
    std::string_view text() { return in_.readText(); }
    bool isNull() {
        if (in_.peek() != MsgpackReader::Kind::Nil) return false;
        in_.skip();
        return true;
    }
    bool isObject() { return in_.peek() == MsgpackReader::Kind::Map; }
    void skip() { in_.skip(); }

    // Each key, with this value standing at the member's value.
    template <typename F>
    void members(F&& f) {
        const std::size_t n = in_.readMapSize();
        for (std::size_t i = 0; i < n; ++i) {
            const std::string_view key = in_.readText();
            f(key, *this);
        }
    }

    void readData(ObsResponse& r) { readPackedData(in_, r); }
    Kept keep() {
        MsgpackReader kept = in_;
        in_.skip();
        return kept;
    }
    static void readKept(Kept& kept, ObsResponse& r) { readPackedData(kept, r); }

private:
    MsgpackReader& in_;
};

}  // namespace

ResponseParser::ResponseParser() : impl_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, because destroying the unique_ptr needs the full type.
ResponseParser::~ResponseParser() = default;

ObsServerMessage ResponseParser::parse(std::shared_ptr<std::string> buf, const WantedResponse& wanted) {
    if (!buf) throw obsws::ProtocolError("OBS message: no buffer");
    if (buf->capacity() - buf->size() < simdjson::SIMDJSON_PADDING)
        buf = paddedFromUtf8(*buf);

    ObsServerMessage msg;
    try {
        od::document doc = impl_->parser.iterate(buf->data(), buf->size(), buf->capacity());
        JsonMessage message(*buf);
        JsonTop top{doc.get_object(), message};
        MessageReader<JsonValue>(msg, wanted).read(top);
        // Nothing may follow the message's object.
        if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS)
            throw obsws::ProtocolError("OBS message: text after the message");
        message.placeImage(*buf, msg.response);
    } catch (const simdjson::simdjson_error& e) {
        shrinkAfter(buf->size());
        throw obsws::ProtocolError(std::string("OBS message cannot be read (") + e.what() + "): " + describe(*buf));
    } catch (const obsws::ProtocolError&) {
        shrinkAfter(buf->size());
        throw;
    }
    shrinkAfter(buf->size());
    msg.response.message = std::string_view(*buf);
    msg.response.buffer = std::move(buf);
    return msg;
}

// With the 16 MiB limit, a 3 MiB message keeps the parser, while a 20 MiB one replaces it with an
// empty parser that allocates again on the next parse.
void ResponseParser::shrinkAfter(std::size_t messageSize) {
    if (messageSize > kKeptParserCapacity || impl_->parser.capacity() > kKeptParserCapacity)
        impl_->parser = od::parser();
}

std::size_t ResponseParser::capacity() const { return impl_->parser.capacity(); }

ObsServerMessage ResponseParser::parseMsgpack(std::shared_ptr<std::string> buf, const WantedResponse& wanted) {
    if (!buf) throw obsws::ProtocolError("OBS message: no buffer");
    const std::string_view bytes(*buf);
    return parseMsgpack(bytes, std::move(buf), wanted);
}

ObsServerMessage ResponseParser::parseMsgpack(std::string_view bytes, std::shared_ptr<const void> owner,
                                              const WantedResponse& wanted) {
    ObsServerMessage msg;
    MsgpackReader in(bytes.data(), bytes.size());
    PackedValue top(in);
    MessageReader<PackedValue>(msg, wanted).read(top);
    if (!in.atEnd()) throw obsws::ProtocolError("OBS MessagePack message: bytes after the message");
    msg.response.message = bytes;
    msg.response.buffer = std::move(owner);
    return msg;
}

std::shared_ptr<std::string> ResponseParser::paddedFromUtf8(std::string_view utf8) {
    auto buf = std::make_shared<std::string>();
    // Reserving text and padding together means one allocation, and parse() then accepts the
    // buffer without copying it.
    buf->reserve(utf8.size() + simdjson::SIMDJSON_PADDING);
    buf->append(utf8.data(), utf8.size());
    return buf;
}

namespace {
// A character above U+FFFF is one high unit followed directly by one low unit; either of them
// alone is not valid UTF-16.
inline bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Messages are almost all ASCII (base64 text): both passes below take runs of
// kBlock ASCII units at once, with SSE2 where the target has it.
constexpr std::size_t kBlock = 16;
#ifdef __SSE2__
// Returns whether the 16 units at p are all ASCII and, if so, writes them as 16 bytes unless out
// is null. The caller guarantees 16 readable units and room for 16 bytes.
inline bool asciiBlock(const char16_t* p, unsigned char* out) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    // The mask keeps bit 7 and up, so 0x00E9 leaves 0x0080 and fails. Each zero lane sets two mask
    // bits, so 0xFFFF means that all eight lanes are zero.
    const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(short(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) return false;
    if (out) _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
    return true;
}
#else
// Same contract as the SSE2 version: the OR of all units reaches 0x80 exactly when one of them
// does.
inline bool asciiBlock(const char16_t* p, unsigned char* out) {
    char16_t any = 0;
    for (std::size_t k = 0; k < kBlock; ++k) any |= p[k];
    if (any >= 0x80) return false;
    if (out)
        for (std::size_t k = 0; k < kBlock; ++k) out[k] = static_cast<unsigned char>(p[k]);
    return true;
}
#endif
}  // namespace

// Converts in two passes, one measuring and one writing. Their branches must stay in step, because
// the second pass writes without bounds checks into the length the first one found.
std::shared_ptr<std::string> ResponseParser::paddedFromUtf16(std::u16string_view s) {
    const char16_t* in = s.data();
    const std::size_t n = s.size();
    // First pass: the exact UTF-8 length, so the buffer is allocated once.
    std::size_t len = n;
    // len starts at one byte per unit and only the extra bytes are added: U+00E9 gives 1+1 = 2,
    // U+20AC gives 1+2 = 3, and a surrogate pair 2+2 = 4.
    for (std::size_t i = 0; i < n;) {
        if (i + kBlock <= n && asciiBlock(in + i, nullptr)) {
            i += kBlock;
            continue;
        }
        const char16_t c = in[i++];
        if (c < 0x80) continue;
        if (c < 0x800) {
            len += 1;
        } else if (isHigh(c) && i < n && isLow(in[i])) {
            len += 2;  // two units, four bytes
            ++i;
        } else {
            // Covers three-byte characters and lone surrogates, which the second pass replaces
            // with the equally long U+FFFD.
            len += 2;
        }
    }
    auto buf = std::make_shared<std::string>();
    buf->reserve(len + simdjson::SIMDJSON_PADDING);
    // Stays within the reserved capacity, so nothing is reallocated and the padding remains free
    // behind the text.
    buf->resize(len);
    auto* out = reinterpret_cast<unsigned char*>(buf->data());
    for (std::size_t i = 0; i < n;) {
        if (i + kBlock <= n && asciiBlock(in + i, out)) {
            out += kBlock;
            i += kBlock;
            continue;
        }
        char32_t c = in[i++];
        if (c < 0x80) {
            *out++ = static_cast<unsigned char>(c);
            continue;
        }
        // Two bytes: U+00E9 becomes C3 A9.
        if (c < 0x800) {
            *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
            *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            continue;
        }
        if (isHigh(char16_t(c)) && i < n && isLow(in[i])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i] - 0xDC00);
            ++i;
            *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            continue;
        }
        // A lone surrogate has no valid UTF-8 form, and simdjson rejects invalid UTF-8, so it
        // becomes U+FFFD, written as EF BF BD.
        if (isHigh(char16_t(c)) || isLow(char16_t(c))) c = 0xFFFD;
        *out++ = static_cast<unsigned char>(0xE0 | (c >> 12));
        *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return buf;
}
