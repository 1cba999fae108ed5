#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A temporary file that holds the fuzz input, for the settings file's save,
// which reads the file it replaces.
inline const std::string& fuzzPath() {
    static const std::string path = [] {
        char tmpl[] = "/tmp/zekufuzzXXXXXX";
        int fd = mkstemp(tmpl);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(tmpl);
    }();
    return path;
}

inline void writeFuzzFile(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(fuzzPath().c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}
