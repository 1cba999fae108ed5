// The history file: what it writes reads back, torn and foreign lines are
// left out, corrections and stream markers, and the day's tally.
#include <fstream>

#include <QDateTime>
#include <gtest/gtest.h>

#include "WorkTree.h"
#include "logic/MatchHistory.h"

using MatchHistory::Clock;
using MatchRecord::Ending;
using MatchRecord::Result;

namespace {

Clock::time_point at(const char* local) { return *MatchHistory::parseTime(local); }

MatchRecord::Match match(const char* id, const char* start, const char* end, Ending e, Result r) {
    MatchRecord::Match m;
    m.id = id;
    if (start) m.start = at(start);
    m.end = at(end);
    m.ending = e;
    m.result = r;
    return m;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(MatchHistory, LinesReadBackWithCorrectionsAndMarkers) {
    WorkTree t;
    const MatchHistory::File f(t.path("history"));
    f.appendMatch(match("2027-01-03/211503", "2027-01-03 21:05:01", "2027-01-03 21:15:03", Ending::Result, Result::Win),
                  at("2027-01-03 21:15:09"));
    f.appendMatch(match("2027-01-03/213000", nullptr, "2027-01-03 21:30:00", Ending::Surrender, Result::Unknown),
                  at("2027-01-03 21:30:01"));
    f.appendCorrection("2027-01-03/213000", Result::Loss, at("2027-01-03 22:00:00"));
    f.appendStreamStart(at("2027-01-03 22:10:00"));
    EXPECT_EQ(slurp(f.path()),
              "kind,id,time,start,end,seconds,ending,result\n"
              "match,2027-01-03/211503,2027-01-03 21:15:09,2027-01-03 21:05:01,2027-01-03 21:15:03,602,result,win\n"
              "match,2027-01-03/213000,2027-01-03 21:30:01,,2027-01-03 21:30:00,,surrender,unknown\n"
              "correction,2027-01-03/213000,2027-01-03 22:00:00,,,,,loss\n"
              "stream,,2027-01-03 22:10:00,,,,,\n");
    const auto c = f.read();
    ASSERT_EQ(c.matches.size(), 2u);
    EXPECT_EQ(c.matches[0].seconds, 602);
    EXPECT_EQ(c.matches[0].result, Result::Win);
    EXPECT_FALSE(c.matches[0].corrected);
    EXPECT_FALSE(c.matches[1].start.has_value());
    EXPECT_EQ(c.matches[1].result, Result::Loss);  // the correction, not the line
    EXPECT_TRUE(c.matches[1].corrected);
    EXPECT_EQ(c.matches[1].day(), QDate(2027, 1, 3));
    ASSERT_EQ(c.streamStarts.size(), 1u);
    EXPECT_EQ(c.skippedLines, 0);
    EXPECT_EQ(f.picturePath("2027-01-03/211503", MatchHistory::opponentSuffix),
              t.path("history") + "/2027-01-03/211503-opo.jpg");
}

// A line torn by a crash of another writer, a line an editor broke, and a
// line that names a path outside the history: left out. The next append
// starts on a line of its own.
TEST(MatchHistory, TornAndForeignLinesAreLeftOut) {
    WorkTree t;
    const MatchHistory::File f(t.path("history"));
    f.appendMatch(match("2027-01-03/100000", "2027-01-03 09:50:00", "2027-01-03 10:00:00", Ending::Result, Result::Win),
                  at("2027-01-03 10:00:05"));
    {
        std::ofstream out(f.path(), std::ios::app | std::ios::binary);
        out << "match,../../etc/x,2027-01-03 10:05:00,,2027-01-03 10:05:00,,result,win\n";
        out << "match,2027-01-03/101000,2027-01-03 10:10:00\n";
        out << "match,2027-01-03/102000,2027-01-03 10:20:00,,2027-01-03 10:20:00,,result,lo";  // torn
    }
    EXPECT_EQ(f.read().matches.size(), 1u);
    EXPECT_EQ(f.read().skippedLines, 3);
    f.appendMatch(match("2027-01-03/103000", "2027-01-03 10:25:00", "2027-01-03 10:30:00", Ending::Result, Result::Loss),
                  at("2027-01-03 10:30:05"));
    const auto c = f.read();
    ASSERT_EQ(c.matches.size(), 2u);
    EXPECT_EQ(c.matches[1].id, "2027-01-03/103000");
    EXPECT_EQ(c.matches[1].result, Result::Loss);
    EXPECT_EQ(c.skippedLines, 3);
}

// The record on stream: today's matches below today's last stream marker in
// the file; an unknown result counts in neither.
TEST(MatchHistory, DayTallyFromMidnightOrTheLastMarker) {
    // `lines`: matches by their end ("W", "L", "U" then the time) and stream
    // markers ("S" then the time), in file order.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int wins, losses, unknown;
    };
    const Case cases[] = {
        {"today only", {"W2027-01-02 23:50:00", "W2027-01-03 00:10:00", "L2027-01-03 09:00:00", "U2027-01-03 09:30:00"}, 1, 1, 1},
        {"below today's marker", {"W2027-01-03 08:00:00", "S2027-01-03 09:10:00", "L2027-01-03 09:20:00"}, 0, 1, 0},
        {"the last of two markers", {"W2027-01-03 08:00:00", "S2027-01-03 09:10:00", "L2027-01-03 09:20:00",
                                     "S2027-01-03 10:00:00", "W2027-01-03 11:00:00"}, 1, 0, 0},
        {"a marker in the second the match ended", {"W2027-01-03 09:10:00", "S2027-01-03 09:10:00"}, 0, 0, 0},
        {"a marker of yesterday: from midnight", {"S2027-01-02 20:00:00", "W2027-01-02 23:00:00", "W2027-01-03 00:30:00"}, 1, 0, 0},
        {"a marker and no match since", {"W2027-01-03 08:00:00", "S2027-01-03 21:00:00"}, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MatchHistory::Contents c;
        for (const std::string& line : k.lines) {
            const Clock::time_point t = at(line.substr(1).c_str());
            if (line[0] == 'S') {
                c.streamStarts.push_back(t);
                continue;
            }
            MatchHistory::Row row;
            row.id = "x";
            row.end = t;
            row.result = line[0] == 'W' ? Result::Win : line[0] == 'L' ? Result::Loss : Result::Unknown;
            row.streamsBefore = static_cast<int>(c.streamStarts.size());
            c.matches.push_back(row);
        }
        const auto t = MatchHistory::dayTally(c, at("2027-01-03 22:00:00"));
        EXPECT_EQ(t.wins, k.wins);
        EXPECT_EQ(t.losses, k.losses);
        EXPECT_EQ(t.unknown, k.unknown);
    }
}

TEST(MatchHistory, NoFileReadsEmpty) {
    WorkTree t;
    const auto c = MatchHistory::File(t.path("history")).read();
    EXPECT_TRUE(c.matches.empty());
    EXPECT_EQ(c.skippedLines, 0);
}
