#pragma once

#include <string>
#include <utility>

// The path of a program that the tests start, by its target name; the build
// writes the table (tests/CMakeLists.txt). Empty for a name it does not know.
inline std::string programPath(const std::string& name) {
    static const std::pair<const char*, const char*> table[] = {
#include "TestPrograms.inc"
    };
    for (const auto& [target, path] : table)
        if (name == target) return path;
    return std::string();
}
