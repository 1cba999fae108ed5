#pragma once

#include <cstddef>

// Vector decoding of the bulk of a base64 text, for the multi-megabyte
// screenshots. Used by Base64::decodeInto, which checks the length and the
// padding and decodes the end of the text.
namespace Base64Simd {

// Decodes whole blocks from the start of `in` (n characters) into `out` and
// gives how many characters it consumed (a multiple of 4; 3 bytes written
// per 4 consumed). It stops before the first block holding any character
// outside the standard alphabet ('=' included) and leaves at least the last
// 32 characters, so a caller decodes the rest and reports what stopped it.
// `out` must have room for n / 4 * 3 bytes. Gives 0 where the processor has
// no suitable vector instructions.
std::size_t decodeBlocks(const unsigned char* in, std::size_t n, unsigned char* out);

// The same with 16-character blocks, whatever decodeBlocks would use; lets
// the tests cover both vector widths on one machine.
std::size_t decodeBlocksSsse3(const unsigned char* in, std::size_t n, unsigned char* out);

}  // namespace Base64Simd
