/*
 * Reads MessagePack values one after another from a byte range, p_ being the next byte and end_
 * the limit. peek tells the kind from the first byte without moving; the typed readers check that
 * kind, take the byte, then fetch lengths and contents through bigEndian and bytes, which check
 * the space left. Malformed input ends in fail, and p_ is not wound back, so reading cannot resume
 * after an error. Strings are views into the input and are valid only as long as it is.
 */
#include "obsws/MsgpackReader.h"

#include <cstring>
#include <string>

#include <simdjson.h>

#include "obsws/ObsWsErrors.h"

// Always throws; peek and readJson end in a call to it and have no value to return there.
void MsgpackReader::fail(const char* what) const {
    throw obsws::ProtocolError(std::string("OBS MessagePack message: ") + what);
}

unsigned char MsgpackReader::byte() {
    if (p_ == end_) fail("ends in the middle of a value");
    return static_cast<unsigned char>(*p_++);
}

uint64_t MsgpackReader::bigEndian(std::size_t n) {
    // Compares with the bytes left, since p_ + n could run past the buffer for a huge claimed
    // length.
    if (std::size_t(end_ - p_) < n) fail("ends in the middle of a number or length");
    uint64_t v = 0;
    // The bytes 0x01 0x02 give 1 << 8 | 2 = 258. Without the cast, a signed char of 0x80 or more
    // would fill the upper bits with ones.
    for (std::size_t i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(p_[i]);
    p_ += n;
    return v;
}

std::string_view MsgpackReader::bytes(std::size_t n) {
    if (std::size_t(end_ - p_) < n) fail("ends in the middle of a string");
    std::string_view s(p_, n);
    p_ += n;
    return s;
}

MsgpackReader::Kind MsgpackReader::peek() const {
    if (p_ == end_) fail("ends where a value should start");
    const unsigned char b = static_cast<unsigned char>(*p_);
    // These bytes are whole numbers in themselves. With them gone, b is at least 0x80, so the
    // range tests below need only an upper bound.
    if (b <= 0x7F || b >= 0xE0) return b <= 0x7F ? Kind::Uint : Kind::Int;
    if (b <= 0x8F) return Kind::Map;
    if (b <= 0x9F) return Kind::Array;
    if (b <= 0xBF) return Kind::String;
    switch (b) {
    case 0xC0: return Kind::Nil;
    case 0xC2: case 0xC3: return Kind::Bool;
    case 0xC4: case 0xC5: case 0xC6: return Kind::Binary;
    case 0xCA: case 0xCB: return Kind::Float;
    case 0xCC: case 0xCD: case 0xCE: case 0xCF: return Kind::Uint;
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: return Kind::Int;
    case 0xD9: case 0xDA: case 0xDB: return Kind::String;
    case 0xDC: case 0xDD: return Kind::Array;
    case 0xDE: case 0xDF: return Kind::Map;
    default: break;
    }
    fail("holds an extension type or an unused byte");
}

std::size_t MsgpackReader::readMapSize() {
    if (peek() != Kind::Map) fail("a map was expected");
    const unsigned char b = byte();
    if (b <= 0x8F) return b & 0x0F;
    // The count is only what the message claims; nothing here compares it with the bytes left.
    return std::size_t(bigEndian(b == 0xDE ? 2 : 4));
}

std::size_t MsgpackReader::readArraySize() {
    if (peek() != Kind::Array) fail("an array was expected");
    const unsigned char b = byte();
    if (b <= 0x9F) return b & 0x0F;
    return std::size_t(bigEndian(b == 0xDC ? 2 : 4));
}

std::string_view MsgpackReader::readString() {
    if (peek() != Kind::String) fail("a string was expected");
    const unsigned char b = byte();
    if (b <= 0xBF) return bytes(b & 0x1F);
    // 0xD9, 0xDA and 0xDB shift by 0, 1 and 2, giving a length field of 1, 2 or 4 bytes.
    return bytes(std::size_t(bigEndian(std::size_t(1) << (b - 0xD9))));
}

int64_t MsgpackReader::readInt() {
    const Kind k = peek();
    if (k != Kind::Int && k != Kind::Uint) fail("a whole number was expected");
    const unsigned char b = byte();
    if (b <= 0x7F) return b;
    if (b >= 0xE0) return int64_t(int8_t(b));
    switch (b) {
    case 0xCC: return int64_t(bigEndian(1));
    case 0xCD: return int64_t(bigEndian(2));
    case 0xCE: return int64_t(bigEndian(4));
    case 0xCF: {
        const uint64_t v = bigEndian(8);
        // A larger value would turn negative in the cast; readJson and skip handle 0xCF themselves
        // to accept it.
        if (v > uint64_t(INT64_MAX)) fail("a whole number is too large");
        return int64_t(v);
    }
    // The narrow cast brings back the sign: 0xFE arrives as 254, becomes -2 as int8_t, and stays
    // -2 when widened.
    case 0xD0: return int64_t(int8_t(bigEndian(1)));
    case 0xD1: return int64_t(int16_t(bigEndian(2)));
    case 0xD2: return int64_t(int32_t(bigEndian(4)));
    default: return int64_t(bigEndian(8));  // 0xD3
    }
}

bool MsgpackReader::readBool() {
    if (peek() != Kind::Bool) fail("true or false was expected");
    return byte() == 0xC3;
}

std::string_view MsgpackReader::readText() {
    const std::string_view s = readString();
    if (!simdjson::validate_utf8(s.data(), s.size())) fail("holds a string that is not UTF-8");
    return s;
}

nlohmann::json MsgpackReader::readJson(TreeBudget& budget, int depth) {
    // Containers and their elements are all reported to the same budget, each with its own depth,
    // before being read.
    budget.value(depth);
    switch (peek()) {
    case Kind::Nil:
        ++p_;
        return nullptr;
    case Kind::Bool:
        return readBool();
    case Kind::Int:
        return readInt();
    case Kind::Uint:
        // Read as unsigned to keep values above INT64_MAX; the shorter forms all fit readInt.
        if (static_cast<unsigned char>(*p_) == 0xCF) {
            ++p_;
            return bigEndian(8);
        }
        return readInt();
    case Kind::Float: {
        const unsigned char b = byte();
        if (b == 0xCA) {
            const uint32_t bits = uint32_t(bigEndian(4));
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return double(f);
        }
        const uint64_t bits = bigEndian(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case Kind::String: {
        const std::string_view s = readText();
        budget.text(s.size());
        return std::string(s);
    }
    case Kind::Binary: {
        const unsigned char b = byte();
        const std::string_view s = bytes(std::size_t(bigEndian(std::size_t(1) << (b - 0xC4))));
        budget.text(s.size());
        return nlohmann::json::binary(std::vector<std::uint8_t>(s.begin(), s.end()));
    }
    case Kind::Array: {
        const std::size_t n = readArraySize();
        nlohmann::json a = nlohmann::json::array();
        // No space is reserved from the claimed count, so a false one fails at the first absent
        // element instead of causing a huge allocation.
        for (std::size_t i = 0; i < n; ++i) a.push_back(readJson(budget, depth + 1));
        return a;
    }
    case Kind::Map: {
        const std::size_t n = readMapSize();
        nlohmann::json o = nlohmann::json::object();
        for (std::size_t i = 0; i < n; ++i) {
            const std::string_view key = readText();
            budget.text(key.size());
            // A repeated key overwrites the earlier value, so the last one stays.
            o[std::string(key)] = readJson(budget, depth + 1);
        }
        return o;
    }
    }
    fail("holds an unknown value");
}

void MsgpackReader::skip() {
    // Values still to be read: a container adds its elements (twice its
    // size for a map's keys and values). Every value takes at least one
    // byte, so a count that claims more than the bytes left fails at the end.
    uint64_t left = 1;
    // A loop instead of recursion, so deep nesting uses no stack. For 0x92 0x01 0x02, left goes 1,
    // 0, 2, 1, 0.
    while (left > 0) {
        --left;
        switch (peek()) {
        case Kind::Array:
            left += readArraySize();
            break;
        case Kind::Map:
            // Widened before doubling, as a 32-bit size could overflow.
            left += 2 * uint64_t(readMapSize());
            break;
        case Kind::String:
            // Skipped strings are not checked for UTF-8, unlike those read by readText.
            readString();
            break;
        case Kind::Binary: {
            const unsigned char b = byte();
            bytes(std::size_t(bigEndian(std::size_t(1) << (b - 0xC4))));
            break;
        }
        case Kind::Float:
            bigEndian(byte() == 0xCA ? 4 : 8);
            break;
        case Kind::Uint:
            if (static_cast<unsigned char>(*p_) == 0xCF) {
                ++p_;
                bigEndian(8);
                break;
            }
            readInt();
            break;
        case Kind::Int:
            readInt();
            break;
        case Kind::Bool:
        case Kind::Nil:
            ++p_;
            break;
        }
        // Stops a false count at once: 0x93 followed by one byte leaves 3 values to read from 1
        // byte. It also keeps left from growing beyond the input size.
        if (left > uint64_t(end_ - p_)) fail("ends in the middle of a map or array");
    }
}
