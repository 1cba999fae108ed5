/*
 * Turns the typed match time into whole minutes and a running match into countdown text. parse
 * trims blanks at both ends, takes an optional sign, then reads digits byte by byte in UTF-8, so
 * ASCII and full-width digits may be mixed in one number. remaining and countdownText are used one
 * after the other: the first may give zero or a negative time, which the second shows as no time
 * left.
 */
#include "logic/MatchTime.h"

#include <cstdio>
#include <limits>

namespace MatchTime {

namespace {
const char* const kFullWidthSpace = "\xE3\x80\x80";  // U+3000
const char* const kFullWidthZero = "\xEF\xBC\x90";   // U+FF10; U+FF10..U+FF19 share the first two bytes

bool isBlankAt(const std::string& s, size_t i, size_t& len) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        len = 1;
        return true;
    }
    // Near the end of the text compare sees fewer than three bytes and reports a difference, so no
    // bounds check is needed.
    if (s.compare(i, 3, kFullWidthSpace) == 0) {
        len = 3;
        return true;
    }
    return false;
}

// Returns the digit value at s[i] (ASCII or full-width) and its byte length, or -1.
int digitAt(const std::string& s, size_t i, size_t& len) {
    if (s[i] >= '0' && s[i] <= '9') {
        len = 1;
        return s[i] - '0';
    }
    // The length test comes first because s[i + 2] is read below. Bytes EF BC 95, for example,
    // give 0x95 - 0x90 = 5.
    if (i + 3 <= s.size() && s.compare(i, 2, kFullWidthZero, 2) == 0) {
        auto last = static_cast<unsigned char>(s[i + 2]);
        if (last >= 0x90 && last <= 0x99) {
            len = 3;
            return last - 0x90;
        }
    }
    return -1;
}

[[noreturn]] void fail(const std::string& text) {
    throw MatchTimeError("match time \"" + text + "\" is not a whole number of minutes", text);
}
}  // namespace

int parse(const std::string& text) {
    size_t b = 0, e = text.size(), len = 0;
    while (b < e && isBlankAt(text, b, len)) b += len;
    // Trim blanks at the end: step back over whole ASCII blanks or U+3000.
    for (;;) {
        // '\t' to '\r' covers the same control characters isBlankAt lists one by one.
        if (e > b && (text[e - 1] == ' ' || (text[e - 1] >= '\t' && text[e - 1] <= '\r'))) {
            --e;
        } else if (e >= b + 3 && text.compare(e - 3, 3, kFullWidthSpace) == 0) {
            e -= 3;
        } else {
            break;
        }
    }
    bool negative = false;
    if (b < e && (text[b] == '+' || text[b] == '-')) {
        negative = text[b] == '-';
        ++b;
    }
    // Blank text and a lone sign both end here, as no digit is left.
    if (b >= e) fail(text);
    long long value = 0;
    for (size_t i = b; i < e; i += len) {
        int d = digitAt(text, i, len);
        if (d < 0) fail(text);
        value = value * 10 + d;
        // Checked after each digit, so value cannot overflow long long however many digits follow.
        if (value > std::numeric_limits<int>::max()) {
            throw MatchTimeError("match time \"" + text + "\" is out of range", text);
        }
    }
    return negative ? -static_cast<int>(value) : static_cast<int>(value);
}

std::string countdownText(std::chrono::microseconds remaining) {
    if (remaining.count() <= 0) return "00：00";
    // Fractions of a second are cut: 125.9 s shows 02：05, and 0.9 s already shows 00：00. Minutes
    // are not wrapped into hours, so 100 minutes show 100：00.
    long long s = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld\xEF\xBC\x9A%02lld", s / 60, s % 60);
    return buf;
}

std::chrono::microseconds remaining(int minutes, std::chrono::system_clock::time_point start,
                                    std::chrono::system_clock::time_point now) {
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - start);
    if (elapsed.count() < 0) elapsed = -elapsed;
    // The product is formed in 64 bits, since 36 minutes in microseconds already exceed a 32-bit
    // int.
    return std::chrono::microseconds(static_cast<long long>(minutes) * 60'000'000LL) - elapsed;
}

}  // namespace MatchTime
