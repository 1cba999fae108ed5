#pragma once

#include <string>

#include "files/DataFileError.h"

// The whole text of a data file (the settings file, the region file), for the
// readers that parse text. Throws DataFileError of `kind` naming `path`: with
// `cannotOpen` as the problem when the file is missing or cannot be opened,
// `cannotRead` when reading it fails part-way.
std::string readDataFileText(const std::string& path, FailureKind kind, const std::string& cannotOpen,
                             const std::string& cannotRead);
