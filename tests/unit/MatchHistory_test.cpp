// The history file: what it writes reads back, torn and foreign lines are
// left out, corrections and stream markers, and the day's tally.
#include <algorithm>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

#include <QDateTime>
#include <gtest/gtest.h>

#include "WorkTree.h"
#include "logic/MatchHistory.h"
#include "program/Failure.h"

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

#ifndef _WIN32
// While it lives, files of this process cannot grow beyond `bytes`: a write
// across the limit is cut short (SIGXFSZ ignored meanwhile).
struct FileSizeLimit {
    explicit FileSizeLimit(std::size_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit r = old;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
    }
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
};
#endif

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
              "stream,,2027-01-03 22:10:00,,,,button,\n");
    const auto c = f.read();
    ASSERT_EQ(c.matches.size(), 2u);
    EXPECT_EQ(c.matches[0].seconds, 602);
    EXPECT_EQ(c.matches[0].result, Result::Win);
    EXPECT_FALSE(c.matches[0].corrected);
    EXPECT_FALSE(c.matches[1].start.has_value());
    EXPECT_EQ(c.matches[1].result, Result::Loss);  // the correction, not the line
    EXPECT_TRUE(c.matches[1].corrected);
    EXPECT_EQ(c.matches[1].day(), QDate(2027, 1, 3));
    ASSERT_EQ(c.streams.size(), 1u);
    EXPECT_EQ(c.streams[0].cause, MatchHistory::StreamCause::Button);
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

// The record on stream: the matches below the last stream line, whatever the
// day; without any stream line (a file of the first version), those after the
// last gap of more than four hours. An unknown result counts in neither.
TEST(MatchHistory, StreamTallyFromTheLastStreamLine) {
    // `lines`: matches by their end ("W", "L", "U" then the time) and stream
    // lines ("S" then the time), in file order.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int wins, losses, unknown;
    };
    const Case cases[] = {
        {"across midnight: one count", {"S2027-01-02 21:00:00", "W2027-01-02 23:50:00", "L2027-01-03 00:10:00"}, 1, 1, 0},
        {"below the last line", {"W2027-01-03 08:00:00", "S2027-01-03 09:10:00", "L2027-01-03 09:20:00"}, 0, 1, 0},
        {"the last of two lines", {"W2027-01-03 08:00:00", "S2027-01-03 09:10:00", "L2027-01-03 09:20:00",
                                   "S2027-01-03 10:00:00", "W2027-01-03 11:00:00", "U2027-01-03 11:30:00"}, 1, 0, 1},
        {"a line in the second the match ended", {"W2027-01-03 09:10:00", "S2027-01-03 09:10:00"}, 0, 0, 0},
        {"a line of days ago", {"S2026-12-30 20:00:00", "W2026-12-30 23:00:00", "W2027-01-03 00:30:00"}, 2, 0, 0},
        {"no line: since the last long gap", {"W2027-01-02 15:00:00", "L2027-01-02 17:00:00", "W2027-01-02 22:00:00",
                                              "W2027-01-03 01:30:00"}, 2, 0, 0},
        {"no line and no gap", {"W2027-01-02 21:00:00", "L2027-01-03 00:30:00"}, 1, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MatchHistory::Contents c;
        for (const std::string& line : k.lines) {
            const Clock::time_point t = at(line.substr(1).c_str());
            if (line[0] == 'S') {
                c.streams.push_back({t, MatchHistory::StreamCause::Obs});
                continue;
            }
            MatchHistory::Row row;
            row.id = "x";
            row.end = t;
            row.result = line[0] == 'W' ? Result::Win : line[0] == 'L' ? Result::Loss : Result::Unknown;
            row.streamsBefore = static_cast<int>(c.streams.size());
            c.matches.push_back(row);
        }
        const auto t = MatchHistory::streamTally(c);
        EXPECT_EQ(t.wins, k.wins);
        EXPECT_EQ(t.losses, k.losses);
        EXPECT_EQ(t.unknown, k.unknown);
    }
}

