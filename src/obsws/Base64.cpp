#include "obsws/Base64.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>

#include "obsws/Base64Simd.h"

namespace {

// 1 for every character of the standard alphabet, 0 otherwise ('=' included);
// used to name a bad character once the decoder has failed.
constexpr std::array<unsigned char, 256> makeAlphabet() {
    std::array<unsigned char, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = 1;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = 1;
    for (int c = '0'; c <= '9'; ++c) t[c] = 1;
    t['+'] = 1;
    t['/'] = 1;
    return t;
}
constexpr std::array<unsigned char, 256> kAlphabet = makeAlphabet();

std::string describeChar(unsigned char c) {
    static const char* hex = "0123456789ABCDEF";
    std::string s = "0x";
    s += hex[c >> 4];
    s += hex[c & 15];
    if (c >= 0x21 && c < 0x7F) s += std::string(" '") + char(c) + "'";
    return s;
}

// Names the first character outside the alphabet in p[pos, pos + len).
Base64Error badCharacter(const unsigned char* p, std::size_t pos, std::size_t len) {
    for (std::size_t j = pos; j < pos + len; ++j)
        if (!kAlphabet[p[j]] && p[j] != '=')
            return Base64Error("base64: invalid character " + describeChar(p[j]) + " at offset " + std::to_string(j));
    return Base64Error("base64: the text near offset " + std::to_string(pos) + " cannot be decoded");
}

// Chunk size for Qt's codec, whose sizes are ints; a multiple of 4 and of 3.
constexpr std::size_t kChunk = std::size_t(3) << 22;

}  // namespace

namespace Base64 {

void decodeInto(std::string_view text, std::vector<unsigned char>& out) {
    const std::size_t n = text.size();
    if (n % 4 != 0)
        throw Base64Error("base64: length " + std::to_string(n) + " is not a multiple of 4");

    std::size_t padding = 0;
    if (n >= 1 && text[n - 1] == '=') ++padding;
    if (n >= 2 && text[n - 2] == '=') ++padding;
    const std::size_t dataEnd = n - padding;

    out.resize(n / 4 * 3);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    // The bulk is decoded with vector instructions where the processor has
    // them; they stop before any block with a character outside the
    // alphabet, '=' included, so the text from `start` on is checked below
    // as a whole text is.
    const std::size_t start = Base64Simd::decodeBlocks(p, n, out.data());

    // The rest goes through Qt's decoder, which stops at any character
    // outside the alphabet; '=' before the padding is looked for here so
    // that the message can name it, and the result length is checked below.
    if (const void* eq = dataEnd > start ? std::memchr(p + start, '=', dataEnd - start) : nullptr)
        throw Base64Error("base64: padding '=' inside the text at offset " +
                          std::to_string(static_cast<const unsigned char*>(eq) - p));

    std::size_t written = start / 4 * 3;
    for (std::size_t pos = start; pos < n; pos += kChunk) {
        const std::size_t len = std::min(kChunk, n - pos);
        const auto result = QByteArray::fromBase64Encoding(
            QByteArray::fromRawData(reinterpret_cast<const char*>(p + pos), static_cast<int>(len)),
            QByteArray::AbortOnBase64DecodingErrors);
        const std::size_t expected = len / 4 * 3 - (pos + len == n ? padding : 0);
        if (!result || std::size_t(result.decoded.size()) != expected) throw badCharacter(p, pos, len);
        std::memcpy(out.data() + written, result.decoded.constData(), expected);
        written += expected;
    }
    out.resize(written);
}

std::vector<unsigned char> decode(std::string_view text) {
    std::vector<unsigned char> out;
    decodeInto(text, out);
    return out;
}

std::string encode(const void* data, std::size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    const auto* src = static_cast<const char*>(data);
    // Chunks of a multiple of 3 bytes encode without padding, except the last.
    for (std::size_t pos = 0; pos < size; pos += kChunk) {
        const std::size_t len = std::min(kChunk, size - pos);
        const QByteArray text = QByteArray::fromRawData(src + pos, static_cast<int>(len)).toBase64();
        out.append(text.constData(), std::size_t(text.size()));
    }
    return out;
}

}  // namespace Base64
