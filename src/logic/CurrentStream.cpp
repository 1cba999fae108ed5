#include "logic/CurrentStream.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <QFile>

namespace MatchHistory {

namespace {

constexpr qint64 kBlock = 64 * 1024;

std::string_view kindOf(std::string_view line) { return line.substr(0, line.find(',')); }

}  // namespace

void CurrentStream::load() {
    contents_ = Contents();
    reader_.reset();
    fromFileStart_ = true;
    offset_ = 0;
    QFile f(QString::fromStdString(file_.path()));
    if (!f.open(QIODevice::ReadOnly)) {
        reader_.emplace(contents_, true);
        return;
    }
    const qint64 size = f.size();
    // Backwards, block by block: whole lines are taken from the end until a
    // stream line has been passed and then one match line above it (a match
    // still open when the stream began may be settled below).
    std::vector<std::string> lines;  // last first
    std::string carry;               // the start of a line whose beginning is in an earlier block
    qint64 pos = size;
    bool torn = false, stream = false, done = false;
    bool first = true;  // the bytes after the last line end are a torn line
    while (!done && pos > 0) {
        const qint64 from = std::max<qint64>(0, pos - kBlock);
        if (!f.seek(from)) break;
        std::string block(static_cast<std::size_t>(pos - from), '\0');
        if (f.read(block.data(), pos - from) != pos - from) break;
        pos = from;
        carry = block + carry;
        std::size_t end = carry.size();
        for (;;) {
            const std::size_t nl = end == 0 ? std::string::npos : carry.rfind('\n', end - 1);
            if (nl == std::string::npos) break;
            const std::string line = carry.substr(nl + 1, end - nl - 1);
            end = nl;
            if (first) {
                first = false;
                if (!line.empty()) torn = true;  // no line end after it
                continue;
            }
            lines.push_back(line);
            const std::string_view kind = kindOf(lines.back());
            if (kind == "stream") stream = true;
            else if (stream && (kind == "match" || kind == "open")) {
                done = true;
                break;
            }
        }
        carry.resize(end);
        if (done) fromFileStart_ = false;
    }
    if (!done && pos == 0) {
        // The file's first line has no line end before it.
        if (first) {
            if (!carry.empty()) torn = true;
        } else {
            lines.push_back(carry);
        }
    } else if (!done) {
        fromFileStart_ = false;  // a read failed part way: what was read counts
    }
    reader_.emplace(contents_, fromFileStart_);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) reader_->line(*it);
    if (torn) ++contents_.skippedLines;
    offset_ = static_cast<std::uint64_t>(size);
}

void CurrentStream::catchUp() {
    if (!reader_) {
        load();
        return;
    }
    QFile f(QString::fromStdString(file_.path()));
    if (!f.open(QIODevice::ReadOnly)) return;
    const qint64 size = f.size();
    if (static_cast<std::uint64_t>(size) < offset_) {
        load();
        return;
    }
    if (static_cast<std::uint64_t>(size) == offset_ || !f.seek(static_cast<qint64>(offset_))) return;
    const QByteArray bytes = f.read(size - static_cast<qint64>(offset_));
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Whole lines only; a line without its end yet is read next time.
    std::size_t pos = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) break;
        reader_->line(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    offset_ += pos;
}

std::optional<StreamLine> CurrentStream::lastStream() const {
    if (contents_.streams.empty()) return std::nullopt;
    return contents_.streams.back();
}

std::optional<Clock::time_point> CurrentStream::lastMatchEnd() const {
    const std::vector<Row> rows = currentStream(contents_, fromFileStart_);
    if (rows.empty()) return std::nullopt;
    return rows.back().end;
}

std::optional<Row> CurrentStream::waiting() const {
    if (contents_.matches.empty() || !contents_.matches.back().open) return std::nullopt;
    return contents_.matches.back();
}

}  // namespace MatchHistory