// A file as the first version wrote it (stream lines without a cause) reads
// as it did then; the lines of this version that it did not know (open
// lines, a stream's cause) leave its reading of the rest unchanged.
TEST(MatchHistory, FilesOfTheFirstVersionReadAsBefore) {
    WorkTree t;
    const MatchHistory::File f(t.path("history"));
    t.writeFile("history/matches.csv",
                "kind,id,time,start,end,seconds,ending,result\n"
                "match,2027-01-02/211503,2027-01-02 21:15:09,2027-01-02 21:05:01,2027-01-02 21:15:03,602,result,win\n"
                "stream,,2027-01-02 22:10:00,,,,,\n"
                "match,2027-01-02/223000,2027-01-02 22:30:01,,2027-01-02 22:30:00,,surrender,unknown\n"
                "correction,2027-01-02/223000,2027-01-02 22:40:00,,,,,loss\n"
                "match,2027-01-02/231000,2027-01-02 23:10:01,2027-01-02 23:01:00,2027-01-02 23:10:00,540,result,win\n");
    const auto c = f.read();
    ASSERT_EQ(c.matches.size(), 3u);
    EXPECT_EQ(c.skippedLines, 0);
    ASSERT_EQ(c.streams.size(), 1u);
    EXPECT_EQ(c.streams[0].cause, MatchHistory::StreamCause::Button);  // the studio's button wrote them
    EXPECT_EQ(c.matches[0].seconds, 602);
    EXPECT_EQ(c.matches[0].streamsBefore, 0);
    EXPECT_EQ(c.matches[1].result, Result::Loss);
    EXPECT_TRUE(c.matches[1].corrected);
    EXPECT_EQ(c.matches[1].seconds, -1);
    EXPECT_EQ(c.matches[2].streamsBefore, 1);
    const auto tally = MatchHistory::streamTally(c);
    EXPECT_EQ(tally.wins, 1);
    EXPECT_EQ(tally.losses, 1);
}

// An open line stands for its match until the match line settles it in its
// place (its stream stays the one it ended in); a correction made while it
// was open stands. A byte order mark before a first line that is a match
// (no header) and line ends of another system do not lose a match.
TEST(MatchHistory, OpenLinesByteOrderMarkAndLineEnds) {
    WorkTree t;
    const MatchHistory::File f(t.path("history"));
    MatchRecord::Match a = match("2027-01-03/211503", "2027-01-03 21:05:01", "2027-01-03 21:15:03", Ending::Result, Result::Unknown);
    a.seconds = 598;  // by the steady clock
    f.appendOpen(a, at("2027-01-03 21:15:03"));
    EXPECT_EQ(slurp(f.path()), "kind,id,time,start,end,seconds,ending,result\n"
                               "open,2027-01-03/211503,2027-01-03 21:15:03,2027-01-03 21:05:01,2027-01-03 21:15:03,598,result,\n");
    auto c = f.read();
    ASSERT_EQ(c.matches.size(), 1u);
    EXPECT_TRUE(c.matches[0].open);
    EXPECT_EQ(MatchHistory::tally(c.matches).unknown, 1);
    f.appendStreamStart(at("2027-01-03 21:15:05"), MatchHistory::StreamCause::Obs);
    a.result = Result::Win;
    f.appendMatch(a, at("2027-01-03 21:15:09"));
    c = f.read();
    ASSERT_EQ(c.matches.size(), 1u);
    EXPECT_FALSE(c.matches[0].open);
    EXPECT_EQ(c.matches[0].result, Result::Win);
    EXPECT_EQ(c.matches[0].streamsBefore, 0);  // it ended before the stream line
    EXPECT_EQ(c.streams[0].cause, MatchHistory::StreamCause::Obs);
    EXPECT_EQ(MatchHistory::streamTally(c).wins, 0);

    MatchRecord::Match b = match("2027-01-03/220000", nullptr, "2027-01-03 22:00:00", Ending::Surrender, Result::Unknown);
    f.appendOpen(b, at("2027-01-03 22:00:00"));
    f.appendCorrection(b.id, Result::Loss, at("2027-01-03 22:00:02"));
    f.appendMatch(b, at("2027-01-03 22:00:05"));
    c = f.read();
    ASSERT_EQ(c.matches.size(), 2u);
    EXPECT_EQ(c.matches[1].result, Result::Loss);
    EXPECT_TRUE(c.matches[1].corrected);

    const std::string line = "match,2027-01-03/230000,2027-01-03 23:00:01,,2027-01-03 23:00:00,,result,win";
    for (const std::string& text : {"\xEF\xBB\xBF" + line + "\n", "\xEF\xBB\xBF" + line + "\r\n" + line + "\r\n",
                                    "\xEF\xBB\xBF" + std::string(MatchHistory::header) + "\r\n" + line + "\r\n"}) {
        t.writeFile("history/matches.csv", text);
        c = f.read();
        EXPECT_EQ(c.skippedLines, 0);
        EXPECT_FALSE(c.matches.empty());
        EXPECT_EQ(c.matches[0].result, Result::Win);
    }
}

