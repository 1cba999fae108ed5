#include "other/SettingsFile.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <QFileInfo>

#include "other/AtomicFile.h"
#include "other/DataFileError.h"
#include "other/DataFileText.h"
#include "other/Platform.h"

namespace SettingsFile {

using nlohmann::ordered_json;

ordered_json readDocument(const std::string& path) {
    return parseDocument(readDataFileText(path, FailureKind::SettingsFileUnusable,
                                          "設定ファイルが見つからないか、読み込めません", "設定ファイルを読み込めません"),
                         path);
}

ordered_json parseDocument(const std::string& text, const std::string& path) {
    ordered_json doc;
    try {
        doc = ordered_json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw DataFileError(path, "設定ファイルが正しいJSONではありません", FailureKind::SettingsFileUnusable, e.what());
    }
    if (!doc.is_object()) throw DataFileError(path, "設定ファイルの最上位がオブジェクトではありません");
    return doc;
}

void validate(const ordered_json& doc, const std::string& path) {
    auto it = doc.find(Const::initialConfig);
    if (it == doc.end() || !it->is_object())
        throw DataFileError(path, std::string("設定ファイルに \"") + Const::initialConfig + "\" オブジェクトがありません");
    for (const auto& f : fields) {
        auto m = it->find(f.member);
        if (m == it->end())
            throw DataFileError(path, std::string("設定ファイルに \"") + f.member + "\" がありません");
        if (!m->is_string() && !m->is_null())
            throw DataFileError(path, std::string("設定ファイルの \"") + f.member + "\" が文字列ではありません");
    }
}

std::string settingText(const ordered_json& doc, const char* member) {
    const auto& v = doc.at(Const::initialConfig).at(member);
    return v.is_null() ? std::string() : v.get<std::string>();
}

namespace {

void appendEscape(std::string& out, unsigned v) {
    static const char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(v >> shift) & 0xF];
}

// Decodes one UTF-8 sequence starting at s[i]; nlohmann has validated the
// text at parse time, so the sequence is well formed.
unsigned nextCodePoint(const std::string& s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    unsigned cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    return cp;
}

void writeString(std::string& out, const std::string& s) {
    out += '"';
    for (size_t i = 0; i < s.size();) {
        unsigned cp = nextCodePoint(s, i);
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (cp < 0x20 || cp == 0x7F || (cp > 0x7F && cp <= 0xFFFF)) {
                    appendEscape(out, cp);
                } else if (cp > 0xFFFF) {
                    unsigned v = cp - 0x10000;
                    appendEscape(out, 0xD800 + (v >> 10));
                    appendEscape(out, 0xDC00 + (v & 0x3FF));
                } else {
                    out += static_cast<char>(cp);
                }
        }
    }
    out += '"';
}

// Numbers, booleans, null and strings.
void writeScalar(std::string& out, const ordered_json& v) {
    if (v.is_string()) {
        writeString(out, v.get_ref<const std::string&>());
        return;
    }
    // nlohmann's own notation, which keeps integers exact and writes floats
    // with round-trip precision.
    out += v.dump();
}

// Writes `doc` without recursion, so that members nested to any depth (which
// the parser reads without recursion too) cannot overflow the stack.
void writeValue(std::string& out, const ordered_json& doc) {
    struct Level {
        ordered_json::const_iterator next, end;
        bool object;
        bool first;
    };
    std::vector<Level> open;
    auto begin = [&](const ordered_json& v) {
        if (v.is_object() || v.is_array()) {
            out += v.is_object() ? '{' : '[';
            open.push_back({v.cbegin(), v.cend(), v.is_object(), true});
        } else {
            writeScalar(out, v);
        }
    };
    begin(doc);
    while (!open.empty()) {
        Level& level = open.back();
        if (level.next == level.end) {
            out += level.object ? '}' : ']';
            open.pop_back();
            continue;
        }
        if (!level.first) out += ", ";
        level.first = false;
        const auto member = level.next++;
        if (level.object) {
            writeString(out, member.key());
            out += ": ";
        }
        begin(*member);  // may add a level: `level` is not used after this
    }
}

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
        throw DataFileError(path, "設定ファイルを書き込めません",
                            e.kind() == FailureKind::DiskFull ? FailureKind::DiskFull : FailureKind::FileWriteFailed,
                            e.what());
    }
    // Make the rename itself durable where the system allows it.
    Platform::syncFolder(QFileInfo(QString::fromStdString(path)).absolutePath().toStdString());
}

}  // namespace

std::string writtenForm(const ordered_json& doc) {
    std::string out;
    writeValue(out, doc);
    return out;
}

void save(const std::string texts[4], const std::string& path) {
    ordered_json doc = readDocument(path);
    auto it = doc.find(Const::initialConfig);
    if (it == doc.end() || !it->is_object())
        throw DataFileError(path, std::string("設定ファイルに \"") + Const::initialConfig + "\" オブジェクトがありません");
    for (int i = 0; i < 4; ++i) (*it)[fields[i].member] = texts[i];  // existing keep place, new append
    replaceAtomically(path, writtenForm(doc));
}

}  // namespace SettingsFile
