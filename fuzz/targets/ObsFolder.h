#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "setup/ObsConfig.h"

// A temporary OBS configuration folder, made once per process and removed
// at its exit, for the targets that read OBS's WebSocket settings as the
// set-up finds them.
inline const std::string& fuzzObsFolder() {
    static const std::string path = [] {
        char tmpl[] = "/tmp/zekufuzzobsXXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        return std::string(tmpl);
    }();
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return path;
}

// Writes `size` bytes to `path` (its folder made first), or removes `path`
// when `data` is null.
inline void putFuzzObsFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    if (!data) {
        fs::remove(path);
        return;
    }
    fs::create_directories(fs::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

inline bool sameServer(const ObsConfig::Server& a, const ObsConfig::Server& b) {
    return a.enabled == b.enabled && a.port == b.port && a.authRequired == b.authRequired && a.password == b.password;
}

inline bool sameServer(const std::optional<ObsConfig::Server>& a, const std::optional<ObsConfig::Server>& b) {
    return a.has_value() == b.has_value() && (!a || sameServer(*a, *b));
}

// What a reading of a folder holding one form must say: NoSettings when the
// form gave nothing, else the server's state, its settings and `file`.
inline void checkReading(const std::optional<ObsConfig::Server>& parsed, const std::string& file) {
    const ObsConfig::Reading r = ObsConfig::readFolder(fuzzObsFolder());
    if (r.folder != fuzzObsFolder()) std::abort();
    if (!parsed) {
        if (r.state != ObsConfig::State::NoSettings || !r.file.empty()) std::abort();
        return;
    }
    const auto state = parsed->enabled ? ObsConfig::State::Found : ObsConfig::State::ServerOff;
    if (r.state != state || r.file != file || !sameServer(r.server, *parsed)) std::abort();
}
