#include "obsws/ResponseParser.h"

#include <simdjson.h>

#include <cstring>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "obsws/MsgpackReader.h"
#include "obsws/ObsWsErrors.h"
#include "obsws/TreeBudget.h"

namespace od = simdjson::ondemand;
using obsws::OpCode;

struct ResponseParser::Impl {
    od::parser parser;
};

namespace {
// The parser's buffers grow with the largest message it has read; after a
// message beyond this size they are given back (ordinary answers, a frame of
// a few MiB included, stay below it and keep their buffers).
constexpr std::size_t kKeptParserCapacity = std::size_t(16) << 20;
}  // namespace

namespace {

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
        switch (od::number_type(v.get_number_type())) {
        case od::number_type::signed_integer:
            return int64_t(v.get_int64());
        case od::number_type::unsigned_integer:
            return uint64_t(v.get_uint64());
        default:
            return double(v.get_double());
        }
    case od::json_type::boolean:
        return bool(v.get_bool());
    case od::json_type::null:
        if (!v.is_null()) throw simdjson::simdjson_error(simdjson::INCORRECT_TYPE);
        return nullptr;
    }
    throw simdjson::simdjson_error(simdjson::INCORRECT_TYPE);
}

std::string_view trimTrailingSpace(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

int toInt(int64_t v, const char* what) {
    if (v < INT32_MIN || v > INT32_MAX) throw obsws::ProtocolError(std::string(what) + " out of range");
    return int(v);
}

std::string describe(const std::string& buf) {
    std::string head = buf.substr(0, 80);
    for (char& c : head)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return "\"" + head + (buf.size() > 80 ? "...\"" : "\"") + " (" + std::to_string(buf.size()) + " bytes)";
}

// The one dispatch on the op code, the same for both formats: which members
// of "d" the client reads for each message. `Body` reads them in its format
// (JsonBody, PackedBody) into the message value.
template <typename Body>
void readBody(Body& body, ObsServerMessage& msg, const ResponseParser::WantedResponse& wanted) {
    switch (msg.op) {
    case OpCode::Hello:
        body.hello(msg);
        break;
    case OpCode::Identified:
        body.identified(msg);
        break;
    case OpCode::RequestResponse:
        body.requestResponse(msg, wanted);
        break;
    default:
        // Events and anything else: only the op code matters.
        break;
    }
}

// Reads a JSON text's "d" with simdjson on demand; a malformed or missing
// member throws simdjson_error. A top-level "imageData" string of the
// response data stays in the message buffer: the view is set at once when
// the text has no escapes, otherwise placeImage() writes its unescaped form
// over the escaped one after the parse.
class JsonBody {
public:
    JsonBody(od::object& top, const std::string& buf) : top_(top), buf_(buf) {}

    void hello(ObsServerMessage& msg) {
        od::object d = top_.find_field_unordered("d").get_object();
        msg.rpcVersion = toInt(int64_t(d.find_field_unordered("rpcVersion")), "rpcVersion");
        auto auth = d.find_field_unordered("authentication");
        if (auth.error() == simdjson::SUCCESS) {
            od::object a = auth.get_object();
            msg.challenge = std::string(std::string_view(a.find_field_unordered("challenge")));
            msg.salt = std::string(std::string_view(a.find_field_unordered("salt")));
            msg.authRequired = true;
        } else if (auth.error() != simdjson::NO_SUCH_FIELD) {
            throw simdjson::simdjson_error(auth.error());
        }
    }

    void identified(ObsServerMessage& msg) {
        od::object d = top_.find_field_unordered("d").get_object();
        msg.negotiatedRpcVersion =
            toInt(int64_t(d.find_field_unordered("negotiatedRpcVersion")), "negotiatedRpcVersion");
    }

    void requestResponse(ObsServerMessage& msg, const ResponseParser::WantedResponse& wanted) {
        od::object d = top_.find_field_unordered("d").get_object();
        // Asked for in the server's (alphabetical) member order to avoid rescans.
        msg.requestId = std::string(std::string_view(d.find_field_unordered("requestId")));
        // A response that nobody waits for is dropped unread.
        if (wanted && !wanted(msg.requestId)) {
            msg.unwanted = true;
            return;
        }
        readStatus(d.find_field_unordered("requestStatus").get_object(), msg.response);
        auto type = d.find_field_unordered("requestType");
        if (type.error() == simdjson::SUCCESS)
            msg.requestType = std::string(std::string_view(type.get_string()));
        else if (type.error() != simdjson::NO_SUCH_FIELD)
            throw simdjson::simdjson_error(type.error());
        auto data = d.find_field_unordered("responseData");
        if (data.error() == simdjson::NO_SUCH_FIELD) return;
        od::value dataValue = data.value();
        if (od::json_type(dataValue.type()) == od::json_type::null) return;
        readData(dataValue, msg.response);
    }

    // Once the parse is over (the unescaped text lives in the parser's string
    // area until the next parse): an "imageData" text with escapes goes where
    // its escaped form was, which is never shorter.
    void placeImage(std::string& buf, ObsResponse& r) const {
        if (!imageNeedsCopy_) return;
        std::memcpy(buf.data() + imageOffset_, unescapedImage_.data(), unescapedImage_.size());
        r.imageData = std::string_view(buf.data() + imageOffset_, unescapedImage_.size());
    }

private:
    static void readStatus(od::object status, ObsResponse& r) {
        r.code = toInt(int64_t(status.find_field_unordered("code")), "requestStatus.code");
        auto comment = status.find_field_unordered("comment");
        if (comment.error() == simdjson::SUCCESS)
            r.comment = std::string(std::string_view(comment.get_string()));
        else if (comment.error() != simdjson::NO_SUCH_FIELD)
            throw simdjson::simdjson_error(comment.error());
        r.result = bool(status.find_field_unordered("result"));
    }

    void readData(od::value dataValue, ObsResponse& r) {
        r.hasData = true;
        r.data = nlohmann::json::object();
        TreeBudget budget;
        for (auto field : dataValue.get_object()) {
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

    void readImage(od::value v, ObsResponse& r) {
        std::string_view token = trimTrailingSpace(v.raw_json_token());
        if (token.size() < 2 || token.front() != '"' || token.back() != '"')
            throw obsws::ProtocolError("OBS message: imageData is not a string token");
        std::string_view text = token.substr(1, token.size() - 2);
        imageOffset_ = std::size_t(text.data() - buf_.data());
        r.hasImageData = true;
        if (text.find('\\') == std::string_view::npos) {
            r.imageData = text;
            imageNeedsCopy_ = false;
        } else {
            unescapedImage_ = v.get_string();
            imageNeedsCopy_ = true;
        }
    }

    od::object& top_;
    const std::string& buf_;
    // An "imageData" string with escapes: where its text starts in the buffer
    // and its unescaped form.
    std::size_t imageOffset_ = 0;
    std::string_view unescapedImage_;
    bool imageNeedsCopy_ = false;
};

// Reads a map member by member: `member` is called with each key and the
// reader placed on its value, and must read that value.
template <typename F>
void eachMember(MsgpackReader& in, F member) {
    const std::size_t n = in.readMapSize();
    for (std::size_t i = 0; i < n; ++i) member(in.readText());
}

void require(bool found, const char* what) {
    if (!found) throw obsws::ProtocolError(std::string("OBS MessagePack message: no ") + what);
}

// Reads a MessagePack message's "d" with MsgpackReader (empty when the
// message has none). The members may come in any order; "imageData" is a
// view into the message.
class PackedBody {
public:
    explicit PackedBody(std::optional<MsgpackReader> d) : d_(std::move(d)) {}

    void hello(ObsServerMessage& msg) {
        MsgpackReader& d = body();
        bool version = false;
        eachMember(d, [&](std::string_view key) {
            if (key == "rpcVersion") {
                msg.rpcVersion = toInt(d.readInt(), "rpcVersion");
                version = true;
            } else if (key == "authentication") {
                readAuthentication(d, msg);
            } else {
                d.skip();
            }
        });
        require(version, "rpcVersion");
    }

    void identified(ObsServerMessage& msg) {
        MsgpackReader& d = body();
        bool version = false;
        eachMember(d, [&](std::string_view key) {
            if (key == "negotiatedRpcVersion") {
                msg.negotiatedRpcVersion = toInt(d.readInt(), "negotiatedRpcVersion");
                version = true;
            } else {
                d.skip();
            }
        });
        require(version, "negotiatedRpcVersion");
    }

    void requestResponse(ObsServerMessage& msg, const ResponseParser::WantedResponse& wanted) {
        MsgpackReader& in = body();
        bool id = false, status = false;
        // The data is read once the request identifier shows that someone waits for it.
        std::optional<MsgpackReader> data;
        eachMember(in, [&](std::string_view key) {
            if (key == "requestId") {
                msg.requestId = std::string(in.readText());
                id = true;
            } else if (key == "requestType") {
                msg.requestType = std::string(in.readText());
            } else if (key == "requestStatus") {
                readStatus(in, msg.response);
                status = true;
            } else {
                if (key == "responseData") data = in;
                in.skip();
            }
        });
        require(id && status, "requestId or requestStatus");
        if (wanted && !wanted(msg.requestId)) {
            msg.unwanted = true;
            return;
        }
        if (data) readData(*data, msg.response);
    }

private:
    MsgpackReader& body() {
        require(bool(d_), "d");
        return *d_;
    }

    static void readAuthentication(MsgpackReader& d, ObsServerMessage& msg) {
        bool challenge = false, salt = false;
        eachMember(d, [&](std::string_view k) {
            if (k == "challenge") {
                msg.challenge = std::string(d.readText());
                challenge = true;
            } else if (k == "salt") {
                msg.salt = std::string(d.readText());
                salt = true;
            } else {
                d.skip();
            }
        });
        require(challenge && salt, "authentication challenge or salt");
        msg.authRequired = true;
    }

    static void readStatus(MsgpackReader& in, ObsResponse& r) {
        bool code = false, result = false;
        eachMember(in, [&](std::string_view k) {
            if (k == "code") {
                r.code = toInt(in.readInt(), "requestStatus.code");
                code = true;
            } else if (k == "result") {
                r.result = in.readBool();
                result = true;
            } else if (k == "comment") {
                r.comment = std::string(in.readText());
            } else {
                in.skip();
            }
        });
        require(code && result, "requestStatus.code or requestStatus.result");
    }

    static void readData(MsgpackReader& in, ObsResponse& r) {
        if (in.peek() == MsgpackReader::Kind::Nil) {
            in.skip();
            return;
        }
        r.hasData = true;
        r.data = nlohmann::json::object();
        TreeBudget budget;
        eachMember(in, [&](std::string_view k) {
            if (k == "imageData" && in.peek() == MsgpackReader::Kind::String) {
                r.imageData = in.readString();
                r.hasImageData = true;
            } else {
                budget.text(k.size());
                r.data[std::string(k)] = in.readJson(budget, 1);
            }
        });
    }

    std::optional<MsgpackReader> d_;
};

}  // namespace

ResponseParser::ResponseParser() : impl_(std::make_unique<Impl>()) {}
ResponseParser::~ResponseParser() = default;

ObsServerMessage ResponseParser::parse(std::shared_ptr<std::string> buf, const WantedResponse& wanted) {
    if (!buf) throw obsws::ProtocolError("OBS message: no buffer");
    if (buf->capacity() - buf->size() < simdjson::SIMDJSON_PADDING)
        buf = paddedFromUtf8(*buf);

    ObsServerMessage msg;
    try {
        od::document doc = impl_->parser.iterate(buf->data(), buf->size(), buf->capacity());
        od::object top = doc.get_object();
        msg.op = OpCode(toInt(int64_t(top.find_field_unordered("op")), "op"));
        JsonBody body(top, *buf);
        readBody(body, msg, wanted);
        body.placeImage(*buf, msg.response);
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
    // The members may come in any order: "d" is read once "op" is known.
    std::optional<MsgpackReader> d;
    bool op = false;
    eachMember(in, [&](std::string_view key) {
        if (key == "op") {
            msg.op = OpCode(toInt(in.readInt(), "op"));
            op = true;
            return;
        }
        if (key == "d") d = in;
        in.skip();
    });
    if (!in.atEnd()) throw obsws::ProtocolError("OBS MessagePack message: bytes after the message");
    require(op, "op");
    PackedBody body(std::move(d));
    readBody(body, msg, wanted);
    msg.response.message = bytes;
    msg.response.buffer = std::move(owner);
    return msg;
}

std::shared_ptr<std::string> ResponseParser::paddedFromUtf8(std::string_view utf8) {
    auto buf = std::make_shared<std::string>();
    buf->reserve(utf8.size() + simdjson::SIMDJSON_PADDING);
    buf->append(utf8.data(), utf8.size());
    return buf;
}

namespace {
inline bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Messages are almost all ASCII (base64 text): both passes below take runs of
// kBlock ASCII units at once, with SSE2 where the target has it.
constexpr std::size_t kBlock = 16;
#ifdef __SSE2__
inline bool asciiBlock(const char16_t* p, unsigned char* out) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(short(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) return false;
    if (out) _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
    return true;
}
#else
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

std::shared_ptr<std::string> ResponseParser::paddedFromUtf16(std::u16string_view s) {
    const char16_t* in = s.data();
    const std::size_t n = s.size();
    // First pass: the exact UTF-8 length, so the buffer is allocated once.
    std::size_t len = n;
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
            len += 2;
        }
    }
    auto buf = std::make_shared<std::string>();
    buf->reserve(len + simdjson::SIMDJSON_PADDING);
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
        if (c < 0x800) {
            *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
            *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            continue;
        }
        if (isHigh(char16_t(c)) && i < n && isLow(in[i])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i] - 0xDC00);
            ++i;
            *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            continue;
        }
        if (isHigh(char16_t(c)) || isLow(char16_t(c))) c = 0xFFFD;
        *out++ = static_cast<unsigned char>(0xE0 | (c >> 12));
        *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return buf;
}
