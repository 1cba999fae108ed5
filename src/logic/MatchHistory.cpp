#include "logic/MatchHistory.h"

#include <algorithm>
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

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ',')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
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

QDate Row::day() const { return local(end).date(); }

std::string timeText(Clock::time_point t) { return local(t).toString(QString::fromLatin1(kTimeFormat)).toStdString(); }

std::optional<Clock::time_point> parseTime(const std::string& s) {
    const QDateTime d = QDateTime::fromString(QString::fromStdString(s), QString::fromLatin1(kTimeFormat));
    if (!d.isValid()) return std::nullopt;
    return fromLocal(d);
}

std::string matchLine(const MatchRecord::Match& m, Clock::time_point written) {
    std::string seconds;
    if (m.start) seconds = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(m.end - *m.start).count());
    return join({"match", m.id, timeText(written), m.start ? timeText(*m.start) : std::string(), timeText(m.end), seconds,
                 MatchRecord::code(m.ending), MatchRecord::code(m.result)});
}

Tally tally(const std::vector<Row>& rows) {
    Tally t;
    for (const Row& r : rows) {
        if (r.result == MatchRecord::Result::Win) ++t.wins;
        else if (r.result == MatchRecord::Result::Loss) ++t.losses;
        else ++t.unknown;
    }
    return t;
}

Tally dayTally(const Contents& c, Clock::time_point now) {
    const QDate today = local(now).date();
    int streams = 0;  // the matches below this many stream lines count
    for (std::size_t i = 0; i < c.streamStarts.size(); ++i)
        if (local(c.streamStarts[i]).date() == today) streams = static_cast<int>(i) + 1;
    std::vector<Row> rows;
    for (const Row& r : c.matches)
        if (r.day() == today && r.streamsBefore >= streams) rows.push_back(r);
    return tally(rows);
}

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
    const QDateTime d = local(end);
    const std::string base = d.toString(QStringLiteral("yyyy-MM-dd/HHmmss")).toStdString();
    std::string id = base;
    for (int n = 2; id == taken || QFileInfo::exists(QString::fromStdString(picturePath(id, opponentSuffix))) ||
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
    if (f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) writeFailed(p, f);
#ifdef _WIN32
    const int synced = _commit(f.handle());
#else
    const int synced = ::fsync(f.handle());
#endif
    if (synced != 0) throw Failure(FailureKind::FileWriteFailed, std::string("history: sync: ") + std::strerror(errno), p);
}

void File::appendMatch(const MatchRecord::Match& m, Clock::time_point written) const {
    if (!plainId(m.id)) throw Failure(FailureKind::Internal, "history: a match without a usable id");
    appendLine(matchLine(m, written));
}

void File::appendCorrection(const std::string& id, MatchRecord::Result result, Clock::time_point written) const {
    appendLine(join({"correction", id, timeText(written), "", "", "", "", MatchRecord::code(result)}));
}

void File::appendStreamStart(Clock::time_point written) const {
    appendLine(join({"stream", "", timeText(written), "", "", "", "", ""}));
}

namespace {

// The fields of a "match" line taken into `c`; false when they do not make one.
bool takeMatch(Contents& c, const std::vector<std::string>& f) {
    const auto end = parseTime(f[4]);
    const auto ending = MatchRecord::endingFromCode(f[6]);
    const auto result = MatchRecord::resultFromCode(f[7]);
    if (!plainId(f[1]) || !end || !ending || !result) return false;
    Row r;
    r.id = f[1];
    r.start = f[3].empty() ? std::nullopt : parseTime(f[3]);
    r.end = *end;
    if (r.start) r.seconds = std::chrono::duration_cast<std::chrono::seconds>(r.end - *r.start).count();
    r.ending = *ending;
    r.result = *result;
    r.streamsBefore = static_cast<int>(c.streamStarts.size());
    c.matches.push_back(r);
    return true;
}

// A "correction" line: the result of a match read before it changes.
bool takeCorrection(Contents& c, const std::vector<std::string>& f) {
    const auto result = MatchRecord::resultFromCode(f[7]);
    auto it = std::find_if(c.matches.begin(), c.matches.end(), [&](const Row& r) { return r.id == f[1]; });
    if (!result || it == c.matches.end()) return false;
    it->result = *result;
    it->corrected = true;
    return true;
}

// One line of the file (without its line end) taken into `c`; false when it
// is none that the file holds.
bool takeLine(Contents& c, const std::string& line) {
    const std::vector<std::string> f = split(line);
    if (f.size() != kFields) return false;
    if (f[0] == "match") return takeMatch(c, f);
    if (f[0] == "correction") return takeCorrection(c, f);
    const std::optional<Clock::time_point> written = parseTime(f[2]);
    if (f[0] != "stream" || !written) return false;
    c.streamStarts.push_back(*written);
    return true;
}

}  // namespace

Contents File::read() const {
    Contents c;
    QFile f(QString::fromStdString(path()));
    if (!f.open(QIODevice::ReadOnly)) return c;
    const QByteArray all = f.readAll();
    const std::string text(all.constData(), static_cast<std::size_t>(all.size()));
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            ++c.skippedLines;  // the last line has no line end: torn
            break;
        }
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool header = first && line == MatchHistory::header;
        first = false;
        if (header || line.empty()) continue;
        if (!takeLine(c, line)) ++c.skippedLines;
    }
    return c;
}

}  // namespace MatchHistory
