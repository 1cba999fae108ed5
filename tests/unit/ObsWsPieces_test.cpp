// The pure pieces of the obs-websocket client: the authentication string,
// base64 decoding and the reading of server messages.

#include <gtest/gtest.h>

#include "Programs.h"
#include "RandomBytes.h"

#include <algorithm>
#include <optional>
#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

#include "obsws/Base64.h"
#include "obsws/Base64Simd.h"
#include "obsws/JsonTextScan.h"
#include "obsws/ObsAuth.h"
#include "obsws/ObsWsErrors.h"
#include "obsws/ResponseParser.h"
#include "obsws/TreeBudget.h"

using obsws::OpCode;

namespace {

std::string bytesOf(const std::vector<unsigned char>& v) { return std::string(v.begin(), v.end()); }

const std::string kB64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A plain decoder of padding-free text made of alphabet characters only.
std::string referenceDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) v = v << 6 | unsigned(kB64Alphabet.find(text[i + k]));
        out += char(v >> 16);
        out += char(v >> 8);
        out += char(v);
    }
    return out;
}

using BlockDecoder = std::size_t (*)(const unsigned char*, std::size_t, unsigned char*);
const std::vector<std::pair<const char*, BlockDecoder>> kBlockDecoders = {
    {"chosen for this processor", Base64Simd::decodeBlocks},
    {"16-character blocks", Base64Simd::decodeBlocksSsse3},
};


ObsServerMessage parseText(const std::string& text) {
    ResponseParser parser;
    return parser.parse(ResponseParser::paddedFromUtf8(text));
}

}  // namespace

