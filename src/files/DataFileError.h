#pragma once

#include <string>

#include "program/Failure.h"

// The settings file or the region file cannot be used, or the settings file
// cannot be written. `problem()` (the Failure's detail) is a Japanese phrase
// saying what is wrong inside the file; `library` is the library's own text
// (a JSON parser message, strerror), which goes to standard error only.
class DataFileError : public Failure {
public:
    DataFileError(const std::string& path, const std::string& problem,
                  FailureKind kind = FailureKind::SettingsFileUnusable, const std::string& library = {})
        : Failure(kind, path + ": " + problem + (library.empty() ? std::string() : " (" + library + ")"), path, 0,
                  problem) {}
    const std::string& path() const { return subject(); }
    const std::string& problem() const { return detail(); }
};

// A region that the recognition asked for is not in the region table.
class RegionNotFoundError : public Failure {
public:
    explicit RegionNotFoundError(const std::string& name)
        : Failure(FailureKind::RegionMissing, "region \"" + name + "\" is not in the region table", name) {}
    const std::string& name() const { return subject(); }
};
