#include "obsws/Base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace {

// 1 for every character of the standard alphabet, 0 otherwise ('=' included).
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

    // EVP_DecodeBlock skips white space and treats '=' and some other bytes
    // leniently, so every character is checked here first. The loop ORs the
    // table entries in blocks to stay branch-light on multi-megabyte input.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < dataEnd) {
        const std::size_t blockEnd = std::min(dataEnd, i + 64);
        unsigned char all = 1;
        for (std::size_t j = i; j < blockEnd; ++j) all &= kAlphabet[p[j]];
        if (!all) {
            for (std::size_t j = i; j < blockEnd; ++j) {
                if (!kAlphabet[p[j]]) {
                    const bool isPad = p[j] == '=';
                    throw Base64Error("base64: " +
                                      (isPad ? std::string("padding '=' inside the text")
                                             : "invalid character " + describeChar(p[j])) +
                                      " at offset " + std::to_string(j));
                }
            }
        }
        i = blockEnd;
    }

    out.resize(n / 4 * 3);
    std::size_t written = 0;
    for (std::size_t pos = 0; pos < n; pos += kChunk) {
        const std::size_t len = std::min(kChunk, n - pos);
        const int got = EVP_DecodeBlock(out.data() + written, p + pos, static_cast<int>(len));
        if (got < 0 || std::size_t(got) != len / 4 * 3)
            throw Base64Error("base64: decoder rejected the text near offset " + std::to_string(pos));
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
