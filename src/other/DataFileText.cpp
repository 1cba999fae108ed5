#include "other/DataFileText.h"

#include <fstream>
#include <sstream>

std::string readDataFileText(const std::string& path, FailureKind kind, const std::string& cannotOpen,
                             const std::string& cannotRead) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataFileError(path, cannotOpen, kind);
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad()) throw DataFileError(path, cannotRead, kind);
    return buf.str();
}