// Expected values were computed independently with the openssl command line:
//   secret=$(printf '%s' "$password$salt" | openssl dgst -sha256 -binary | openssl base64 -A)
//   printf '%s' "$secret$challenge" | openssl dgst -sha256 -binary | openssl base64 -A
TEST(ObsAuth, MatchesIndependentlyComputedStrings) {
    struct Case {
        std::string password, salt, challenge, expected;
    };
    const std::vector<Case> cases = {
        {"supersecretpassword", "lM1GncleQOaCu9lT1yeUZhFYnqhsLLP1G5lAGo3ixaI=",
         "+IxH4CnCiqpX1rM9scsNynZzbOe4KhDeYcTNS3PDaeY=", "1Ct943GAT+6YQUUX47Ia/ncufilbe6+oD6lY+5kaCu4="},
        // UTF-8 bytes of a Japanese password.
        {"パスワード", "c2FsdA==", "Y2hhbGxlbmdl", "3iemDEb7wWD4jOVL71O8+YAgveAysVu3qmT6eo98M7M="},
        {"", "c2FsdA==", "Y2hhbGxlbmdl", "GPsEJ6KSp8eX06jpjh8EM4OXqycJkb4o94LdGSN/YYg="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObsAuth::authString(c.password, c.salt, c.challenge), c.expected) << "password " << c.password;
    EXPECT_EQ(ObsAuth::sha256Base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
}

TEST(Base64, DecodesAndEncodesStandardVectors) {
    // RFC 4648 section 10, plus both ends of the alphabet.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"},
        {std::string("\0\0\0", 3), "AAAA"}, {std::string("\0", 1), "AA=="},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(bytesOf(Base64::decode(encoded)), plain) << encoded;
        EXPECT_EQ(Base64::encode(plain), encoded) << encoded;
    }
}

TEST(Base64, RejectsMalformedText) {
    const std::vector<std::string> bad = {
        "Zg",          "Zg=",         "Zm9vY",       // length not a multiple of 4
        "Z===",        "====",        "Zg=a",        // padding too long or not at the end
        "Zg==Zg==",    "=Zm9",                       // padding inside
        "Zm9 ",        " Zm9",        "Zm\n9",       "Zm\t=", "Zm9vZm9\n",  // white space anywhere
        "Zm9-",        "Zm9_",        "Zm.v",        // URL-safe and other characters
        "Zm\xc3\xa9",  std::string("Zm\0v", 4),      // non-ASCII and NUL
    };
    for (const std::string& text : bad) EXPECT_THROW(Base64::decode(text), Base64Error) << '"' << text << '"';

    // Every byte outside the alphabet, at the start, inside and last before padding.
    for (int c = 0; c < 256; ++c) {
        if (std::isalnum(c) && c < 0x80) continue;
        if (c == '+' || c == '/') continue;
        for (std::size_t at : {0, 5, 9}) {
            std::string text = "Zm9vYmFyZm8=";
            text[at] = char(c);
            EXPECT_THROW(Base64::decode(text), Base64Error) << "byte " << c << " at " << at;
        }
    }

    try {
        Base64::decode("Zm9vYm*y");
        FAIL() << "no error";
    } catch (const Base64Error& e) {
        EXPECT_NE(std::string(e.what()).find("offset 6"), std::string::npos) << e.what();
    }
}

// The vector decoders: every alphabet character in every position of a
// block, every length, and a stop before the first block with anything else.
TEST(Base64, VectorBlocksDecodeLikeAPlainDecoderAndStopAtBadCharacters) {
    std::mt19937 rng(11);
    for (const auto& [name, decodeBlocks] : kBlockDecoders) {
        SCOPED_TRACE(name);
        for (std::size_t n = 0; n <= 512; n += 4) {
            std::string text(n, 'A');
            for (std::size_t i = 0; i < n; ++i) text[i] = kB64Alphabet[(i * 7 + n + rng() % 3) % 64];
            std::vector<unsigned char> out(n / 4 * 3 + 1, 0xEE);
            const std::size_t used = decodeBlocks(reinterpret_cast<const unsigned char*>(text.data()), n, out.data());
            ASSERT_EQ(used % 4, 0u);
            ASSERT_TRUE(used == 0 || used + 32 <= n) << n;
#if defined(__x86_64__)
            // The machines these tests run on have SSSE3 and AVX2, so the
            // vector path must really be taken.
            if (n >= 96) {
                ASSERT_GE(used, n - 64) << n;
            }
#endif
            EXPECT_EQ(std::string(out.begin(), out.begin() + long(used / 4 * 3)), referenceDecode(text.substr(0, used)))
                << n;
            EXPECT_EQ(out.back(), 0xEE) << "wrote past the output, n " << n;
        }
        // Every byte outside the alphabet, at every position of the first blocks.
        std::string good(192, 'A');
        for (std::size_t i = 0; i < good.size(); ++i) good[i] = kB64Alphabet[(i * 5) % 64];
        std::vector<unsigned char> out(good.size() / 4 * 3);
        for (int c = 0; c < 256; ++c) {
            if (kB64Alphabet.find(char(c)) != std::string::npos) continue;
            for (std::size_t at = 0; at < 100; ++at) {
                std::string text = good;
                text[at] = char(c);
                const std::size_t used =
                    decodeBlocks(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data());
                ASSERT_LE(used, at) << "byte " << c << " at " << at;
            }
        }
    }
}

// The whole decoder around them: lengths and padding at every remainder, and
// the first bad character named wherever it lies.
TEST(Base64, DecodesEveryLengthAndNamesTheFirstBadCharacter) {
    for (std::size_t size = 0; size <= 400; ++size) {
        const std::string plain = randomBytes(size, unsigned(size));
        ASSERT_EQ(bytesOf(Base64::decode(Base64::encode(plain))), plain) << size;
    }
    const std::string good = Base64::encode(randomBytes(240, 3));  // 320 characters
    for (unsigned char c : {0x00, 0x0A, 0x20, 0x2D, 0x3A, 0x3D, 0x40, 0x5B, 0x5F, 0x60, 0x7B, 0x7F, 0x80, 0xFF}) {
        for (std::size_t at = 0; at < good.size(); at += 7) {
            std::string text = good;
            text[at] = char(c);
            // A second fault further on must not be the one named.
            if (at + 50 < text.size()) text[at + 50] = '!';
            try {
                Base64::decode(text);
                ADD_FAILURE() << "no error for byte " << int(c) << " at " << at;
            } catch (const Base64Error& e) {
                const std::string want = "offset " + std::to_string(at);
                const std::string what = e.what();
                EXPECT_EQ(what.substr(what.size() - want.size()), want) << what;
            }
        }
    }
}

TEST(Base64, RoundTripsLargeInputAcrossChunks) {
    // 13 MiB and a little: more than one encoder chunk and, once encoded,
    // more than one decoder chunk; each remainder of 3 is covered.
    for (std::size_t extra : {0, 1, 2}) {
        const std::string plain = randomBytes((std::size_t(13) << 20) + extra, unsigned(extra));
        const std::string encoded = Base64::encode(plain);
        ASSERT_EQ(encoded.size(), (plain.size() + 2) / 3 * 4);
        std::vector<unsigned char> out{'x'};
        Base64::decodeInto(encoded, out);
        ASSERT_EQ(out.size(), plain.size());
        EXPECT_TRUE(bytesOf(out) == plain) << "extra " << extra;
    }
    // A bad character far into a large text is still found.
    std::string encoded = Base64::encode(randomBytes(std::size_t(13) << 20, 7));
    encoded[encoded.size() - 10] = '!';
    EXPECT_THROW(Base64::decode(encoded), Base64Error);
}

// Every byte value at every place of texts of every length around the
// vector widths: a text needs simdjson's reading exactly when it holds '\'
// or a control character, and both widths agree.
TEST(JsonTextScan, FindsEscapesAndControlCharactersAnywhere) {
    for (std::size_t n = 0; n <= 300; ++n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text += kB64Alphabet[(i * 7) % 64];
        ASSERT_FALSE(JsonTextScan::needsUnescape(text)) << n;
        ASSERT_FALSE(JsonTextScan::needsUnescapeNarrow(text)) << n;
        for (std::size_t at = 0; at < n; ++at)
            for (unsigned char c : {'\\', '\x00', '\x1F', '\n'}) {
                std::string hit = text;
                hit[at] = char(c);
                ASSERT_TRUE(JsonTextScan::needsUnescape(hit)) << n << " " << at << " " << int(c);
                ASSERT_TRUE(JsonTextScan::needsUnescapeNarrow(hit)) << n << " " << at << " " << int(c);
            }
    }
    std::string text(200, 'A');
    for (int c = 0; c < 256; ++c)
        for (std::size_t at : {std::size_t(0), std::size_t(31), std::size_t(127), std::size_t(199)}) {
            std::string one = text;
            one[at] = char(c);
            const bool expected = c == '\\' || c < 0x20;
            EXPECT_EQ(JsonTextScan::needsUnescape(one), expected) << c << " at " << at;
            EXPECT_EQ(JsonTextScan::needsUnescapeNarrow(one), expected) << c << " at " << at;
        }
}

TEST(ResponseParser, ReadsRequestResponses) {
    // Success with data, in the member order OBS writes.
    ObsServerMessage m = parseText(
        R"({"d":{"requestId":"7","requestStatus":{"code":100,"result":true},"requestType":"GetInputList",)"
        R"("responseData":{"inputs":[{"inputKind":"text_ft2_source_v2","inputName":"time"}]}},"op":7})");
    EXPECT_EQ(m.op, OpCode::RequestResponse);
    EXPECT_EQ(m.requestId, "7");
    EXPECT_EQ(m.requestType, "GetInputList");
    EXPECT_TRUE(m.response.result);
    EXPECT_EQ(m.response.code, 100);
    EXPECT_TRUE(m.response.hasData);
    EXPECT_EQ(m.response.data["inputs"][0]["inputName"], "time");
    EXPECT_FALSE(m.response.hasImageData);

    // Failure with a comment and no responseData, "op" first.
    m = parseText(R"({"op":7,"d":{"requestType":"GetSourceScreenshot","requestId":"x1",)"
                  R"("requestStatus":{"result":false,"code":600,"comment":"No source was found"}}})");
    EXPECT_EQ(m.requestId, "x1");
    EXPECT_FALSE(m.response.result);
    EXPECT_EQ(m.response.code, 600);
    EXPECT_EQ(m.response.comment, "No source was found");
    EXPECT_FALSE(m.response.hasData);
    EXPECT_TRUE(m.response.data.is_null());
}

TEST(ResponseParser, ConvertsResponseDataLikeAJsonReader) {
    const std::string data =
        R"({"a":[1,-2,18446744073709551615,1.5e3,true,false,null,{"k\u00e9y":"v\"\\\/\n\u3042\ud83d\ude00"}],)"
        R"("empty":{},"list":[],"n":-9223372036854775808,"s":"\u0000x"})";
    const ObsServerMessage m = parseText(
        R"({"d":{"requestId":"1","requestStatus":{"code":100,"result":true},"requestType":"T","responseData":)" +
        data + "},\"op\":7}");
    EXPECT_EQ(m.response.data, nlohmann::json::parse(data));
}

