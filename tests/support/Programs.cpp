#include "Programs.h"

#include <utility>

// The build folder's and the checkout's paths are compiled into this file
// alone, so that every other test file compiles the same in any clone and
// the compiler cache of one serves the others.

std::string programPath(const std::string& name) {
    static const std::pair<const char*, const char*> table[] = {
#include "TestPrograms.inc"
    };
    for (const auto& [target, path] : table)
        if (name == target) return path;
    return std::string();
}

std::string sourcePath(const std::string& relative) {
    return std::string(ZEKU_SOURCE_DIR) + "/" + relative;
}
