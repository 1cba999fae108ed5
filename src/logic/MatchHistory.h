#pragma once

#include <optional>
#include <string>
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
//   match,2027-01-03/211503,2027-01-03 21:15:03,2027-01-03 21:05:01,2027-01-03 21:15:03,602,result,win
//   correction,2027-01-03/211503,2027-01-03 22:00:10,,,,,loss
//   stream,,2027-01-03 20:00:00,,,,,
//
// `id` is the match's day folder and the time of its battle end; its pictures
// are <id>-opo.jpg, <id>-my.jpg and <id>-picks.jpg. `time` is when the line
// was written. A correction replaces the result of an earlier match; a
// stream line starts the record on stream from zero.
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

struct Row {
    std::string id;
    std::optional<Clock::time_point> start;
    Clock::time_point end;
    long long seconds = -1;  // battle length; -1 when the start is unknown
    MatchRecord::Ending ending = MatchRecord::Ending::Result;
    MatchRecord::Result result = MatchRecord::Result::Unknown;  // after corrections
    bool corrected = false;
    int streamsBefore = 0;  // the stream lines above it in the file
    QDate day() const;  // the local day of the battle end
};

struct Contents {
    std::vector<Row> matches;                   // in file order
    std::vector<Clock::time_point> streamStarts;  // in file order
    int skippedLines = 0;                       // torn or unreadable lines left out
};

struct Tally {
    int wins = 0;
    int losses = 0;
    int unknown = 0;
};

// One line of the file for a record (no line end); parsing gives back what it
// wrote. Exposed for the tests of the format.
std::string matchLine(const MatchRecord::Match& m, Clock::time_point written);
// The local time as the file writes it ("2027-01-03 21:15:03").
std::string timeText(Clock::time_point t);
std::optional<Clock::time_point> parseTime(const std::string& s);

// The record on stream: the matches whose battle ended today (the local day
// of `now`), and of those only the ones below the last stream line written
// today, if there is one. File order decides, so a marker written in the
// second a match ended still counts that match before it.
Tally dayTally(const Contents& c, Clock::time_point now);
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
    // The picture of a match, by its id and suffix.
    std::string picturePath(const std::string& id, const char* suffix) const;
    // Copies the captures and the pick strip of `outputFolder` as the
    // pictures of match `id`; a picture missing there is left out. Creates
    // the day folder. Throws Failure as AtomicFile does.
    void copyPictures(const std::string& outputFolder, const std::string& id) const;

    // Appends one line each (a match under its id); throws Failure (FileWriteFailed, DiskFull,
    // OutputFolderMissing) when it cannot be written whole.
    void appendMatch(const MatchRecord::Match& m, Clock::time_point written) const;
    void appendCorrection(const std::string& id, MatchRecord::Result result, Clock::time_point written) const;
    void appendStreamStart(Clock::time_point written) const;

    // Everything readable in the file (empty when there is none).
    Contents read() const;

private:
    void appendLine(const std::string& line) const;

    std::string folder_;
};

}  // namespace MatchHistory
