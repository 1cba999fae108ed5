#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QDate>

#include "logic/MatchHistory.h"

// What the studio's 戦績 tab shows of a history: every day and every stream
// with its totals, the matches of the one day or stream asked for, the lines
// that could not be read and the pictures of that day that have no row.
// Widget-free; the tab builds it on a worker thread.
namespace MatchHistory {

struct StreamSummary {
    int number = 0;                    // 0 for the first stream of the file
    Clock::time_point start;           // the stream line's time, or its first match's end
    std::optional<StreamCause> cause;  // none: before any stream line, a long gap began it
    Tally tally;
};

struct DaySummary {
    QDate day;
    Tally tally;
};

// Which matches to list: a day, or a stream by its number. An invalid day
// and a number below zero mean the latest.
struct View {
    bool byStream = false;
    QDate day;
    int stream = -1;
};

struct Overview {
    std::vector<DaySummary> days;        // latest first
    std::vector<StreamSummary> streams;  // latest first
    View shown;                          // the view with the day or stream it settled on
    std::vector<Row> rows;               // the matches of the view, in file order
    Tally tally;                         // theirs
    // The ids of pictures in the shown day's folder that no row names (a
    // crash of an earlier version between the pictures and the line).
    std::vector<std::string> loosePictures;
    int skippedLines = 0;
};

// The stream of each row of `c`, by number (see StreamSummary), in row order,
// and the streams themselves in file order.
std::vector<int> streamNumbers(const Contents& c, std::vector<StreamSummary>* streams = nullptr);

Overview overview(const File& file, View view);

}  // namespace MatchHistory
