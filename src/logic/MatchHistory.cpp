#include "logic/MatchHistory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "files/AtomicFile.h"
#include "logic/TemplateCatalogue.h"
#include "program/Failure.h"

namespace MatchHistory {

const char* const fileName = "matches.csv";
const char* const header = "kind,id,time,start,end,seconds,ending,result";
const char* const opponentSuffix = "-opo.jpg";
const char* const mineSuffix = "-my.jpg";
const char* const picksSuffix = "-picks.jpg";

namespace {

constexpr int kFields = 8;
const char* const kTimeFormat = "yyyy-MM-dd HH:mm:ss";

QDateTime local(Clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

Clock::time_point fromLocal(const QDateTime& d) {
    return Clock::time_point(std::chrono::milliseconds(d.toMSecsSinceEpoch()));
}

std::string join(std::initializer_list<std::string> fields) {
    std::string out;
    for (const auto& f : fields) {
        if (!out.empty() || &f != fields.begin()) out += ',';
        out += f;
    }
    return out;
}

// Whether an id is one this file writes: a day folder and a time, nothing that
// could reach outside the history folder or break the line.
bool plainId(const std::string& id) {
    if (id.empty() || id.size() > 40) return false;
    for (char c : id)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == '_')) return false;
    return id.find("//") == std::string::npos && id.front() != '/';
}

[[noreturn]] void writeFailed(const std::string& path, const QFile& f) {
    const FailureKind kind = f.error() == QFileDevice::ResourceError ? FailureKind::DiskFull : FailureKind::FileWriteFailed;
    throw Failure(kind, "history: " + f.errorString().toStdString(), path);
}

}  // namespace

std::string folderOf(const WorkFolders& folders) { return folders.history(); }

QDate Row::day() const { return endDay.isValid() ? endDay : local(end).date(); }

std::string timeText(Clock::time_point t) { return local(t).toString(QString::fromLatin1(kTimeFormat)).toStdString(); }

namespace {

// The digits of s[from, from + n) as a number, or -1.
int digits(std::string_view s, std::size_t from, std::size_t n) {
    int v = 0;
    for (std::size_t i = from; i < from + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// The local midnight of a day and whether the day has one offset from UTC
// throughout (no daylight-saving change), remembered for the last day asked:
// a history's lines come day by day, and QDateTime's own parsing costs tens
// of microseconds a line.
struct DayStart {
    QDate day;
    qint64 midnightMs = 0;
    bool uniform = false;
};

const DayStart& dayStart(const QDate& day) {
    thread_local DayStart last;
    if (last.day != day) {
        const QDateTime midnight(day, QTime(0, 0), Qt::LocalTime);
        const QDateTime next(day.addDays(1), QTime(0, 0), Qt::LocalTime);
        last.day = day;
        last.midnightMs = midnight.toMSecsSinceEpoch();
        last.uniform = midnight.isValid() && next.isValid() && midnight.offsetFromUtc() == next.offsetFromUtc() &&
                       next.toMSecsSinceEpoch() - last.midnightMs == 86400000LL;
    }
    return last;
}

}  // namespace

std::optional<Clock::time_point> parseTime(std::string_view s) { return parseTime(s, nullptr); }

std::optional<Clock::time_point> parseTime(std::string_view s, QDate* dayOut) {
    // "yyyy-MM-dd HH:mm:ss", exactly.
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    const int y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
    const int h = digits(s, 11, 2), mi = digits(s, 14, 2), se = digits(s, 17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59) return std::nullopt;
    const QDate day(y, mo, d);
    if (!day.isValid()) return std::nullopt;
    if (dayOut) *dayOut = day;
    const DayStart& start = dayStart(day);
    if (start.uniform)
        return Clock::time_point(std::chrono::milliseconds(start.midnightMs + ((h * 60LL + mi) * 60 + se) * 1000));
    // A day with a change of offset: Qt knows the hours that do not exist.
    const QDateTime t(day, QTime(h, mi, se), Qt::LocalTime);
    if (!t.isValid()) return std::nullopt;
    return fromLocal(t);
}

const char* code(StreamCause c) {
    switch (c) {
        case StreamCause::Obs: return "obs";
        case StreamCause::Gap: return "gap";
        case StreamCause::Button: break;
    }
    return "button";
}

StreamCause streamCauseFromCode(const std::string& s) {
    if (s == "obs") return StreamCause::Obs;
    if (s == "gap") return StreamCause::Gap;
    return StreamCause::Button;  // "button", and the empty column of the first version
}

std::string matchLine(const MatchRecord::Match& m, Clock::time_point written, bool open) {
    // The length by the steady clock when the tracker measured it; from the
    // two wall-clock times otherwise (never below zero: a clock set back).
    std::string seconds;
    if (m.seconds >= 0)
        seconds = std::to_string(m.seconds);
    else if (m.start)
        seconds = std::to_string(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::seconds>(m.end - *m.start).count()));
    return join({open ? "open" : "match", m.id, timeText(written), m.start ? timeText(*m.start) : std::string(),
                 timeText(m.end), seconds, MatchRecord::code(m.ending), open ? "" : MatchRecord::code(m.result)});
}

Tally tally(const std::vector<Row>& rows) {
    Tally t;
    for (const Row& r : rows) {
        if (r.open) ++t.unknown;
        else if (r.result == MatchRecord::Result::Win) ++t.wins;
        else if (r.result == MatchRecord::Result::Loss) ++t.losses;
        else ++t.unknown;
    }
    return t;
}

std::vector<Row> currentStream(const Contents& c, bool fromFileStart) {
    std::vector<Row> rows;
    const int streams = static_cast<int>(c.streams.size());
    for (const Row& r : c.matches)
        if (r.streamsBefore >= streams) rows.push_back(r);
    if (streams == 0 && fromFileStart) {
        // A file of the first version with no stream line: the last long gap
        // between two matches began the stream.
        std::size_t from = 0;
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (rows[i].end - rows[i - 1].end > streamGap) from = i;
        rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(from));
    }
    return rows;
}

