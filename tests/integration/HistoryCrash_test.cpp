#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>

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
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(loopProgram.c_str(), "historyAppendLoop", folder.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(out[1]);
        char c = 0;
        ASSERT_EQ(read(out[0], &c, 1), 1);
        close(out[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the append loop ended by itself in round " << round;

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
