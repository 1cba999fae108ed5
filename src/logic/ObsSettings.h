#pragma once

#include <string>
#include <utility>
#include <vector>

#include "files/WorkFolders.h"

// Settings map: form label text -> text typed, in form order.
using SettingsMap = std::vector<std::pair<std::string, std::string>>;

// What a run needs of the settings, typed: read once, when the link is made,
// and used as is by the loop (the tool's and the studio's live picture).
// Nothing looks a setting up by its label after that.
struct ObsSettings {
    std::string port;
    std::string password;
    std::string source;    // the recognition source, as typed: no trimming
    int matchMinutes = 0;  // the match time; 0 counts nothing down

    // The link's part of the form's map: the port and password of the last
    // entry with their label, the source of the first. The match time stays 0.
    static ObsSettings linkFrom(const SettingsMap& map);
    // The match time of the first "対戦時間" entry (none: an empty text), read
    // by MatchTime::parse. Throws MatchTimeError when it is no whole number.
    static int matchMinutesFrom(const SettingsMap& map);
    // The link's part of `folders`' settings file (json/config.json). Throws
    // DataFileError (a Failure) when the file is missing or unusable.
    static ObsSettings fromFile(const WorkFolders& folders);
};
