#include "obsws/Base64.h"

#include <openssl/evp.h>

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

// Chunk size for EVP_DecodeBlock, whose length argument is an int; a multiple of 4.
constexpr std::size_t kChunk = std::size_t(1) << 24;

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

    // EVP_DecodeBlock rejects every character outside the alphabet except
    // '=', which it decodes as zero bits anywhere; and it trims white space
    // (and a few more) at either end, which shows as a shorter result. So '='
    // is looked for here and the result length is checked below.
    if (const void* eq = dataEnd > start ? std::memchr(p + start, '=', dataEnd - start) : nullptr)
        throw Base64Error("base64: padding '=' inside the text at offset " +
                          std::to_string(static_cast<const unsigned char*>(eq) - p));

    std::size_t written = start / 4 * 3;
    for (std::size_t pos = start; pos < n; pos += kChunk) {
        const std::size_t len = std::min(kChunk, n - pos);
        const int got = EVP_DecodeBlock(out.data() + written, p + pos, static_cast<int>(len));
        if (got < 0 || std::size_t(got) != len / 4 * 3) throw badCharacter(p, pos, len);
        written += std::size_t(got);
    }
    // EVP_DecodeBlock turns each '=' into a zero byte; drop them.
    out.resize(written - padding);
}

std::vector<unsigned char> decode(std::string_view text) {
    std::vector<unsigned char> out;
    decodeInto(text, out);
    return out;
}

std::string encode(const void* data, std::size_t size) {
    // One spare byte for the NUL that EVP_EncodeBlock writes after its text.
    std::string out((size + 2) / 3 * 4 + 1, '\0');
    const auto* src = static_cast<const unsigned char*>(data);
    // Chunks of a multiple of 3 bytes encode without padding, except the last.
    constexpr std::size_t chunk = std::size_t(3) << 22;
    std::size_t written = 0;
    for (std::size_t pos = 0; pos < size; pos += chunk) {
        const std::size_t len = std::min(chunk, size - pos);
        written += std::size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()) + written,
                                               src + pos, static_cast<int>(len)));
    }
    out.resize(written);
    return out;
}

}  // namespace Base64