TEST(ResponseParser, KeepsImageDataAsViewIntoTheBuffer) {
    struct Case {
        std::string token;  // as written in the message
        std::string expected;
    };
    const std::vector<Case> cases = {
        {R"("data:image/jpg;base64,QUJD/+==")", "data:image/jpg;base64,QUJD/+=="},
        {R"("data:image/jpg;base64,QU\/JD\u002b\/=")", "data:image/jpg;base64,QU/JD+/="},
        {"\"abc\"   \n", "abc"},  // white space after the token
        {R"("")", ""},
    };
    for (const Case& c : cases) {
        auto buffer = ResponseParser::paddedFromUtf8(
            R"({"d":{"requestId":"3","requestStatus":{"code":100,"result":true},"requestType":"GetSourceScreenshot",)"
            R"("responseData":{"imageData":)" +
            c.token + R"(,"other":[1]}},"op":7})");
        const std::string* raw = buffer.get();
        ResponseParser parser;
        const ObsServerMessage m = parser.parse(buffer);
        buffer.reset();
        ASSERT_TRUE(m.response.hasImageData) << c.token;
        EXPECT_EQ(m.response.imageData, c.expected);
        // No copy: the view lies inside the message buffer the response owns.
        ASSERT_EQ(m.response.buffer.get(), raw);
        EXPECT_GE(m.response.imageData.data(), raw->data());
        EXPECT_LE(m.response.imageData.data() + m.response.imageData.size(), raw->data() + raw->size());
        EXPECT_FALSE(m.response.data.contains("imageData"));
        EXPECT_EQ(m.response.data["other"], nlohmann::json::array({1}));
    }

    // A non-string imageData is ordinary data.
    const ObsServerMessage m = parseText(R"({"d":{"requestId":"3","requestStatus":{"code":100,"result":true},)"
                                         R"("responseData":{"imageData":5}},"op":7})");
    EXPECT_FALSE(m.response.hasImageData);
    EXPECT_EQ(m.response.data["imageData"], 5);
}