Tally streamTally(const Contents& c, bool fromFileStart) { return tally(currentStream(c, fromFileStart)); }

std::vector<Row> matchesOn(const Contents& c, const QDate& day) {
    std::vector<Row> rows;
    for (const Row& r : c.matches)
        if (r.day() == day) rows.push_back(r);
    return rows;
}

std::vector<QDate> days(const Contents& c) {
    std::vector<QDate> out;
    for (const Row& r : c.matches)
        if (std::find(out.begin(), out.end(), r.day()) == out.end()) out.push_back(r.day());
    std::sort(out.begin(), out.end(), [](const QDate& a, const QDate& b) { return a > b; });
    return out;
}

File::File(std::string folder) : folder_(std::move(folder)) {}

std::string File::path() const { return folder_ + "/" + fileName; }

std::string File::newId(Clock::time_point end, const std::string& taken) const {
    return newId(end, [&taken](const std::string& id) { return id == taken; });
}

std::string File::newId(Clock::time_point end, const std::function<bool(const std::string&)>& taken) const {
    const QDateTime d = local(end);
    const std::string base = d.toString(QStringLiteral("yyyy-MM-dd/HHmmss")).toStdString();
    std::string id = base;
    for (int n = 2; taken(id) || QFileInfo::exists(QString::fromStdString(picturePath(id, opponentSuffix))) ||
                    QFileInfo::exists(QString::fromStdString(picturePath(id, picksSuffix)));
         ++n)
        id = base + "_" + std::to_string(n);
    return id;
}

std::string File::picturePath(const std::string& id, const char* suffix) const { return folder_ + "/" + id + suffix; }

void File::copyPictures(const std::string& outputFolder, const std::string& id) const {
    const QString dayFolder = QFileInfo(QString::fromStdString(picturePath(id, opponentSuffix))).path();
    if (!QDir().mkpath(dayFolder))
        throw Failure(FailureKind::OutputFolderMissing, "history: cannot create the day folder", dayFolder.toStdString());
    using TemplateCatalogue::capture;
    const std::pair<std::string, const char*> pictures[] = {
        {capture(ScreenStep::Action::CaptureOpponent).file, opponentSuffix},
        {capture(ScreenStep::Action::CaptureMine).file, mineSuffix},
        {TemplateCatalogue::stripFile, picksSuffix}};
    for (const auto& [source, suffix] : pictures) {
        QFile in(QString::fromStdString(outputFolder + "/" + source));
        if (!in.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = in.readAll();
        AtomicFile::replace(picturePath(id, suffix), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
}

void File::appendLine(const std::string& line) const {
    if (!QDir().mkpath(QString::fromStdString(folder_)))
        throw Failure(FailureKind::OutputFolderMissing, "history: cannot create the folder", folder_);
    const std::string p = path();
    QFile f(QString::fromStdString(p));
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) writeFailed(p, f);
    // The whole line goes out in one write: a new file gets its header in
    // the same write, and a file whose last line was torn (by a crash of
    // another writer, or an editor) gets its line end first, so the new line
    // stands alone.
    std::string bytes;
    const qint64 size = f.size();
    if (size == 0) {
        bytes = std::string(header) + "\n";
    } else {
        char last = 0;
        if (!f.seek(size - 1) || f.read(&last, 1) != 1) writeFailed(p, f);
        if (last != '\n') bytes = "\n";
    }
    bytes += line + "\n";
    // A write cut short (a full disk) or not synced is taken back: the file
    // returns to its length before, so no partial line stays behind.
    const auto undo = [&] { f.resize(size); };
    if (f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        undo();
        writeFailed(p, f);
    }
#ifdef _WIN32
    const int synced = _commit(f.handle());
#else
    const int synced = ::fsync(f.handle());
#endif
    if (synced != 0) {
        const int err = errno;
        undo();
        throw Failure(err == ENOSPC ? FailureKind::DiskFull : FailureKind::FileWriteFailed,
                      std::string("history: sync: ") + std::strerror(err), p);
    }
}

void File::appendOpen(const MatchRecord::Match& m, Clock::time_point written) const {
    if (!plainId(m.id)) throw Failure(FailureKind::Internal, "history: a match without a usable id");
    appendLine(matchLine(m, written, true));
}

void File::appendMatch(const MatchRecord::Match& m, Clock::time_point written) const {
    if (!plainId(m.id)) throw Failure(FailureKind::Internal, "history: a match without a usable id");
    appendLine(matchLine(m, written));
}

void File::appendCorrection(const std::string& id, MatchRecord::Result result, Clock::time_point written) const {
    appendLine(join({"correction", id, timeText(written), "", "", "", "", MatchRecord::code(result)}));
}

void File::appendStreamStart(Clock::time_point written, StreamCause cause) const {
    appendLine(join({"stream", "", timeText(written), "", "", "", code(cause), ""}));
}

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The fields of a line; false when it has not exactly kFields of them.
bool splitView(std::string_view line, std::array<std::string_view, kFields>& out) {
    std::size_t from = 0;
    for (int i = 0;; ++i) {
        const std::size_t comma = line.find(',', from);
        if (comma == std::string_view::npos) {
            if (i != kFields - 1) return false;
            out[static_cast<std::size_t>(i)] = line.substr(from);
            return true;
        }
        if (i == kFields - 1) return false;
        out[static_cast<std::size_t>(i)] = line.substr(from, comma - from);
        from = comma + 1;
    }
}

// The length column: a whole number of seconds, or none.
long long secondsOf(std::string_view s) {
    if (s.empty() || s.size() > 12) return -1;
    long long v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return -1;
        v = v * 10 + (ch - '0');
    }
    return v;
}

}  // namespace

