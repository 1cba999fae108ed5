#pragma once

#include <string>

#include <nlohmann/json.hpp>

// The written form of the data files (the settings file, the region file):
// members in the document's order, written without recursion, so that values
// nested to any depth (which the parser reads without recursion too) cannot
// overflow the stack.
namespace JsonText {

struct Style {
    // Everything outside printable ASCII as lower-case \uXXXX escapes
    // (surrogate pairs beyond the basic plane); otherwise UTF-8 as it is,
    // with nlohmann's escapes for control characters.
    bool asciiOnly = false;
    // Spaces per level, each member and element on its own line, as
    // nlohmann's dump(indent) writes them. 0: one line, with ", " and ": "
    // separators.
    int indent = 0;
    // Containers opened deeper than this many levels are written on one line,
    // so that a deep nest cannot make the text grow with the square of its
    // depth.
    int indentedLevels = 64;
};

std::string write(const nlohmann::ordered_json& value, const Style& style);

}  // namespace JsonText
