/*
 * Converts the settings to and from the label and text list, with one table tying each setting's
 * file member and form label to its field.
 */
#include "files/Settings.h"

#include "other/Const.h"

// The order here is the order of the entries that toMap() gives.
const std::array<Settings::Field, 4> Settings::fields = {{
    {Const::memberPort, Const::keyPort, &Settings::port},
    {Const::memberPassword, Const::keyPassword, &Settings::password},
    {Const::memberSource, Const::keySource, &Settings::source},
    {Const::memberMatchTime, Const::keyMatchTime, &Settings::matchTime},
}};

SettingsMap Settings::toMap() const {
    SettingsMap map;
    for (const Field& f : fields) map.emplace_back(f.label, this->*f.text);
    return map;
}

Settings Settings::fromMap(const SettingsMap& map) {
    Settings s;
    bool sourceSeen = false, matchTimeSeen = false;
    for (const auto& [label, text] : map) {
        if (label == Const::keyPort) s.port = text;
        if (label == Const::keyPassword) s.password = text;
        // The flag, not an empty text, marks the source as found, so a first entry with empty text
        // still wins over later ones.
        if (label == Const::keySource && !sourceSeen) {
            s.source = text;
            sourceSeen = true;
        }
        if (label == Const::keyMatchTime && !matchTimeSeen) {
            s.matchTime = text;
            matchTimeSeen = true;
        }
    }
    return s;
}
