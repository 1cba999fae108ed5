#include "other/ConfCoordinate.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "files/DataFileError.h"
#include "files/DataFileText.h"
#include "texts/CoreTexts.h"

ConfCoordinate::ConfCoordinate(std::string path) : path_(std::move(path)) { readConfCoord(); }

ConfCoordinate ConfCoordinate::fromText(const std::string& text, std::string path) {
    ConfCoordinate table(FromText{}, std::move(path));
    table.readText(text);
    return table;
}

namespace {
DataFileError regionFileError(const std::string& path, const std::string& problem, const std::string& library = {}) {
    return DataFileError(path, problem, FailureKind::RegionFileUnusable, library);
}

int readBound(const nlohmann::json& region, const std::string& regionName, const char* member,
              const std::string& path) {
    auto it = region.find(member);
    if (it == region.end())
        throw regionFileError(path, CoreTexts::regionMemberMissing(regionName, member));
    const auto& v = *it;
    if (v.is_number_integer() || v.is_number_unsigned()) {
        // Whole numbers outside int cannot be a pixel index; clamp so the crop
        // rule still resolves them to the frame's edges.
        if (v.is_number_unsigned()) {
            auto u = v.get<unsigned long long>();
            return u > static_cast<unsigned long long>(std::numeric_limits<int>::max())
                       ? std::numeric_limits<int>::max()
                       : static_cast<int>(u);
        }
        auto s = v.get<long long>();
        if (s > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (s < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return static_cast<int>(s);
    }
    if (v.is_number_float()) {
        // A whole number written with a fraction or an exponent (200.0, 2e2)
        // is that number; whole numbers beyond any integer type (1e30) are
        // clamped like the other out-of-range bounds. JSON has no NaN or
        // infinity, so every float here is finite.
        const double d = v.get<double>();
        if (std::floor(d) == d) {
            if (d >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
            if (d <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
            return static_cast<int>(d);
        }
    }
    throw regionFileError(path, CoreTexts::regionMemberNotInteger(regionName, member));
}
}  // namespace

std::string ConfCoordinate::readFileText(const std::string& path) {
    return readDataFileText(path, FailureKind::RegionFileUnusable, CoreTexts::regionsCannotOpen,
                            CoreTexts::regionsCannotRead);
}

ConfCoordinate ConfCoordinate::empty(std::string path) { return ConfCoordinate(FromText{}, std::move(path)); }

void ConfCoordinate::readConfCoord() { readText(readFileText(path_)); }

void ConfCoordinate::readText(const std::string& text) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw regionFileError(path_, CoreTexts::regionsNotJson, e.what());
    }
    if (!doc.is_object()) throw regionFileError(path_, CoreTexts::regionsTopNotObject);

    // nlohmann's plain json keeps the last of duplicate names, which is the
    // rule for a region given twice.
    for (const auto& [name, region] : doc.items()) {
        if (!region.is_object())
            throw regionFileError(path_, CoreTexts::regionNotObject(name));
        addCoord(name, readBound(region, name, "top", path_), readBound(region, name, "bottom", path_),
                 readBound(region, name, "left", path_), readBound(region, name, "right", path_));
    }
}

void ConfCoordinate::addCoord(const std::string& coordName, int top, int bottom, int left, int right) {
    dicCoord[coordName] = Coordinate{top, bottom, left, right};
}

const Coordinate& ConfCoordinate::at(const std::string& coordName) const {
    auto it = dicCoord.find(coordName);
    if (it == dicCoord.end()) throw RegionNotFoundError(coordName);
    return it->second;
}
