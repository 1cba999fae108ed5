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
    explicit ConfCoordinate(std::string path = Const::coordinateConfigPath);

    void readConfCoord();
    void addCoord(const std::string& coordName, int top, int bottom, int left, int right);
    // Throws RegionNotFoundError for an unknown name.
    const Coordinate& at(const std::string& coordName) const;

    std::map<std::string, Coordinate> dicCoord;

private:
    std::string path_;
};
