#pragma once

#include <string>

// The path of a program that the tests start, by its target name; the build
// writes the table (tests/CMakeLists.txt). Empty for a name it does not know.
std::string programPath(const std::string& name);

// The path of `relative` (a file or folder of the checkout, such as
// "deploy/work") in the checkout the tests were built from.
std::string sourcePath(const std::string& relative);
