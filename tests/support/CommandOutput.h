#pragma once

#include <cstdio>
#include <string>

// What a shell command prints on its standard output (empty when it cannot
// be started); for the tests that run a helper inside namespaces of their own.
inline std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
