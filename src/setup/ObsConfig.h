#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The WebSocket server settings that OBS Studio keeps for this user, read
// from OBS's own files so that nobody types the port and the password.
//
// OBS has kept them in two places:
// - the [OBSWebSocket] section of global.ini in OBS's configuration folder
//   (OBS 28 and 29: ServerEnabled, ServerPort, AuthRequired, ServerPassword);
// - plugin_config/obs-websocket/config.json below that folder (newer OBS:
//   server_enabled, server_port, auth_required, server_password), which
//   replaces the section once it exists.
// The folder is obs-studio in the user's configuration folder:
// $XDG_CONFIG_HOME or ~/.config on Linux (the Flatpak's own one as well),
// %APPDATA% on Windows, ~/Library/Application Support on macOS.
//
// Nothing here writes to OBS's files.
namespace ObsConfig {

// What one of the two forms says. A member the file does not hold has OBS's
// own default.
struct Server {
    bool enabled = false;
    int port = 4455;
    bool authRequired = true;
    std::string password;
};

// The [OBSWebSocket] section of a global.ini text; nothing when the text has
// no such section. Keys and values are trimmed, a byte-order mark and "\r"
// are ignored, booleans are true/false or 1/0, a port outside 1..65535 keeps
// the default.
std::optional<Server> parseGlobalIni(std::string_view text);
// The config.json text; nothing when it is not a JSON object.
std::optional<Server> parsePluginJson(std::string_view text);

// The system whose folders are looked at.
enum class System { Linux, Windows, MacOs };
System thisSystem();

// OBS's configuration folders for this user, the one OBS uses first.
// `env` gives an environment variable's value (empty: unset).
std::vector<std::string> configFolders(System system, const std::function<std::string(const char*)>& env);
// The same for this process's environment and system.
std::vector<std::string> configFoldersOfThisUser();

// Where the files of a configuration folder are.
std::string globalIniPath(const std::string& folder);
std::string pluginJsonPath(const std::string& folder);

enum class State {
    NotInstalled,  // no configuration folder: OBS was never started by this user
    NoSettings,    // the folder, but neither form of the server's settings
    ServerOff,     // the settings say the server is off
    Found,         // the server is on: `server` holds its port and password
};

struct Reading {
    State state = State::NotInstalled;
    Server server;
    std::string folder;  // the configuration folder read (empty: none found)
    std::string file;    // the file the settings came from (empty: none)
};

// Reads one configuration folder: config.json when it holds an object,
// otherwise global.ini's section.
Reading readFolder(const std::string& folder);
// The first of `folders` that exists, read; NotInstalled when none does.
Reading readFirst(const std::vector<std::string>& folders);
// This user's OBS configuration.
Reading readThisUser();

}  // namespace ObsConfig