TEST(ResponseParser, ReadsHelloIdentifiedAndEvents) {
    ObsServerMessage m = parseText(R"({"d":{"authentication":{"challenge":"ch","salt":"sa"},)"
                                   R"("obsWebSocketVersion":"5.1.0","rpcVersion":1},"op":0})");
    EXPECT_EQ(m.op, OpCode::Hello);
    EXPECT_EQ(m.rpcVersion, 1);
    EXPECT_TRUE(m.authRequired);
    EXPECT_EQ(m.challenge, "ch");
    EXPECT_EQ(m.salt, "sa");

    m = parseText(R"({"d":{"obsWebSocketVersion":"5.1.0","rpcVersion":1},"op":0})");
    EXPECT_EQ(m.op, OpCode::Hello);
    EXPECT_FALSE(m.authRequired);

    m = parseText(R"({"d":{"negotiatedRpcVersion":1},"op":2})");
    EXPECT_EQ(m.op, OpCode::Identified);
    EXPECT_EQ(m.negotiatedRpcVersion, 1);

    m = parseText(R"({"d":{"eventData":{"a":[1]},"eventIntent":1,"eventType":"X"},"op":5})");
    EXPECT_EQ(m.op, OpCode::Event);
}

namespace {

ObsServerMessage parsePacked(const std::vector<std::uint8_t>& bytes) {
    return ResponseParser::parseMsgpack(std::make_shared<std::string>(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> packed(const std::string& jsonText) {
    return nlohmann::ordered_json::to_msgpack(nlohmann::ordered_json::parse(jsonText));
}

// A response to request "1" whose data is {"x": <value>}.
std::string responseWith(const std::string& value) {
    return R"({"op":7,"d":{"requestId":"1","requestStatus":{"code":100,"result":true},"responseData":{"x":)" + value +
           "}}}";
}

std::string nested(int levels) { return std::string(std::size_t(levels), '[') + "0" + std::string(std::size_t(levels), ']'); }

std::string zeros(std::size_t n) {
    std::string s = "[";
    for (std::size_t i = 0; i < n; ++i) s += i ? ",0" : "0";
    return s + "]";
}

// The MessagePack of responseWith() around the raw bytes of one value.
std::vector<std::uint8_t> packedWithData(const std::vector<std::uint8_t>& value) {
    std::vector<std::uint8_t> m = packed(responseWith("0"));
    EXPECT_EQ(m.back(), 0x00);  // the value of "x" is the last byte
    m.pop_back();
    m.insert(m.end(), value.begin(), value.end());
    return m;
}

// A server message that is refused, as JSON text and as MessagePack. A row
// with both forms is one JSON value, packed; a row that cannot exist in one
// encoding has only the other form and says why.
struct Refused {
    std::string name;
    std::optional<std::string> json;
    std::optional<std::vector<std::uint8_t>> pack;
    // Refused only when the data becomes a value tree, which it never does
    // for a response that nobody waits for: the tree's bounds, and in
    // MessagePack what a JSON tree cannot hold (keys that are not text, text
    // that is not UTF-8). Every other row is refused either way.
    bool treeOnly = false;
};

Refused both(const std::string& name, const std::string& json) { return {name, json, packed(json)}; }

// The MessagePack of a map from the given packed keys and values, in order
// (duplicates included, which no JSON reader keeps).
std::vector<std::uint8_t> packedMap(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& members) {
    std::vector<std::uint8_t> m = {std::uint8_t(0x80 | members.size())};
    for (const auto& [key, value] : members) {
        m.push_back(std::uint8_t(0xA0 | key.size()));
        m.insert(m.end(), key.begin(), key.end());
        m.insert(m.end(), value.begin(), value.end());
    }
    return m;
}

const std::string kStatusOk = R"("requestStatus":{"code":100,"result":true})";

const std::vector<Refused>& refusedMessages() {
    static const std::vector<Refused> rows = [] {
        return std::vector<Refused>{
            {"empty", std::string(), std::vector<std::uint8_t>()},
            both("not an object", "[1,2]"),
            both("no op", R"({"d":{}})"),
            both("op not a number", R"({"op":"7","d":{}})"),
            both("op out of range", R"({"op":99999999999,"d":{}})"),
            both("op beyond 64-bit signed", R"({"op":9223372036854775808,"d":{}})"),
            both("no d", R"({"op":7})"),
            both("no requestId", R"({"op":7,"d":{"requestStatus":{"code":100,"result":true}}})"),
            both("no requestStatus", R"({"op":7,"d":{"requestId":"1"}})"),
            both("code not a number", R"({"op":7,"d":{"requestId":"1","requestStatus":{"code":"100","result":true}}})"),
            both("responseData not an object",
                 R"({"op":7,"d":{"requestId":"1","requestStatus":{"code":100,"result":true},"responseData":5}})"),
            both("no challenge", R"({"op":0,"d":{"rpcVersion":1,"authentication":{"salt":"s"}}})"),
            both("Identified without its version", R"({"op":2,"d":{}})"),
            {"nested too deep", responseWith(nested(TreeBudget::kMaxDepth + 5)),
             packed(responseWith(nested(TreeBudget::kMaxDepth + 5))), true},
            both("responseData an array", R"({"op":7,"d":{"requestId":"1",)" + kStatusOk + R"(,"responseData":[]}})"),
            both("d not an object", R"({"op":5,"d":[]})"),
            both("result not true or false",
                 R"({"op":7,"d":{"requestId":"1","requestStatus":{"code":100,"result":1}}})"),
            // A member the client reads, given twice: which one counts is
            // not for the reader to guess.
            {"requestId given twice", R"({"op":7,"d":{"requestId":"1",)" + kStatusOk + R"(,"requestId":"2"}})",
             packedMap({{"op", {0x07}}, {"op", {0x07}}})},
            {"code given twice", R"({"op":7,"d":{"requestId":"1","requestStatus":{"code":100,"code":1,"result":true}}})",
             std::nullopt},
            // Malformed where nothing is read: every value of a message is checked.
            {"text after the message", R"({"op":2,"d":{"negotiatedRpcVersion":1}} {})", std::nullopt},
            {"a bad value in an event", R"({"op":5,"d":{"eventType":"X","eventData":{"a":[1,,2]}}})", std::nullopt},
            {"a bad escape in an event", R"({"op":5,"d":{"eventType":"X\q"}})", std::nullopt},
            {"a bad number in a member nobody reads", R"({"op":2,"d":{"negotiatedRpcVersion":1,"x":100/3}})",
             std::nullopt},
            {"a control character in the image data",
             R"({"op":7,"d":{"requestId":"1",)" + kStatusOk + R"(,"responseData":{"imageData":"ab)" + std::string(1, '\x01') +
                 R"("}}})",
             std::nullopt},
            // Nothing is built where nothing is read, but each level is
            // followed one call deeper: JSON nested beyond 1024 levels is
            // refused. (MessagePack is skipped without following the levels.)
            {"an event nested beyond 1024 levels", R"({"op":5,"d":{"eventData":)" + nested(1100) + "}}", std::nullopt},
            // Text that is no JSON value has no MessagePack form; the bytes a
            // JSON reader never sees are the rows after these.
            {"not JSON", std::string("this is not JSON {"), std::nullopt},
            {"cut short", std::string("{"), std::nullopt},  // MessagePack cut short: the test's own loop
            {"bad literal in the data", responseWith(R"({"a":tru})"), std::nullopt},
            // MessagePack only: bytes and types that JSON text cannot hold.
            {"the unused byte", std::nullopt, packedWithData({0xC1})},
            {"fixext 1", std::nullopt, packedWithData({0xD4, 0x01, 0x02})},
            {"ext 8", std::nullopt, packedWithData({0xC7, 0x01, 0x05, 0x00})},
            {"map with a number key", std::nullopt, packedWithData({0x81, 0x01, 0x02}), true},
            // A text frame has been made UTF-8 before the JSON reader sees it.
            {"text not UTF-8", std::nullopt, packedWithData({0xA2, 0xC3, 0x28}), true},
            // Lengths given ahead: JSON has none to overstate.
            {"string longer than the message", std::nullopt, packedWithData({0xDB, 0xFF, 0xFF, 0xFF, 0xFF, 0x41})},
            {"array longer than the message", std::nullopt, packedWithData({0xDD, 0xFF, 0xFF, 0xFF, 0xFF})},
        };
    }();
    return rows;
}

}  // namespace

