// Any bytes as obs-websocket's config.json: the reader gives a port in
// range; the same document written anew by nlohmann, compact or indented,
// reads the same, and so does the object OBS would write for the settings
// read; the folder's reading takes config.json before global.ini while it
// holds an object, and global.ini's section otherwise.
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzTargets.h"
#include "ObsFolder.h"

int FuzzTargets::pluginjson(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<ObsConfig::Server> s = ObsConfig::parsePluginJson(text);
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (s.has_value() != doc.is_object()) std::abort();
    if (s) {
        if (s->port < 1 || s->port > 65535) std::abort();
        if (!sameServer(ObsConfig::parsePluginJson(doc.dump()), s)) std::abort();
        if (!sameServer(ObsConfig::parsePluginJson(doc.dump(4)), s)) std::abort();
        const nlohmann::json written = {{"server_enabled", s->enabled},
                                        {"server_port", s->port},
                                        {"auth_required", s->authRequired},
                                        {"server_password", s->password}};
        if (!sameServer(ObsConfig::parsePluginJson(written.dump()), s)) std::abort();
    }

    // The folder with this config.json and a global.ini whose section the
    // reading falls back to.
    static const std::string ini = "[OBSWebSocket]\nServerEnabled=true\nServerPort=4460\nServerPassword=ini\n";
    putFuzzObsFile(ObsConfig::pluginJsonPath(fuzzObsFolder()), data, size);
    putFuzzObsFile(ObsConfig::globalIniPath(fuzzObsFolder()), reinterpret_cast<const uint8_t*>(ini.data()),
                   ini.size());
    if (s)
        checkReading(s, ObsConfig::pluginJsonPath(fuzzObsFolder()));
    else
        checkReading(ObsConfig::parseGlobalIni(ini), ObsConfig::globalIniPath(fuzzObsFolder()));
    return 0;
}
