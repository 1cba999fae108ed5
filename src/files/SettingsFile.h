#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "files/Settings.h"

// The settings file: reading it, its written form, and the atomic save.
namespace SettingsFile {

// Parses the settings file. Throws DataFileError when it is missing,
// unreadable, not JSON or not an object.
nlohmann::ordered_json readDocument(const std::string& path);
// The same for the settings file's text; `path` names it in errors.
nlohmann::ordered_json parseDocument(const std::string& text, const std::string& path);

// Checks that "initialConfig" is an object holding the four settings as
// strings (null reads as an empty text). Throws DataFileError otherwise.
void validate(const nlohmann::ordered_json& doc, const std::string& path);

// The text of one setting (null -> "").
std::string settingText(const nlohmann::ordered_json& doc, const char* member);
// The four settings of a validated document.
Settings settings(const nlohmann::ordered_json& doc);
// The four settings of the file at `path`: readDocument, validate, settings.
Settings load(const std::string& path);

// The written form: one line, ", " and ": " separators, ASCII only with
// lower-case \uXXXX escapes, no newline at the end.
std::string writtenForm(const nlohmann::ordered_json& doc);

// Reads the file again, sets the four members (port, password,
// recognitionSource, matchTime) to `settings`, and replaces the file
// atomically with mode 0600. Throws DataFileError when reading or writing
// fails; the existing file is then left as it was.
void save(const Settings& settings, const std::string& path);

}  // namespace SettingsFile
