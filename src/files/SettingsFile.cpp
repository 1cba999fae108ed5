#include "files/SettingsFile.h"

#include <fstream>
#include <sstream>

#include <QFileInfo>

#include "files/AtomicFile.h"
#include "files/DataFileError.h"
#include "files/DataFileText.h"
#include "files/JsonText.h"
#include "other/Const.h"
#include "program/Platform.h"
#include "texts/CoreTexts.h"

namespace SettingsFile {

using nlohmann::ordered_json;

ordered_json readDocument(const std::string& path) {
    return parseDocument(readDataFileText(path, FailureKind::SettingsFileUnusable, CoreTexts::settingsCannotOpen,
                                          CoreTexts::settingsCannotRead),
                         path);
}

ordered_json parseDocument(const std::string& text, const std::string& path) {
    ordered_json doc;
    try {
        doc = ordered_json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw DataFileError(path, CoreTexts::settingsNotJson, FailureKind::SettingsFileUnusable, e.what());
    }
    if (!doc.is_object()) throw DataFileError(path, CoreTexts::settingsTopNotObject);
    return doc;
}

void validate(const ordered_json& doc, const std::string& path) {
    auto it = doc.find(Const::initialConfig);
    if (it == doc.end() || !it->is_object())
        throw DataFileError(path, CoreTexts::settingsObjectMissing(Const::initialConfig));
    for (const auto& f : Settings::fields) {
        auto m = it->find(f.member);
        if (m == it->end())
            throw DataFileError(path, CoreTexts::settingsMemberMissing(f.member));
        if (!m->is_string() && !m->is_null())
            throw DataFileError(path, CoreTexts::settingsMemberNotString(f.member));
    }
}

std::string settingText(const ordered_json& doc, const char* member) {
    const auto& v = doc.at(Const::initialConfig).at(member);
    return v.is_null() ? std::string() : v.get<std::string>();
}

Settings settings(const ordered_json& doc) {
    Settings s;
    for (const auto& f : Settings::fields) s.*f.text = settingText(doc, f.member);
    return s;
}

Settings load(const std::string& path) {
    const ordered_json doc = readDocument(path);
    validate(doc, path);
    return settings(doc);
}

namespace {

// Writes `content` to a temporary owner-only file beside `path`, flushes it
// to disk and renames it over `path`, so that a crash or a full disk leaves
// either the old or the new file whole. The password is in the file: only the
// owner may read it, from before the first byte is written.
void replaceAtomically(const std::string& path, const std::string& content) {
    try {
        AtomicFile::replace(path, content.data(), content.size(), /*ownerOnly=*/true);
    } catch (const Failure& e) {
        // A full disk keeps its kind; the system's text goes to the technical
        // description only.
        throw DataFileError(path, CoreTexts::settingsCannotWrite,
                            e.kind() == FailureKind::DiskFull ? FailureKind::DiskFull : FailureKind::FileWriteFailed,
                            e.what());
    }
    // Make the rename itself durable where the system allows it.
    Platform::syncFolder(QFileInfo(QString::fromStdString(path)).absolutePath().toStdString());
}

}  // namespace

std::string writtenForm(const ordered_json& doc) { return JsonText::write(doc, JsonText::Style{/*asciiOnly=*/true}); }

void save(const Settings& settings, const std::string& path) {
    ordered_json doc = readDocument(path);
    auto it = doc.find(Const::initialConfig);
    if (it == doc.end() || !it->is_object())
        throw DataFileError(path, CoreTexts::settingsObjectMissing(Const::initialConfig));
    for (const auto& f : Settings::fields) (*it)[f.member] = settings.*f.text;  // existing keep place, new append
    replaceAtomically(path, writtenForm(doc));
}

}  // namespace SettingsFile