void Reader::line(std::string_view text) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const bool first = first_;
    first_ = false;
    if (first && text.substr(0, 3) == kByteOrderMark) text.remove_prefix(3);  // an editor's byte order mark
    if (text.empty() || (first && text == MatchHistory::header)) return;
    if (!take(text)) ++c_.skippedLines;
}

bool Reader::take(std::string_view text) {
    std::array<std::string_view, kFields> f;
    if (!splitView(text, f)) return false;
    const std::string_view kind = f[0];
    if (kind == "match" || kind == "open") {
        const bool open = kind == "open";
        const std::string id(f[1]);
        QDate endDay;
        const auto end = parseTime(f[4], &endDay);
        const auto ending = MatchRecord::endingFromCode(std::string(f[6]));
        const auto result = open ? std::optional<MatchRecord::Result>(MatchRecord::Result::Unknown)
                                 : MatchRecord::resultFromCode(std::string(f[7]));
        if (!plainId(id) || !end || !ending || !result) return false;
        Row r;
        r.id = id;
        r.start = f[3].empty() ? std::nullopt : parseTime(f[3]);
        r.end = *end;
        r.endDay = endDay;
        r.seconds = secondsOf(f[5]);
        if (r.seconds < 0 && r.start)
            r.seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(r.end - *r.start).count());
        r.ending = *ending;
        r.result = *result;
        r.open = open;
        r.streamsBefore = static_cast<int>(c_.streams.size());
        // The match line of an open row settles it where it stands.
        auto it = std::find_if(open_.begin(), open_.end(), [&](const auto& o) { return o.first == id; });
        if (it != open_.end()) {
            const std::size_t at = it->second;
            open_.erase(it);
            if (!open) {
                const Row& was = c_.matches[at];
                r.streamsBefore = was.streamsBefore;
                if (was.corrected) {  // corrected in the studio while it was open: the user's word stands
                    r.result = was.result;
                    r.corrected = true;
                }
                c_.matches[at] = r;
                return true;
            }
        }
        if (open) open_.emplace_back(id, c_.matches.size());
        c_.matches.push_back(r);
        return true;
    }
    if (kind == "correction") {
        // The result of a match read before it changes. Searched from the
        // end: a correction most often follows its match closely (ids are
        // unique, so the match found is the one the first version found).
        const auto result = MatchRecord::resultFromCode(std::string(f[7]));
        auto it = std::find_if(c_.matches.rbegin(), c_.matches.rend(), [&](const Row& r) { return r.id == f[1]; });
        if (!result || it == c_.matches.rend()) return false;
        it->result = *result;
        it->corrected = true;
        return true;
    }
    const std::optional<Clock::time_point> written = parseTime(f[2]);
    if (kind != "stream" || !written) return false;
    c_.streams.push_back({*written, streamCauseFromCode(std::string(f[6]))});
    return true;
}

Contents File::read() const {
    Contents c;
    QFile f(QString::fromStdString(path()));
    if (!f.open(QIODevice::ReadOnly)) return c;
    const QByteArray all = f.readAll();
    const std::string_view text(all.constData(), static_cast<std::size_t>(all.size()));
    Reader reader(c);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            ++c.skippedLines;  // the last line has no line end: torn
            break;
        }
        reader.line(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return c;
}

}  // namespace MatchHistory
