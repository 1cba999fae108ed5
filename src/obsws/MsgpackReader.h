#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "obsws/TreeBudget.h"

// Reads MessagePack (the encoding obs-websocket uses in binary frames when
// the client asks for "obswebsocket.msgpack") from a byte range, value by
// value, without copying strings: they are views into the range. Values
// converted to JSON must hold UTF-8 text and string keys. Throws
// obsws::ProtocolError on anything malformed or truncated, on the extension
// types and the unused byte 0xC1, and on a converted tree beyond the bounds
// of its TreeBudget. Skipping a value builds nothing and has no depth limit.
class MsgpackReader {
public:
    enum class Kind { Nil, Bool, Int, Uint, Float, String, Binary, Array, Map };
    static constexpr int kMaxDepth = TreeBudget::kMaxDepth;

    MsgpackReader(const char* data, std::size_t size) : p_(data), end_(data + size) {}

    bool atEnd() const { return p_ == end_; }
    // The kind of the next value, without reading it.
    Kind peek() const;

    // Each reads the next value, which must be of that kind (Int and Uint
    // both read with readInt when the value fits in int64).
    std::size_t readMapSize();
    std::size_t readArraySize();
    std::string_view readString();
    // A string that must be valid UTF-8, as text in a JSON message is.
    std::string_view readText();
    int64_t readInt();
    bool readBool();
    // Reads the next value whatever it is (a whole map or array with its
    // contents) and converts it; map keys must be strings. Each value and
    // text is counted against `budget` (one budget for a whole response).
    // `depth` is the nesting level of the value itself.
    nlohmann::json readJson(TreeBudget& budget, int depth = 0);
    nlohmann::json readJson() {
        TreeBudget budget;
        return readJson(budget, 0);
    }
    // Reads and drops the next value (without recursion).
    void skip();

private:
    unsigned char byte();
    uint64_t bigEndian(std::size_t n);
    std::string_view bytes(std::size_t n);
    [[noreturn]] void fail(const char* what) const;

    const char* p_;
    const char* end_;
};
