#pragma once

#include <string>

// Paths as the user's system writes them. Inside the programs every path is
// written with "/" (Qt and the standard library take it on every system);
// wherever a path is shown to the user (a message, a label, a title), it is
// shown with the system's own separator: "\" on Windows.
namespace UserTexts {

inline std::string nativePath(std::string path, bool windows) {
    if (windows)
        for (char& c : path)
            if (c == '/') c = '\\';
    return path;
}

inline std::string shownPath(const std::string& path) {
#ifdef _WIN32
    return nativePath(path, true);
#else
    return nativePath(path, false);
#endif
}

}  // namespace UserTexts
