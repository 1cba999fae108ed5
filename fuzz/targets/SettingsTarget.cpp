// Any bytes as the settings file: reading fails only with DataFileError, and a
// readable file survives save and re-read with every member and value.
#include "FuzzTargets.h"
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "FuzzFile.h"
#include "files/DataFileError.h"
#include "files/SettingsFile.h"

int FuzzTargets::settings(const uint8_t* data, size_t size) {
    nlohmann::ordered_json doc;
    try {
        doc = SettingsFile::parseDocument(std::string(reinterpret_cast<const char*>(data), size), "config.json");
    } catch (const DataFileError&) {
        return 0;
    }
    // The written form is ASCII on one line and reads back as the same document.
    std::string form = SettingsFile::writtenForm(doc);
    for (unsigned char c : form)
        if (c >= 0x80 || c == '\n') std::abort();
    auto again = nlohmann::ordered_json::parse(form);
    if (again != doc) std::abort();
    if (SettingsFile::writtenForm(again) != form) std::abort();

    // A save keeps every member and sets the four settings: the save reads
    // the file itself, so the input goes to a file here.
    writeFuzzFile(data, size);
    bool hasSettings = doc.contains("initialConfig") && doc["initialConfig"].is_object();
    const Settings texts{"4455", "p\"w\\", "映像\n", ""};
    try {
        SettingsFile::save(texts, fuzzPath());
    } catch (const DataFileError&) {
        if (hasSettings) std::abort();
        return 0;
    }
    if (!hasSettings) std::abort();
    auto saved = SettingsFile::readDocument(fuzzPath());
    for (auto& [k, v] : doc.items())
        if (k != "initialConfig" && saved.at(k) != v) std::abort();
    for (auto& [k, v] : doc["initialConfig"].items()) {
        bool setting = false;
        for (const auto& f : Settings::fields) setting |= k == f.member;
        if (!setting && saved["initialConfig"].at(k) != v) std::abort();
    }
    for (const auto& f : Settings::fields)
        if (saved["initialConfig"].at(f.member) != texts.*f.text) std::abort();
    return 0;
}