TEST(ResponseParser, RejectsUnreadableMessages) {
    const auto nobody = [](std::string_view) { return false; };
    ResponseParser parser;
    for (const Refused& r : refusedMessages())
        if (r.json) {
            EXPECT_THROW(parseText(*r.json), obsws::ProtocolError) << r.name << ": " << *r.json;
            if (!r.treeOnly) {
                EXPECT_THROW(parser.parse(ResponseParser::paddedFromUtf8(*r.json), nobody), obsws::ProtocolError)
                    << r.name << " (nobody waits): " << *r.json;
            }
        }
}

// A malformed response that once made the reader rely on structure it had
// not checked (a lookup's second pass over an object): refused as
// unreadable, whether or not its request is awaited.
TEST(ResponseParser, RefusesTheKeptFuzzFindingWhetherAwaitedOrNot) {
    std::ifstream in(sourcePath("fuzz/regressions/messages/unordered-field-lookup.bin"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 867u);
    ResponseParser parser;
    for (bool awaited : {true, false}) {
        SCOPED_TRACE(awaited ? "awaited" : "nobody waits");
        EXPECT_THROW(parser.parse(ResponseParser::paddedFromUtf8(bytes), [&](std::string_view) { return awaited; }),
                     obsws::ProtocolError);
    }
}

// The MessagePack form of a message reads as its JSON form does, whatever
// the order of the members.
TEST(ResponseParser, ReadsMessagePackLikeJson) {
    const std::vector<std::string> messages = {
        R"({"d":{"authentication":{"challenge":"ch","salt":"sa"},"obsWebSocketVersion":"5.1.0","rpcVersion":1},"op":0})",
        R"({"op":0,"d":{"rpcVersion":1,"obsWebSocketVersion":"5.1.0"}})",
        R"({"d":{"negotiatedRpcVersion":1},"op":2})",
        R"({"d":{"eventData":{"a":[1]},"eventIntent":1,"eventType":"X"},"op":5})",
        R"({"d":{"requestId":"3","requestStatus":{"code":100,"result":true},"requestType":"GetSourceScreenshot",)"
        R"("responseData":{"imageData":"data:image/jpeg;base64,/9j/AAEC","other":[1,-2,3.5,null,true,"あ"]}},"op":7})",
        R"({"op":7,"d":{"responseData":{"inputs":[{"inputName":"a","n":18446744073709551615},{"x":{"y":-9007199254740993}}]},)"
        R"("requestStatus":{"result":false,"comment":"no é","code":604},"requestId":"9"}})",
        R"({"d":{"requestId":"4","requestStatus":{"code":100,"result":true},"responseData":null},"op":7})",
        R"({"d":{"requestId":"5","requestStatus":{"code":100,"result":true},"responseData":{"imageData":7}},"op":7})",
    };
    ResponseParser parser;
    for (const std::string& text : messages) {
        SCOPED_TRACE(text);
        const ObsServerMessage a = parser.parse(ResponseParser::paddedFromUtf8(text));
        const ObsServerMessage b = parsePacked(packed(text));
        EXPECT_EQ(int(a.op), int(b.op));
        EXPECT_EQ(a.rpcVersion, b.rpcVersion);
        EXPECT_EQ(a.authRequired, b.authRequired);
        EXPECT_EQ(a.challenge, b.challenge);
        EXPECT_EQ(a.salt, b.salt);
        EXPECT_EQ(a.negotiatedRpcVersion, b.negotiatedRpcVersion);
        EXPECT_EQ(a.requestType, b.requestType);
        EXPECT_EQ(a.requestId, b.requestId);
        EXPECT_EQ(a.response.result, b.response.result);
        EXPECT_EQ(a.response.code, b.response.code);
        EXPECT_EQ(a.response.comment, b.response.comment);
        EXPECT_EQ(a.response.hasData, b.response.hasData);
        EXPECT_EQ(a.response.data, b.response.data);
        EXPECT_EQ(a.response.hasImageData, b.response.hasImageData);
        EXPECT_EQ(a.response.imageData, b.response.imageData);
        if (b.response.hasImageData) {
            const std::string_view buf = b.response.message;
            EXPECT_TRUE(b.response.imageData.data() >= buf.data() &&
                        b.response.imageData.data() + b.response.imageData.size() <= buf.data() + buf.size())
                << "imageData is not a view into the message";
        }
    }
}

TEST(ResponseParser, RejectsUnreadableMessagePack) {
    ASSERT_EQ(parsePacked(packedWithData({0x2A})).response.data, nlohmann::json({{"x", 42}}));
    const auto nobody = [](std::string_view) { return false; };
    for (const Refused& r : refusedMessages())
        if (r.pack) {
            EXPECT_THROW(parsePacked(*r.pack), obsws::ProtocolError) << r.name;
            if (!r.treeOnly) {
                EXPECT_THROW(ResponseParser::parseMsgpack(std::make_shared<std::string>(bytesOf(*r.pack)), nobody),
                             obsws::ProtocolError)
                    << r.name << " (nobody waits)";
            }
        }

    const std::vector<std::uint8_t> good = packed(
        R"({"d":{"requestId":"3","requestStatus":{"code":100,"result":true},"responseData":{"imageData":"data:,QUJD","n":[1.5,-3]}},"op":7})");
    ASSERT_NO_THROW(parsePacked(good));
    // Cut short anywhere, or with a byte more.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(parsePacked({good.begin(), good.begin() + long(n)}), obsws::ProtocolError) << n;
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0xC0);
    EXPECT_THROW(parsePacked(longer), obsws::ProtocolError);
}

