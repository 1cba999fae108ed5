#pragma once

#include <chrono>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDate>

#include "logic/MatchRecord.h"
#include "files/WorkFolders.h"

// The match history: one CSV file of records and, per day, a folder with the
// pictures of each match, all in the folder "history" beside the output
// folder. The file is only ever appended to, one whole line per write, synced
// to disk; nothing is rewritten or deleted. Lines:
//
//   kind,id,time,start,end,seconds,ending,result      (the header)
//   stream,,2027-01-03 20:00:00,,,,obs,
//   open,2027-01-03/211503,2027-01-03 21:15:03,2027-01-03 21:05:01,2027-01-03 21:15:03,602,result,
//   match,2027-01-03/211503,2027-01-03 21:15:09,2027-01-03 21:05:01,2027-01-03 21:15:03,602,result,win
//   correction,2027-01-03/211503,2027-01-03 22:00:10,,,,,loss
//
// `id` is the match's day folder and the time of its battle end; its pictures
// are <id>-opo.jpg, <id>-my.jpg and <id>-picks.jpg. `time` is when the line
// was written. `seconds` is the battle's length by a steady clock. An open
// line is written at the battle end, before the result is known, so that a
// crash loses no match; the match line of the same id settles it in its
// place. A correction replaces the result of an earlier match; a stream line
// starts the record on stream from zero, its `ending` column saying what
// began the stream (empty in files of the first version: the studio's button).
// Readers of the first version skip the open lines and read the rest as ever.
namespace MatchHistory {

using MatchRecord::Clock;

// The history folder of `folders` (WorkFolders::history).
std::string folderOf(const WorkFolders& folders);

// The name of the file in the history folder.
extern const char* const fileName;
extern const char* const header;

// The picture kinds of a match, as suffixes of its id.
extern const char* const opponentSuffix;  // "-opo.jpg": the opponent's party
extern const char* const mineSuffix;      // "-my.jpg": the player's party
extern const char* const picksSuffix;     // "-picks.jpg": the pick strip

// What began a stream.
enum class StreamCause {
    Obs,     // OBS's stream output started
    Button,  // the user pressed 新しい配信 (the tool's or the studio's)
    Gap,     // a Start after more than streamGap without a match, OBS not streaming
};
const char* code(StreamCause c);
StreamCause streamCauseFromCode(const std::string& s);

// Without a stream line, a gap this long between two matches (and, at a Start
// while OBS is not streaming, since the last match) begins a new stream. Four
// hours is longer than any pause within one evening's stream (a meal, a
// break) and shorter than the night between two days' streams.
constexpr std::chrono::hours streamGap{4};

struct Row {
    std::string id;
    std::optional<Clock::time_point> start;
    Clock::time_point end;
    long long seconds = -1;  // battle length; -1 when the start is unknown
    MatchRecord::Ending ending = MatchRecord::Ending::Result;
    MatchRecord::Result result = MatchRecord::Result::Unknown;  // after corrections
    bool corrected = false;
    bool open = false;      // ended, its result not yet settled (an open line alone)
    int streamsBefore = 0;  // the stream lines above it in the file
    QDate day() const;  // the local day of the battle end
    QDate endDay;       // that day as the file wrote it (day() computes it when invalid)
};

struct StreamLine {
    Clock::time_point start;  // when the line was written
    StreamCause cause = StreamCause::Button;
};

struct Contents {
    std::vector<Row> matches;         // in file order (an open row settled in its place)
    std::vector<StreamLine> streams;  // in file order
    int skippedLines = 0;             // torn or unreadable lines left out
};

// Folds lines of the file, in file order, into a Contents. `atFileStart`:
// the first line given is the file's first (its byte order mark and the
// header are then taken as such).
class Reader {
public:
    explicit Reader(Contents& into, bool atFileStart = true) : c_(into), first_(atFileStart) {}
    // One line without its line end.
    void line(std::string_view text);

private:
    bool take(std::string_view text);
    Contents& c_;
    bool first_;
    std::vector<std::pair<std::string, std::size_t>> open_;  // unsettled open rows: id, index
};

struct Tally {
    int wins = 0;
    int losses = 0;
    int unknown = 0;
};

// One line of the file for a record (no line end); parsing gives back what it
// wrote. Exposed for the tests of the format. `open`: the battle has ended and
// its result is still to come.
std::string matchLine(const MatchRecord::Match& m, Clock::time_point written, bool open = false);
// The local time as the file writes it ("2027-01-03 21:15:03").
std::string timeText(Clock::time_point t);
std::optional<Clock::time_point> parseTime(std::string_view s);
// The same, with the day written in `s` (left alone when `s` is no time).
std::optional<Clock::time_point> parseTime(std::string_view s, QDate* day);

// The matches of the current stream: those below the last stream line (file
// order decides, so a line written in the second a match ended still counts
// that match before it). Without any stream line, and when `c` begins at the
// file's start, those after the last gap of more than streamGap.
std::vector<Row> currentStream(const Contents& c, bool fromFileStart);
// The record on stream: the tally of currentStream. Midnight plays no part.
Tally streamTally(const Contents& c, bool fromFileStart = true);
// The tally of a list of rows.
Tally tally(const std::vector<Row>& rows);
// The matches of one local day, in file order.
std::vector<Row> matchesOn(const Contents& c, const QDate& day);
// The days that have matches, latest first.
std::vector<QDate> days(const Contents& c);

class File {
public:
    explicit File(std::string folder);

    const std::string& folder() const { return folder_; }
    std::string path() const;

    // The id of a match that ended at `end`: its day and time, made unique
    // against the pictures already in the day folder.
    // `taken`: ids already given out that may have no pictures.
    std::string newId(Clock::time_point end, const std::string& taken = {}) const;
    // The same, with `taken` telling which ids are already given out (a
    // crash between a match's row and the copy of its pictures leaves its id
    // in the file without pictures).
    std::string newId(Clock::time_point end, const std::function<bool(const std::string&)>& taken) const;
    // The picture of a match, by its id and suffix.
    std::string picturePath(const std::string& id, const char* suffix) const;
    // Copies the captures and the pick strip of `outputFolder` as the
    // pictures of match `id`; a picture missing there is left out. Creates
    // the day folder. Throws Failure as AtomicFile does.
    void copyPictures(const std::string& outputFolder, const std::string& id) const;

    // Appends one line each (a match under its id); throws Failure (FileWriteFailed, DiskFull,
    // OutputFolderMissing) when it cannot be written whole. A write that
    // fails part way is undone: the file is cut back to its length before.
    void appendOpen(const MatchRecord::Match& m, Clock::time_point written) const;
    void appendMatch(const MatchRecord::Match& m, Clock::time_point written) const;
    void appendCorrection(const std::string& id, MatchRecord::Result result, Clock::time_point written) const;
    void appendStreamStart(Clock::time_point written, StreamCause cause = StreamCause::Button) const;

    // Everything readable in the file (empty when there is none).
    Contents read() const;

private:
    void appendLine(const std::string& line) const;

    std::string folder_;
};

}  // namespace MatchHistory
