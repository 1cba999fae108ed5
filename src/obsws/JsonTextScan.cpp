/*
 * Tells whether a text holds a backslash or a byte below 0x20, as a yes or no without the
 * position. The scanner is picked once from what the processor offers. It goes through large
 * blocks, then single vectors, and leaves the remaining bytes to plainFrom, so nothing past the
 * end of the text is read.
 */
#include "obsws/JsonTextScan.h"

#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZEKU_SCAN_X86 1
#endif

namespace JsonTextScan {

namespace {

bool plainFrom(const unsigned char* p, std::size_t i, std::size_t n) {
    for (; i < n; ++i)
        if (p[i] == '\\' || p[i] < 0x20) return true;
    return false;
}

#ifdef __SSE2__
// Where the 16 bytes at `q` hold '\' or a byte b < 0x20 (one with min(b, 0x1F) == b).
inline __m128i hits16(const unsigned char* q) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // SSE2 has no unsigned less-than for bytes, and a signed one would take UTF-8 bytes from 0x80
    // up as negative. With the minimum, 0x0A stays 0x0A and counts as a hit, while 0x41 becomes
    // 0x1F and does not.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(0x1F)), b);
    return _mm_or_si128(control, _mm_cmpeq_epi8(b, _mm_set1_epi8('\\')));
}
#endif

bool narrow(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
#ifdef __SSE2__
    for (; i + 64 <= n; i += 64) {
        // The four results are merged so that 64 bytes cost one branch.
        const __m128i h = _mm_or_si128(_mm_or_si128(hits16(p + i), hits16(p + i + 16)),
                                       _mm_or_si128(hits16(p + i + 32), hits16(p + i + 48)));
        if (_mm_movemask_epi8(h)) return true;
    }
    for (; i + 16 <= n; i += 16)
        if (_mm_movemask_epi8(hits16(p + i))) return true;
#endif
    return plainFrom(p, i, n);
}

#ifdef ZEKU_SCAN_X86
// Compiled for AVX2 whatever the build targets, so it may run only after pick has found AVX2.
__attribute__((target("avx2"))) inline __m256i hits32(const unsigned char* q) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(b, _mm256_set1_epi8(0x1F)), b);
    return _mm256_or_si256(control, _mm256_cmpeq_epi8(b, _mm256_set1_epi8('\\')));
}

__attribute__((target("avx2"))) bool wide(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        const __m256i h = _mm256_or_si256(_mm256_or_si256(hits32(p + i), hits32(p + i + 32)),
                                          _mm256_or_si256(hits32(p + i + 64), hits32(p + i + 96)));
        if (!_mm256_testz_si256(h, h)) return true;
    }
    for (; i + 32 <= n; i += 32) {
        const __m256i h = hits32(p + i);
        if (!_mm256_testz_si256(h, h)) return true;
    }
    return plainFrom(p, i, n);
}

using Scan = bool (*)(const unsigned char*, std::size_t);

Scan pick() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? wide : narrow;
}
#endif

}  // namespace

bool needsUnescape(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
#ifdef ZEKU_SCAN_X86
    // Chosen at the first call; later calls reuse the pointer.
    static const Scan scan = pick();
    return scan(p, text.size());
#else
    return narrow(p, text.size());
#endif
}

bool needsUnescapeNarrow(std::string_view text) {
    return narrow(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace JsonTextScan
