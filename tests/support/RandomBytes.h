#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

// `n` bytes from a fixed seed: large payloads that compress badly.
inline std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; i += 4) {
        const std::uint32_t r = rng();
        for (std::size_t k = 0; k < 4 && i + k < n; ++k) s[i + k] = char(r >> (8 * k));
    }
    return s;
}