TEST(ResponseParser, AcceptsBuffersWithoutSpareCapacity) {
    auto buffer = std::make_shared<std::string>(R"({"d":{"negotiatedRpcVersion":1},"op":2})");
    buffer->shrink_to_fit();
    ResponseParser parser;
    EXPECT_EQ(parser.parse(buffer).op, OpCode::Identified);
}

TEST(ResponseParser, ConvertsUtf16StraightToUtf8) {
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"", ""},
        {u"plain ascii {\"op\":7}", "plain ascii {\"op\":7}"},
        {u"\u00e9\u07ff", "\xc3\xa9\xdf\xbf"},
        {u"\u3042\uffff", "\xe3\x81\x82\xef\xbf\xbf"},
        {u"\U0001F600 end", "\xf0\x9f\x98\x80 end"},
        {std::u16string(1, char16_t(0xD800)) + u"x", "\xef\xbf\xbdx"},  // lone high surrogate
        {u"x" + std::u16string(1, char16_t(0xDC00)), "x\xef\xbf\xbd"},  // lone low surrogate
    };
    for (const auto& [text, expected] : cases) {
        const auto buffer = ResponseParser::paddedFromUtf16(text);
        EXPECT_EQ(*buffer, expected);
        EXPECT_GE(buffer->capacity(), buffer->size() + 64);
    }
    // Agrees with Qt on a mixed text of some length.
    std::u16string mixed;
    for (int i = 0; i < 5000; ++i) mixed += (i % 7 == 0) ? u"\u3042\U0001F600" : u"ab\u00e9";
    EXPECT_EQ(*ResponseParser::paddedFromUtf16(mixed),
              QString::fromUtf16(mixed.data(), int(mixed.size())).toUtf8().toStdString());
}

