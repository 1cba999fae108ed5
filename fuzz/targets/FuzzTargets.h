#pragma once

#include <cstddef>
#include <cstdint>

// The fuzz targets' bodies: each takes any bytes and returns 0, or aborts
// (or trips a sanitizer) on a fault. libFuzzer calls them through
// fuzz/FuzzEntry.cpp; the unit tests replay every input kept in
// fuzz/regressions/<target>/ and fuzz/corpus/<target>/ through the same
// functions.
namespace FuzzTargets {
int settings(const std::uint8_t* data, std::size_t size);
int regions(const std::uint8_t* data, std::size_t size);
int messages(const std::uint8_t* data, std::size_t size);
int msgpack(const std::uint8_t* data, std::size_t size);
int websocket(const std::uint8_t* data, std::size_t size);
int globalini(const std::uint8_t* data, std::size_t size);
int pluginjson(const std::uint8_t* data, std::size_t size);
int jpeg(const std::uint8_t* data, std::size_t size);
}  // namespace FuzzTargets
