#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Text that is not valid standard base64 (RFC 4648, "+/" alphabet, "="
// padding to a multiple of four characters, no white space).
class Base64Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace Base64 {
// Decodes `text`; throws Base64Error naming the first fault found.
std::vector<unsigned char> decode(std::string_view text);
// The same, into `out` (replacing its contents) so a caller can reuse the storage.
void decodeInto(std::string_view text, std::vector<unsigned char>& out);
// Standard base64 with padding.
std::string encode(const void* data, std::size_t size);
inline std::string encode(std::string_view bytes) { return encode(bytes.data(), bytes.size()); }
}  // namespace Base64