// The value tree of a response is bounded in values, nesting and text, in
// both encodings: at a bound the data is read, one beyond it the response is
// a protocol error. The value of "x" is one value, at depth 1.
TEST(ResponseParser, ResponseDataTreeIsBounded) {
    struct Case {
        const char* name;
        std::string value;
        bool readable;
    };
    const Case cases[] = {
        {"values at the bound", zeros(TreeBudget::kMaxValues - 1), true},
        {"one value more", zeros(TreeBudget::kMaxValues), false},
        {"nesting at the bound", nested(TreeBudget::kMaxDepth - 1), true},
        {"one level more", nested(TreeBudget::kMaxDepth), false},
        {"text at the bound", "\"" + std::string(TreeBudget::kMaxTextBytes - 1, 'a') + "\"", true},
        {"one byte more", "\"" + std::string(TreeBudget::kMaxTextBytes, 'a') + "\"", false},
    };
    for (const auto& c : cases) {
        const std::string text = responseWith(c.value);
        for (bool msgpack : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (msgpack ? " (MessagePack)" : " (JSON)"));
            auto parse = [&] { return msgpack ? parsePacked(packed(text)) : parseText(text); };
            if (c.readable)
                EXPECT_TRUE(parse().response.data.contains("x"));
            else
                EXPECT_THROW(parse(), obsws::ProtocolError);
        }
    }
}

