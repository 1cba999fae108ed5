/*
 * Finds OBS's configuration folder and reads the WebSocket server settings out of it.
 * readThisUser() has the candidate folders listed from environment variables, readFirst() takes
 * the first that exists, and readFolder() tries the JSON form there and then the ini section. The
 * two parsers work on text alone and return nothing when their form is absent, which is what sends
 * readFolder() on to the next form or to NoSettings. A single value they cannot read leaves that
 * member at its default.
 */
#include "setup/ObsConfig.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace ObsConfig {

namespace {

// The result is a view into the same characters, so it must not outlive the text; blanks alone
// give an empty view.
std::string_view trimmed(std::string_view s) {
    const char* blanks = " \t\r\n";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

// Folds the letters A to Z and leaves other bytes as they are, so the locale plays no part.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Other words, "yes" for example, give nothing rather than false, so the caller keeps its default.
std::optional<bool> boolOf(std::string_view v) {
    if (equalsNoCase(v, "true") || v == "1") return true;
    if (equalsNoCase(v, "false") || v == "0") return false;
    return std::nullopt;
}

std::optional<int> portOf(std::string_view v) {
    // Five digits at most keep the sum below 100000, far from overflowing an int; "70000" gets
    // through the loop and is refused by the range.
    if (v.empty() || v.size() > 5) return std::nullopt;
    int p = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        p = p * 10 + (c - '0');
    }
    if (p < 1 || p > 65535) return std::nullopt;
    return p;
}

std::optional<std::string> readText(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // The files are a few hundred bytes; anything far larger is not OBS's.
    const QByteArray bytes = f.read(1 << 20);
    return bytes.toStdString();
}

bool isFolder(const std::string& path) { return !path.empty() && QFileInfo(QString::fromStdString(path)).isDir(); }

}  // namespace

// The byte-order mark has to go first: a section heading on the first line would otherwise not
// begin with '['.
std::optional<Server> parseGlobalIni(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::optional<Server> found;
    bool inSection = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        // The last line may lack its "\n". Since npos + 1 wraps to 0, substr(end + 1) would then
        // return the same text and the loop would not end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // The name must match in letter case. A heading of another section sets this back to
            // false and so ends the section.
            inSection = close != std::string_view::npos && trimmed(line.substr(1, close - 1)) == "OBSWebSocket";
            // From here on inSection implies that found holds a Server, which the assignments
            // below rely on. A second section of the same name goes on filling the same Server,
            // later values winning.
            if (inSection && !found) found = Server{};
            continue;
        }
        if (!inSection) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, eq));
        // The split is at the first '=', so "ServerPassword=ab=c" keeps the password "ab=c".
        const std::string_view value = trimmed(line.substr(eq + 1));
        if (key == "ServerEnabled") {
            if (auto b = boolOf(value)) found->enabled = *b;
        } else if (key == "AuthRequired") {
            if (auto b = boolOf(value)) found->authRequired = *b;
        } else if (key == "ServerPort") {
            if (auto p = portOf(value)) found->port = *p;
        } else if (key == "ServerPassword") {
            found->password = std::string(value);
        }
    }
    return found;
}

std::optional<Server> parsePluginJson(std::string_view text) {
    // The last argument turns exceptions off: malformed or empty text gives a discarded value,
    // which is_object() then refuses.
    const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    Server s;
    auto boolean = [&](const char* key, bool& out) {
        const auto it = doc.find(key);
        if (it != doc.end() && it->is_boolean()) out = it->get<bool>();
    };
    boolean("server_enabled", s.enabled);
    boolean("auth_required", s.authRequired);
    const auto port = doc.find("server_port");
    if (port != doc.end() && port->is_number_integer()) {
        // Read wide and checked before it is narrowed to int, so a huge number cannot wrap into
        // the range.
        const auto p = port->get<long long>();
        if (p >= 1 && p <= 65535) s.port = int(p);
    }
    const auto password = doc.find("server_password");
    if (password != doc.end() && password->is_string()) s.password = password->get<std::string>();
    return s;
}

