#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "KillMidWrite.h"
#include "Programs.h"
#include "WorkTree.h"
#include "logic/MatchHistory.h"

// Kills a process that appends matches to the history in a loop at random
// moments: every time, the file holds only whole lines, each a match that
// reads back, and the lines already there survive; the next append works.
TEST(HistoryCrash, KillDuringAppendsLeavesWholeLines) {
    WorkTree t;
    const std::string folder = t.path("history");
    const MatchHistory::File file(folder);
    const std::string loopProgram = programPath("historyAppendLoop");
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    size_t before = 0;
    for (int round = 0; round < 30; ++round) {
        ASSERT_TRUE(runThenKill(loopProgram, folder, std::chrono::microseconds(delayUs(rng))))
            << "the append loop did not start, or ended by itself, in round " << round;

        std::ifstream in(file.path(), std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << "round " << round;
        const auto contents = file.read();
        EXPECT_EQ(contents.skippedLines, 0) << "round " << round;
        const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
        EXPECT_EQ(contents.matches.size(), lines - 1) << "round " << round;  // all but the header
        EXPECT_GT(contents.matches.size(), before) << "round " << round;
        before = contents.matches.size();
    }
    MatchRecord::Match m;
    m.id = "2027-01-03/235959";
    m.end = MatchHistory::Clock::now();
    EXPECT_NO_THROW(file.appendMatch(m, m.end));
    EXPECT_EQ(file.read().matches.size(), before + 1);
}
