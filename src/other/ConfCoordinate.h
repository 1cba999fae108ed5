#pragma once

#include <map>
#include <string>

#include "other/Const.h"
#include "other/Coordinate.h"

// The region table: region name -> rectangle, loaded from the region file.
class ConfCoordinate {
public:
    // Reads the region file at `path` (relative to the working folder).
    // Throws DataFileError when the file is missing or malformed.
    explicit ConfCoordinate(std::string path);
    // The table of a region file's text; `path` names it in errors. Throws
    // DataFileError when the text is malformed.
    static ConfCoordinate fromText(const std::string& text, std::string path);
    // The whole text of the region file at `path`. Throws DataFileError when
    // the file is missing or cannot be read.
    static std::string readFileText(const std::string& path);
    // A table with no regions; `path` names it in errors.
    static ConfCoordinate empty(std::string path);

    void readConfCoord();
    // Adds the regions of a region file's text (the file's reader).
    void readText(const std::string& text);
    void addCoord(const std::string& coordName, int top, int bottom, int left, int right);
    // Throws RegionNotFoundError for an unknown name.
    const Coordinate& at(const std::string& coordName) const;

    std::map<std::string, Coordinate> dicCoord;

private:
    struct FromText {};
    ConfCoordinate(FromText, std::string path) : path_(std::move(path)) {}
    std::string path_;
};