System thisSystem() {
#if defined(_WIN32)
    return System::Windows;
#elif defined(__APPLE__)
    return System::MacOs;
#else
    return System::Linux;
#endif
}

// Depends on its two arguments alone, so the folders of any system can be worked out on any
// machine. Candidates whose variable is empty are left out, and the list may end up empty. The
// order counts, since readFirst() stops at the first folder that exists.
std::vector<std::string> configFolders(System system, const std::function<std::string(const char*)>& env) {
    std::vector<std::string> out;
    auto joined = [](std::string base, const char* rest) {
        while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
        return base + "/" + rest;
    };
    const std::string home = env(system == System::Windows ? "USERPROFILE" : "HOME");
    switch (system) {
    case System::Windows: {
        std::string appData = env("APPDATA");
        if (!appData.empty()) {
            for (char& c : appData)
                if (c == '\\') c = '/';
            out.push_back(joined(appData, "obs-studio"));
        } else if (!home.empty()) {
            out.push_back(joined(home, "AppData/Roaming/obs-studio"));
        }
        break;
    }
    case System::MacOs:
        if (!home.empty()) out.push_back(joined(home, "Library/Application Support/obs-studio"));
        break;
    case System::Linux: {
        // XDG: a relative $XDG_CONFIG_HOME is to be ignored.
        const std::string xdg = env("XDG_CONFIG_HOME");
        // An absolute XDG_CONFIG_HOME takes the place of ~/.config, which is then not listed.
        if (!xdg.empty() && xdg.front() == '/')
            out.push_back(joined(xdg, "obs-studio"));
        else if (!home.empty())
            out.push_back(joined(home, ".config/obs-studio"));
        // The Flatpak keeps its configuration inside its own folder.
        if (!home.empty()) out.push_back(joined(home, ".var/app/com.obsproject.Studio/config/obs-studio"));
        break;
    }
    }
    return out;
}

std::vector<std::string> configFoldersOfThisUser() {
    // In UTF-8 on every system: qgetenv gives Windows' ANSI code page, in
    // which a Japanese user name's %APPDATA% is no UTF-8 path.
    return configFolders(thisSystem(), [](const char* name) { return qEnvironmentVariable(name).toStdString(); });
}

std::string globalIniPath(const std::string& folder) { return folder + "/global.ini"; }
std::string pluginJsonPath(const std::string& folder) { return folder + "/plugin_config/obs-websocket/config.json"; }

Reading readFolder(const std::string& folder) {
    Reading r;
    if (!isFolder(folder)) return r;
    r.folder = folder;
    std::optional<Server> server;
    if (auto json = readText(pluginJsonPath(folder))) {
        server = parsePluginJson(*json);
        // The file is noted only once its text has parsed. An object without any of the keys
        // counts as parsed: "{}" gives the defaults, hence ServerOff, and global.ini is not read.
        if (server) r.file = pluginJsonPath(folder);
    }
    if (!server) {
        if (auto ini = readText(globalIniPath(folder))) {
            server = parseGlobalIni(*ini);
            if (server) r.file = globalIniPath(folder);
        }
    }
    if (!server) {
        r.state = State::NoSettings;
        return r;
    }
    r.server = *server;
    // The server's values are filled in for ServerOff too, so a caller can still see the port.
    r.state = server->enabled ? State::Found : State::ServerOff;
    return r;
}

// Existence decides, not content: when the first existing folder has no settings the answer is
// NoSettings, and later folders are not tried.
Reading readFirst(const std::vector<std::string>& folders) {
    for (const std::string& f : folders)
        if (isFolder(f)) return readFolder(f);
    return {};
}

Reading readThisUser() { return readFirst(configFoldersOfThisUser()); }

}  // namespace ObsConfig
