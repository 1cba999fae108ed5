#pragma once

#include <stdexcept>
#include <string>

// The settings file or the region file cannot be used. The message is a
// Japanese sentence for the user that names the file and what is wrong.
class DataFileError : public std::runtime_error {
public:
    DataFileError(const std::string& path, const std::string& problem)
        : std::runtime_error(path + ": " + problem), path_(path), problem_(problem) {}
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

private:
    std::string path_;
    std::string problem_;
};

// A region that the recognition asked for is not in the region table.
class RegionNotFoundError : public std::runtime_error {
public:
    explicit RegionNotFoundError(const std::string& name)
        : std::runtime_error("領域 \"" + name + "\" が座標ファイルにありません"), name_(name) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};
