#pragma once

#include <cstddef>
#include <string>

#include "obsws/ObsWsErrors.h"

// Bounds on the value tree built from the data of one response, so that a
// hostile or broken answer cannot make the client allocate without limit:
// the count of values, their nesting and the total bytes of texts and keys.
// Every answer that the tool uses is far inside them (a list of a few hundred
// inputs is some thousand values). Beyond a bound the response is refused
// with obsws::ProtocolError. The "imageData" text is not part of the tree.
class TreeBudget {
public:
    static constexpr std::size_t kMaxValues = 100000;
    static constexpr int kMaxDepth = 64;
    static constexpr std::size_t kMaxTextBytes = std::size_t(8) << 20;

    // One more value, `depth` levels below the response data.
    void value(int depth) {
        if (depth > kMaxDepth) fail("nests deeper than " + std::to_string(kMaxDepth) + " levels");
        if (++values_ > kMaxValues) fail("holds more than " + std::to_string(kMaxValues) + " values");
    }
    // `n` more bytes of text (a string or a key).
    void text(std::size_t n) {
        textBytes_ += n;
        if (textBytes_ > kMaxTextBytes) fail("holds more than " + std::to_string(kMaxTextBytes) + " bytes of text");
    }

private:
    [[noreturn]] static void fail(const std::string& what) {
        throw obsws::ProtocolError("OBS response data " + what);
    }
    std::size_t values_ = 0;
    std::size_t textBytes_ = 0;
};
