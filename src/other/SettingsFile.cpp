#include "other/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "other/DataFileError.h"

namespace SettingsFile {

using nlohmann::ordered_json;

ordered_json readDocument(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataFileError(path, "設定ファイルが見つからないか、読み込めません");
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad()) throw DataFileError(path, "設定ファイルを読み込めません");
    ordered_json doc;
    try {
        doc = ordered_json::parse(buf.str());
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

void writeValue(std::string& out, const ordered_json& v) {
    switch (v.type()) {
        case ordered_json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += ", ";
                first = false;
                writeString(out, it.key());
                out += ": ";
                writeValue(out, it.value());
            }
            out += '}';
            break;
        }
        case ordered_json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& e : v) {
                if (!first) out += ", ";
                first = false;
                writeValue(out, e);
            }
            out += ']';
            break;
        }
        case ordered_json::value_t::string:
            writeString(out, v.get_ref<const std::string&>());
            break;
        default:
            // Numbers, booleans and null: nlohmann's own notation, which keeps
            // integers exact and writes floats with round-trip precision.
            out += v.dump();
    }
}

std::string dirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string errnoText(int e) { return std::string(std::strerror(e)); }

// A failed write: a full disk is told apart, the system's text goes to the
// technical description only.
DataFileError writeError(const std::string& path, const std::string& problem, int e) {
    return DataFileError(path, problem, e == ENOSPC ? FailureKind::DiskFull : FailureKind::FileWriteFailed,
                         errnoText(e));
}

// Writes `content` to a new 0600 file beside `path`, flushes it to disk and
// renames it over `path`, so that a crash or a full disk leaves either the old
// or the new file whole.
void replaceAtomically(const std::string& path, const std::string& content) {
    std::string tmpl = path + ".tmpXXXXXX";
    int fd = mkstemp(tmpl.data());  // created 0600
    if (fd < 0)
        throw writeError(path, "設定ファイルの一時ファイルを作成できません", errno);
    auto fail = [&](const char* what) {
        int e = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw writeError(path, what, e);
    };
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) fail("設定ファイルの権限を設定できません");
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("設定ファイルを書き込めません");
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0) fail("設定ファイルを書き込めません");
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(tmpl.c_str());
        throw writeError(path, "設定ファイルを書き込めません", e);
    }
    if (std::rename(tmpl.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmpl.c_str());
        throw writeError(path, "設定ファイルを置き換えられません", e);
    }
    // Make the rename itself durable.
    int dfd = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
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
