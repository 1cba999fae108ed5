// Any bytes as OBS's global.ini: the [OBSWebSocket] section's reader gives a
// port in range and a trimmed one-line password; line ends of "\r\n" and a
// leading byte-order mark change nothing; the folder's reading says the same.
#include <string>

#include "FuzzTargets.h"
#include "ObsFolder.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int FuzzTargets::globalini(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<ObsConfig::Server> s = ObsConfig::parseGlobalIni(text);
    if (s) {
        if (s->port < 1 || s->port > 65535) std::abort();
        const std::string& p = s->password;
        if (p.find('\n') != std::string::npos) std::abort();
        if (!p.empty() && (isBlank(p.front()) || isBlank(p.back()))) std::abort();
    }

    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    if (!sameServer(ObsConfig::parseGlobalIni(crlf), s)) std::abort();
    if (text.compare(0, 3, "\xEF\xBB\xBF") != 0 && !sameServer(ObsConfig::parseGlobalIni("\xEF\xBB\xBF" + text), s))
        std::abort();

    // The folder with this global.ini and no config.json.
    putFuzzObsFile(ObsConfig::pluginJsonPath(fuzzObsFolder()), nullptr, 0);
    putFuzzObsFile(ObsConfig::globalIniPath(fuzzObsFolder()), data, size);
    checkReading(s, ObsConfig::globalIniPath(fuzzObsFolder()));
    return 0;
}
