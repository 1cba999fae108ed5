/*
 * Fills ObsSettings from one of two places, the form's label and text pairs or the settings file.
 * Both ways leave matchMinutes at 0; the match time is read separately by matchMinutesFrom, which
 * can throw on its own account.
 */
#include "logic/ObsSettings.h"

#include "logic/MatchTime.h"
#include "other/Const.h"
#include "files/SettingsFile.h"

namespace {

// The text of the first entry labelled `key`; empty when there is none.
std::string first(const SettingsMap& map, const char* key) {
    for (const auto& [k, v] : map)
        if (k == key) return v;
    return std::string();
}

}  // namespace

ObsSettings ObsSettings::linkFrom(const SettingsMap& map) {
    ObsSettings s;
    for (const auto& [k, v] : map) {
        // No break, so a later duplicate overwrites an earlier one: two port entries "4455" and
        // "4456" leave "4456".
        if (k == Const::keyPort) s.port = v;
        if (k == Const::keyPassword) s.password = v;
    }
    s.source = first(map, Const::keySource);
    return s;
}

int ObsSettings::matchMinutesFrom(const SettingsMap& map) { return MatchTime::parse(first(map, Const::keyMatchTime)); }

ObsSettings ObsSettings::fromFile(const WorkFolders& folders) {
    const std::string path = folders.settingsFile();
    const nlohmann::ordered_json doc = SettingsFile::readDocument(path);
    // Validation comes before the reads, so an unusable document throws before a field is taken
    // from it.
    SettingsFile::validate(doc, path);
    ObsSettings s;
    s.port = SettingsFile::settingText(doc, Const::memberPort);
    s.password = SettingsFile::settingText(doc, Const::memberPassword);
    s.source = SettingsFile::settingText(doc, Const::memberSource);
    return s;
}
