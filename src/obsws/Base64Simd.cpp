#include "obsws/Base64Simd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZEKU_BASE64_X86 1
#endif

namespace Base64Simd {

#ifdef ZEKU_BASE64_X86
namespace {

// Each character is classified by its two nibbles: it is outside the
// alphabet exactly when the entries of kLowClass (by low nibble) and
// kHighClass (by high nibble) share a bit. kShift (by high nibble, with '/'
// moved down one) is what turns a valid character into its 6-bit value.
#define ZEKU_LOW_CLASS 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A
#define ZEKU_HIGH_CLASS 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10
#define ZEKU_SHIFT 0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0
// Within each 32-bit group the three bytes come out in reverse order.
#define ZEKU_PACK 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1

__attribute__((target("avx2"))) std::size_t decodeAvx2(const unsigned char* in, std::size_t n, unsigned char* out) {
    const __m256i lowClass = _mm256_setr_epi8(ZEKU_LOW_CLASS, ZEKU_LOW_CLASS);
    const __m256i highClass = _mm256_setr_epi8(ZEKU_HIGH_CLASS, ZEKU_HIGH_CLASS);
    const __m256i shift = _mm256_setr_epi8(ZEKU_SHIFT, ZEKU_SHIFT);
    const __m256i pack = _mm256_setr_epi8(ZEKU_PACK, ZEKU_PACK);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i slash = _mm256_set1_epi8('/');
    std::size_t i = 0;
    // 32 characters give 24 bytes, but 32 are stored: stay 32 characters
    // short of the end so the store stays inside the output.
    for (; i + 64 <= n; i += 32) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(s, 4), nibble);
        const __m256i lo = _mm256_and_si256(s, nibble);
        if (!_mm256_testz_si256(_mm256_shuffle_epi8(lowClass, lo), _mm256_shuffle_epi8(highClass, hi))) break;
        const __m256i roll = _mm256_shuffle_epi8(shift, _mm256_add_epi8(_mm256_cmpeq_epi8(s, slash), hi));
        const __m256i values = _mm256_add_epi8(s, roll);
        // (a << 6 | b) per 16 bits, then (ab << 12 | cd) per 32 bits.
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, pack), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i / 4 * 3), bytes);
    }
    return i;
}

__attribute__((target("ssse3"))) std::size_t decodeSsse3(const unsigned char* in, std::size_t n, unsigned char* out) {
    const __m128i lowClass = _mm_setr_epi8(ZEKU_LOW_CLASS);
    const __m128i highClass = _mm_setr_epi8(ZEKU_HIGH_CLASS);
    const __m128i shift = _mm_setr_epi8(ZEKU_SHIFT);
    const __m128i pack = _mm_setr_epi8(ZEKU_PACK);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i slash = _mm_set1_epi8('/');
    std::size_t i = 0;
    for (; i + 48 <= n; i += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i hi = _mm_and_si128(_mm_srli_epi32(s, 4), nibble);
        const __m128i lo = _mm_and_si128(s, nibble);
        const __m128i bad = _mm_and_si128(_mm_shuffle_epi8(lowClass, lo), _mm_shuffle_epi8(highClass, hi));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) != 0xFFFF) break;
        const __m128i roll = _mm_shuffle_epi8(shift, _mm_add_epi8(_mm_cmpeq_epi8(s, slash), hi));
        const __m128i values = _mm_add_epi8(s, roll);
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        const __m128i words = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i / 4 * 3), _mm_shuffle_epi8(words, pack));
    }
    return i;
}

#undef ZEKU_LOW_CLASS
#undef ZEKU_HIGH_CLASS
#undef ZEKU_SHIFT
#undef ZEKU_PACK

using Decoder = std::size_t (*)(const unsigned char*, std::size_t, unsigned char*);

std::size_t decodeNone(const unsigned char*, std::size_t, unsigned char*) { return 0; }

Decoder pick() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return decodeAvx2;
    if (__builtin_cpu_supports("ssse3")) return decodeSsse3;
    return decodeNone;
}

}  // namespace

std::size_t decodeBlocks(const unsigned char* in, std::size_t n, unsigned char* out) {
    static const Decoder decoder = pick();
    return decoder(in, n, out);
}

// For tests: the 16-byte decoder, whichever the processor would pick.
std::size_t decodeBlocksSsse3(const unsigned char* in, std::size_t n, unsigned char* out) {
    if (!__builtin_cpu_supports("ssse3")) return 0;
    return decodeSsse3(in, n, out);
}

#else

std::size_t decodeBlocks(const unsigned char*, std::size_t, unsigned char*) { return 0; }
std::size_t decodeBlocksSsse3(const unsigned char*, std::size_t, unsigned char*) { return 0; }

#endif

}  // namespace Base64Simd
