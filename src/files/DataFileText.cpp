#include "files/DataFileText.h"

#include <filesystem>
#include <fstream>
#include <sstream>

std::string readDataFileText(const std::string& path, FailureKind kind, const std::string& cannotOpen,
                             const std::string& cannotRead) {
    // The path is UTF-8; on Windows a plain string would be read in the ANSI
    // code page and miss a folder with Japanese in its name.
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) throw DataFileError(path, cannotOpen, kind);
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad()) throw DataFileError(path, cannotRead, kind);
    return buf.str();
}
