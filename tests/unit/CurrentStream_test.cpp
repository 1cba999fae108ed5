// The tool's view of the current stream, read backwards from the end of the
// history file: it counts what a reading of the whole file counts, whatever
// the file's size and wherever the block boundaries fall, and follows what
// is appended afterwards.
#include <gtest/gtest.h>

#include "WorkTree.h"
#include "logic/CurrentStream.h"
#include "logic/MatchHistory.h"

using MatchHistory::Clock;
using MatchRecord::Result;

namespace {

MatchRecord::Match match(int n, Clock::time_point end) {
    MatchRecord::Match m;
    m.id = "2027-01-03/" + std::to_string(100000 + n);
    m.end = end;
    m.result = static_cast<Result>(n % 3);
    return m;
}

void expectSame(const MatchHistory::Tally& a, const MatchHistory::Tally& b) {
    EXPECT_EQ(a.wins, b.wins);
    EXPECT_EQ(a.losses, b.losses);
    EXPECT_EQ(a.unknown, b.unknown);
}

}  // namespace

TEST(CurrentStream, CountsWhatTheWholeFileCounts) {
    struct Case {
        const char* name;
        int matches;       // about 100 bytes each: 700 matches span blocks of 64 KB
        int streamEvery;   // a stream line before every n-th match; 0: none
        int lastStreamAt;  // or one stream line before this match; -1: none
        bool tornEnd;      // the file ends in a line without its end
    };
    const Case cases[] = {
        {"empty history", 0, 0, -1, false},
        {"no stream line, one gap", 40, 0, -1, false},
        {"a stream line in the last block", 900, 0, 850, false},
        {"a stream line blocks before the end", 1500, 0, 100, false},
        {"stream lines all along", 1300, 37, -1, false},
        {"a stream line as the last line", 700, 0, 700, false},
        {"a torn last line", 800, 0, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkTree t;
        const MatchHistory::File f(t.path("history"));
        // The lines as the appends write them, in one write (the appends'
        // syncs would make the test slow).
        auto when = *MatchHistory::parseTime("2027-01-01 10:00:00");
        std::string text = std::string(MatchHistory::header) + "\n";
        for (int i = 0; i <= c.matches; ++i) {
            if ((c.streamEvery && i % c.streamEvery == 0) || i == c.lastStreamAt)
                text += "stream,," + MatchHistory::timeText(when) + ",,,,button,\n";
            if (i == c.matches) break;
            when += std::chrono::minutes(i == 20 ? 300 : 10);  // one gap of five hours
            text += MatchHistory::matchLine(match(i, when), when) + "\n";
        }
        if (c.tornEnd) text += "match,2027-01-03/99";
        if (c.matches > 0) t.writeFile("history/matches.csv", text);
        MatchHistory::CurrentStream s(t.path("history"));
        s.load();
        const auto whole = f.read();
        expectSame(s.tally(), MatchHistory::streamTally(whole));
        EXPECT_EQ(s.contents().skippedLines, c.tornEnd ? 1 : 0);
        if (!whole.streams.empty()) EXPECT_FALSE(s.fromFileStart());
        // Lines appended afterwards are followed: a match, then a new stream.
        f.appendMatch(match(5000, when), when);
        s.catchUp();
        expectSame(s.tally(), MatchHistory::streamTally(f.read()));
        f.appendStreamStart(when, MatchHistory::StreamCause::Gap);
        s.catchUp();
        EXPECT_EQ(s.tally().wins + s.tally().losses + s.tally().unknown, 0);
        ASSERT_TRUE(s.lastStream().has_value());
        EXPECT_EQ(s.lastStream()->cause, MatchHistory::StreamCause::Gap);
    }
}

// The match left open at the end waits again, also when a stream line was
// written after it; a settled one does not. A file replaced by a shorter one
// is read afresh.
TEST(CurrentStream, TheOpenMatchAndAShorterFile) {
    WorkTree t;
    const MatchHistory::File f(t.path("history"));
    auto when = *MatchHistory::parseTime("2027-01-03 21:00:00");
    f.appendMatch(match(1, when), when);
    f.appendOpen(match(2, when + std::chrono::minutes(10)), when);
    f.appendStreamStart(when + std::chrono::minutes(11), MatchHistory::StreamCause::Obs);
    MatchHistory::CurrentStream s(t.path("history"));
    s.load();
    ASSERT_TRUE(s.waiting().has_value());
    EXPECT_EQ(s.waiting()->id, "2027-01-03/100002");
    EXPECT_FALSE(s.lastMatchEnd().has_value());  // no match in the new stream yet
    auto settled = match(2, when + std::chrono::minutes(10));
    settled.result = Result::Win;
    f.appendMatch(settled, when);
    s.catchUp();
    EXPECT_FALSE(s.waiting().has_value());
    EXPECT_EQ(s.tally().wins, 0);  // it ended before the stream line

    t.writeFile("history/matches.csv", std::string(MatchHistory::header) + "\n" +
                                           MatchHistory::matchLine(match(4, when), when) + "\n");
    s.catchUp();
    EXPECT_EQ(s.tally().losses, 1);
}
