/*
 * Writes a JSON value as text, keeping the open containers on an explicit stack. Each turn of the
 * main loop looks at the innermost container and either closes it or writes its next member. A
 * scalar value is appended at once, while a container is pushed and becomes the innermost level,
 * so its parent resumes only after it closes. Keys and string values share one routine, which
 * picks ASCII escapes or nlohmann's own notation.
 */
#include "files/JsonText.h"

#include <vector>

namespace JsonText {

using nlohmann::ordered_json;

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
    // The lead byte tells how many continuation bytes follow, each adding six bits: C3 A9 gives
    // (0x03 << 6) | 0x29 = 0xE9. `i` is left at the next sequence, which is what moves the
    // caller's loop on.
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    unsigned cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    return cp;
}

void writeAsciiString(std::string& out, const std::string& s) {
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

void writeString(std::string& out, const std::string& s, bool asciiOnly) {
    if (asciiOnly)
        writeAsciiString(out, s);
    else
        out += ordered_json(s).dump();
}

// Numbers, booleans, null and strings.
void writeScalar(std::string& out, const ordered_json& v, bool asciiOnly) {
    if (v.is_string()) {
        writeString(out, v.get_ref<const std::string&>(), asciiOnly);
        return;
    }
    // nlohmann's own notation, which keeps integers exact and writes floats
    // with round-trip precision.
    out += v.dump();
}

}  // namespace

std::string write(const ordered_json& value, const Style& style) {
    std::string out;
    struct Level {
        ordered_json::const_iterator next, end;
        bool object;
        bool first;
        bool indented;
    };
    std::vector<Level> open;
    auto newLine = [&](std::size_t depth) {
        out += '\n';
        out.append(depth * static_cast<std::size_t>(style.indent), ' ');
    };
    auto begin = [&](const ordered_json& v) {
        if (v.is_object() || v.is_array()) {
            out += v.is_object() ? '{' : '[';
            // The stack size before the push is the new container's depth, the outermost being 0.
            // With indentedLevels = 2, depths 0 and 1 are indented and depth 2 goes on one line,
            // as does everything inside it.
            const bool indented = style.indent > 0 && open.size() < static_cast<std::size_t>(style.indentedLevels) &&
                                  (open.empty() || open.back().indented);
            open.push_back({v.cbegin(), v.cend(), v.is_object(), true, indented});
        } else {
            writeScalar(out, v, style.asciiOnly);
        }
    };
    begin(value);
    while (!open.empty()) {
        Level& level = open.back();
        if (level.next == level.end) {
            // `first` is still true for an empty container, which therefore stays {} or [] with no
            // line break inside.
            if (level.indented && !level.first) newLine(open.size() - 1);
            out += level.object ? '}' : ']';
            open.pop_back();
            continue;
        }
        if (!level.first) out += level.indented ? "," : ", ";
        if (level.indented) newLine(open.size());
        level.first = false;
        // The iterator moves on before begin(), whose push_back may reallocate the stack and leave
        // `level` dangling.
        const auto member = level.next++;
        if (level.object) {
            writeString(out, member.key(), style.asciiOnly);
            out += ": ";
        }
        begin(*member);  // may add a level: `level` is not used after this
    }
    return out;
}

}  // namespace JsonText