#ifndef _WIN32
// A write that the system cuts short (here the file-size limit, as a full
// disk would) leaves no partial line: the file goes back to its length
// before, the append fails, and the next one works.
TEST(MatchHistory, AShortWriteLeavesNoPartialLine) {
    WorkTree t;
    const MatchHistory::File f(t.path("history"));
    const auto m = match("2027-01-03/211503", "2027-01-03 21:05:01", "2027-01-03 21:15:03", Ending::Result, Result::Win);
    f.appendMatch(m, at("2027-01-03 21:15:09"));
    const std::string before = slurp(f.path());
    {
        FileSizeLimit limit(before.size() + 40);  // room for 40 bytes of the next line
        EXPECT_THROW(f.appendMatch(m, at("2027-01-03 21:20:00")), Failure);
    }
    EXPECT_EQ(slurp(f.path()), before);
    f.appendMatch(m, at("2027-01-03 21:25:00"));
    EXPECT_EQ(f.read().matches.size(), 2u);
    EXPECT_EQ(f.read().skippedLines, 0);
}
#endif

TEST(MatchHistory, NoFileReadsEmpty) {
    WorkTree t;
    const auto c = MatchHistory::File(t.path("history")).read();
    EXPECT_TRUE(c.matches.empty());
    EXPECT_EQ(c.skippedLines, 0);
}

// A match's id is its end's second, made unique against the pictures of the
// day folder and against the ids already given out: a crash between a
// match's row and the copy of its pictures leaves its id without pictures,
// and a later match of the same second must not get it again.
TEST(MatchHistory, NewIdsSkipPicturesAndIdsAlreadyGiven) {
    WorkTree t;
    const MatchHistory::File f(t.path("history"));
    const Clock::time_point end = Clock::now();
    const std::string base = f.newId(end);
    const auto picture = [&](const std::string& id) {
        const std::string path = f.picturePath(id, MatchHistory::opponentSuffix);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "x";
    };
    picture(base);  // the first match of the second, with its pictures
    struct Case {
        std::vector<std::string> given;  // ids in the file without pictures
        std::string expected;
    };
    const Case cases[] = {
        {{}, base + "_2"},
        {{base + "_2"}, base + "_3"},
        {{base + "_3", base + "_2"}, base + "_4"},
        {{base + "_3"}, base + "_2"},
    };
    for (const Case& c : cases) {
        const std::string id = f.newId(end, [&](const std::string& candidate) {
            return std::find(c.given.begin(), c.given.end(), candidate) != c.given.end();
        });
        EXPECT_EQ(id, c.expected) << c.given.size();
    }
    // The one-id form still takes the last id given.
    EXPECT_EQ(f.newId(end, base + "_2"), base + "_3");
}
