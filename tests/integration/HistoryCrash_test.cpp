#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include <QProcess>

#include <gtest/gtest.h>

#include "DemoScreens.h"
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

// Kills the tool's match record at random moments from a battle end on
// (before, during and after the win screen), then restarts it while the win
// screen still shows: no battle end is ever lost, each is settled once as
// the win it was, no row stays open and no picture is left without its row.
TEST(HistoryCrash, KillBetweenTheBattleEndAndTheWinScreenLosesNoMatch) {
    WorkTree t;
    DemoScreens::writeTemplates(t.root());
    t.writeRegions(DemoScreens::regions());
    const MatchHistory::File file(MatchHistory::folderOf(t.folders()));
    const std::string loopProgram = programPath("matchEndLoop");
    std::mt19937 rng(38);
    std::uniform_int_distribution<int> delayUs(0, 400000);
    size_t before = 0;
    int kills = 0;
    for (int round = 0; round < 32; ++round) {
        ASSERT_TRUE(runThenKill(loopProgram, t.work(), std::chrono::microseconds(delayUs(rng))))
            << "the match loop did not start, or ended by itself, in round " << round;
        ++kills;
        ASSERT_EQ(QProcess::execute(QString::fromStdString(loopProgram),
                                    {QString::fromStdString(t.work()), QStringLiteral("settle")}),
                  0);
        const auto c = file.read();
        EXPECT_EQ(c.skippedLines, 0) << "round " << round;
        EXPECT_GT(c.matches.size(), before) << "round " << round;  // at least the battle end before the kill
        before = c.matches.size();
        for (const auto& r : c.matches) {
            EXPECT_FALSE(r.open) << r.id << ", round " << round;
            EXPECT_EQ(r.result, MatchRecord::Result::Win) << r.id << ", round " << round;
        }
    }
    EXPECT_GE(kills, 30);
    // Every picture kept belongs to a row.
    std::set<std::string> ids;
    for (const auto& r : file.read().matches) ids.insert(r.id);
    EXPECT_EQ(ids.size(), before) << "an id given twice";
    for (const auto& day : std::filesystem::directory_iterator(file.folder())) {
        if (!day.is_directory()) continue;
        for (const auto& p : std::filesystem::directory_iterator(day.path())) {
            const std::string name = p.path().filename().string();
            for (const char* suffix : {MatchHistory::opponentSuffix, MatchHistory::mineSuffix, MatchHistory::picksSuffix}) {
                const std::string s(suffix);
                if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
                    EXPECT_TRUE(ids.count(day.path().filename().string() + "/" + name.substr(0, name.size() - s.size())))
                        << name;
            }
        }
    }
}
