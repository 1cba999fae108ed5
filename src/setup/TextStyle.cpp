#include "setup/TextStyle.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>

#include "setup/VideoInputs.h"

namespace TextStyle {

namespace {

bool has(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The newest version of `base` among `kinds` ("text_gdiplus_v3" over
// "text_gdiplus_v2" over "text_gdiplus").
std::string newest(const std::vector<std::string>& kinds, const std::string& base) {
    std::string best;
    int bestVersion = -1;
    for (const std::string& k : kinds) {
        if (VideoInputs::unversioned(k) != base) continue;
        const int version = k == base ? 1 : std::atoi(k.c_str() + base.size() + 2);
        if (version > bestVersion) {
            bestVersion = version;
            best = k;
        }
    }
    return best;
}

}  // namespace

std::string chooseKind(const std::vector<std::string>& kinds, ObsConfig::System system) {
    if (system == ObsConfig::System::Windows) {
        const std::string gdi = newest(kinds, "text_gdiplus");
        if (!gdi.empty()) return gdi;
    }
    return newest(kinds, "text_ft2_source");
}

std::string chooseFont(const std::vector<std::string>& families, ObsConfig::System system) {
    static const char* const windows[] = {"Yu Gothic UI", "Meiryo UI", "Meiryo", "Yu Gothic", "MS UI Gothic",
                                          "MS Gothic"};
    static const char* const others[] = {"Noto Sans CJK JP", "Noto Sans JP", "Source Han Sans JP",
                                         "Hiragino Sans", "Hiragino Kaku Gothic ProN", "IPAexGothic",
                                         "IPAGothic", "TakaoGothic", "VL Gothic"};
    if (system == ObsConfig::System::Windows) {
        for (const char* f : windows)
            if (has(families, f)) return f;
    } else {
        for (const char* f : others)
            if (has(families, f)) return f;
    }
    for (const std::string& f : families)
        if (f.find("Serif") == std::string::npos && f.find("Mono") == std::string::npos &&
            f.find("Mincho") == std::string::npos)
            return f;
    return families.empty() ? std::string() : families.front();
}

std::string fallbackFont(ObsConfig::System system) {
    return system == ObsConfig::System::Windows ? "Yu Gothic UI" : "Noto Sans CJK JP";
}

std::vector<std::string> parseFcList(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // fontconfig escapes a comma inside a name as "\,"; names of the
        // Japanese fonts have none, and the first name of a line is the family.
        std::string first = trimmed(line.substr(0, line.find(',')));
        if (!first.empty() && !has(out, first)) out.push_back(first);
    }
    return out;
}

std::vector<std::string> japaneseFamilies(const std::atomic<bool>* stop) {
#ifdef _WIN32
    (void)stop;
    // The faces of Windows's Japanese fonts, by their files.
    const QString fonts = qEnvironmentVariable("WINDIR", QStringLiteral("C:/Windows")) + QStringLiteral("/Fonts/");
    struct Face {
        const char* file;
        const char* family;
    };
    static const Face faces[] = {{"YuGothM.ttc", "Yu Gothic UI"}, {"meiryo.ttc", "Meiryo UI"},
                                 {"meiryo.ttc", "Meiryo"},        {"YuGothM.ttc", "Yu Gothic"},
                                 {"msgothic.ttc", "MS UI Gothic"}, {"msgothic.ttc", "MS Gothic"}};
    std::vector<std::string> out;
    for (const Face& f : faces)
        if (QFileInfo::exists(fonts + QString::fromLatin1(f.file))) out.push_back(f.family);
    return out;
#else
    QProcess fcList;
    fcList.start(QStringLiteral("fc-list"), {QStringLiteral(":lang=ja"), QStringLiteral("family")});
    if (!fcList.waitForStarted(3000)) return {};
    // fontconfig answers at once from its cache; building the cache anew can
    // take seconds. Waits in short steps, so that a raised `stop` ends it.
    for (int waited = 0; !fcList.waitForFinished(50); waited += 50) {
        if (waited >= 5000 || (stop && *stop)) {
            fcList.kill();
            fcList.waitForFinished(1000);
            return {};
        }
    }
    std::vector<std::string> families = parseFcList(fcList.readAllStandardOutput().toStdString());
    std::sort(families.begin(), families.end());
    return families;
#endif
}

nlohmann::ordered_json settings(const std::string& unversionedKind, const std::string& font, const std::string& text,
                                int boxHeight) {
    // The box is scaled to fit, so the font's size only needs to be near it
    // for a sharp text: about four fifths of the box's height.
    const int size = std::max(8, boxHeight * 4 / 5);
    nlohmann::ordered_json s;
    s["text"] = text;
    s["font"] = {{"face", font}, {"size", size}, {"style", "Regular"}, {"flags", 0}};
    if (unversionedKind == "text_ft2_source") {
        // White with a dark outline reads on any game picture.
        s["outline"] = true;
    } else {
        s["outline"] = true;
        s["outline_size"] = std::max(2, size / 16);
    }
    return s;
}

}  // namespace TextStyle
