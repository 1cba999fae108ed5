#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "logic/MatchHistory.h"

namespace MatchHistory {

// The end of a history file as the tool needs it at a match's end: the lines
// from the last stream line (and the match just before it) to the end. It
// reads backwards from the end of the file, so its cost follows the current
// stream, not the years of history above it, and then follows the lines
// appended since (by the tool itself or the studio), reading only those.
class CurrentStream {
public:
    explicit CurrentStream(std::string historyFolder) : file_(std::move(historyFolder)) {}
    // The reader it holds points into its contents.
    CurrentStream(const CurrentStream&) = delete;
    CurrentStream& operator=(const CurrentStream&) = delete;

    // Reads the end of the file afresh (at Start).
    void load();
    // Reads what has been appended since the last load or catchUp. A file
    // that has become shorter (replaced by hand) is loaded again.
    void catchUp();

    // The record on stream: the current stream's matches (an open one counts
    // in neither column).
    Tally tally() const { return streamTally(contents_, fromFileStart_); }
    // The last stream line, if one was read.
    std::optional<StreamLine> lastStream() const;
    // The end of the current stream's last match, if it has one.
    std::optional<Clock::time_point> lastMatchEnd() const;
    // The match that ended last, while its result is still open.
    std::optional<Row> waiting() const;

    const Contents& contents() const { return contents_; }
    // Whether the lines read begin at the file's first.
    bool fromFileStart() const { return fromFileStart_; }
    // The bytes of the file read so far (its size at the last read).
    std::uint64_t offset() const { return offset_; }

private:
    File file_;
    Contents contents_;
    std::optional<Reader> reader_;
    bool fromFileStart_ = true;
    std::uint64_t offset_ = 0;
};

}  // namespace MatchHistory