// A response that no request waits for, and an event, are dropped without
// building a value tree: data beyond every bound, nested deeper than any
// parser would follow, costs nothing and is no error. In MessagePack the data
// may come before the request identifier.
TEST(ResponseParser, UnwantedResponsesAndEventsBuildNoTree) {
    const std::string huge = zeros(TreeBudget::kMaxValues * 2);
    const std::string text = responseWith(huge);
    auto onlyTwo = [](std::string_view id) { return id == "2"; };
    ResponseParser parser;
    const ObsServerMessage fromJson = parser.parse(ResponseParser::paddedFromUtf8(text), onlyTwo);
    const ObsServerMessage fromPack =
        ResponseParser::parseMsgpack(std::make_shared<std::string>(bytesOf(packed(text))), onlyTwo);
    for (const ObsServerMessage* m : {&fromJson, &fromPack}) {
        EXPECT_EQ(m->op, OpCode::RequestResponse);
        EXPECT_EQ(m->requestId, "1");
        EXPECT_TRUE(m->unwanted);
        EXPECT_TRUE(m->response.data.is_null());
    }
    // The same response awaited is refused for its size.
    EXPECT_THROW(parser.parse(ResponseParser::paddedFromUtf8(text), [](std::string_view) { return true; }),
                 obsws::ProtocolError);

    // Data first, identifier last (MessagePack keeps the order given).
    const std::string dataFirst =
        R"({"op":7,"d":{"responseData":{"x":)" + huge + R"(},"requestStatus":{"code":100,"result":true},"requestId":"1"}})";
    EXPECT_TRUE(ResponseParser::parseMsgpack(std::make_shared<std::string>(bytesOf(packed(dataFirst))), onlyTwo)
                    .unwanted);
    const std::string wantedLast =
        R"({"op":7,"d":{"responseData":{"x":[1,2]},"requestStatus":{"code":100,"result":true},"requestId":"2"}})";
    EXPECT_EQ(ResponseParser::parseMsgpack(std::make_shared<std::string>(bytesOf(packed(wantedLast))), onlyTwo)
                  .response.data,
              nlohmann::json({{"x", {1, 2}}}));

    // An event nested a thousand levels deep.
    const std::string event = R"({"op":5,"d":{"eventType":"X","eventData":)" + nested(1000) + "}}";
    EXPECT_EQ(parsePacked(packed(event)).op, OpCode::Event);
    EXPECT_EQ(parseText(event).op, OpCode::Event);
}

// After an unusually large message the parser gives its buffers back;
// ordinary messages (a frame of a few MiB) keep them for the next one.
TEST(ResponseParser, BuffersShrinkAfterAnUnusuallyLargeMessage) {
    auto screenshot = [](std::size_t bytes) {
        return R"({"op":7,"d":{"requestId":"1","requestStatus":{"code":100,"result":true},"responseData":{"imageData":"data:image/jpg;base64,)" +
               std::string(bytes, 'A') + "\"}}}";
    };
    ResponseParser parser;
    parser.parse(ResponseParser::paddedFromUtf8(screenshot(std::size_t(4) << 20)));
    const std::size_t ordinary = parser.capacity();
    EXPECT_GE(ordinary, std::size_t(4) << 20);
    parser.parse(ResponseParser::paddedFromUtf8(screenshot(std::size_t(3) << 20)));
    EXPECT_EQ(parser.capacity(), ordinary);

    const ObsServerMessage big = parser.parse(ResponseParser::paddedFromUtf8(screenshot(std::size_t(40) << 20)));
    EXPECT_EQ(big.response.imageData.size(), (std::size_t(40) << 20) + 22);  // still readable after the shrink
    EXPECT_LT(parser.capacity(), std::size_t(1) << 20);
    EXPECT_THROW(parser.parse(ResponseParser::paddedFromUtf8(screenshot(std::size_t(40) << 20) + "{")),
                 obsws::ProtocolError);
    EXPECT_LT(parser.capacity(), std::size_t(1) << 20);
}
