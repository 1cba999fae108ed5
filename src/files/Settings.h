#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

// The settings map: form label text -> text typed, in form order (the
// form's boxes as the recognition loop is handed them).
using SettingsMap = std::vector<std::pair<std::string, std::string>>;

// The four settings as typed, neither trimmed nor checked: one value from
// the form to the settings file and to the link. The match time stays a
// text here; the run reads its minutes (MatchTime::parse) when it starts.
struct Settings {
    std::string port;
    std::string password;
    std::string source;     // the recognition source
    std::string matchTime;  // the match time in minutes

    // One setting: its member of "initialConfig" in the settings file, its
    // form label (also its key in the settings map), and its text here.
    struct Field {
        const char* member;
        const char* label;
        std::string Settings::*text;
    };
    // The four in form order.
    static const std::array<Field, 4> fields;

    // The settings map of these texts, in form order.
    SettingsMap toMap() const;
    // The settings of a map: the port and password of the last entry with
    // their label, the source and the match time of the first; a setting
    // without an entry is empty.
    static Settings fromMap(const SettingsMap& map);

    bool operator==(const Settings& o) const {
        return port == o.port && password == o.password && source == o.source && matchTime == o.matchTime;
    }
};
