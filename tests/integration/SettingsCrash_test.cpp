#include <sys/stat.h>

#include <chrono>
#include <random>

#include <gtest/gtest.h>

#include "KillMidWrite.h"
#include "Programs.h"
#include "WorkTree.h"
#include "files/SettingsFile.h"

// Kills a process that saves the settings file in a loop at random moments:
// every time, the file is a whole, valid document with mode 0600.
TEST(SettingsCrash, KillDuringSavesLeavesAWholeFile) {
    WorkTree t;
    t.writeFile("work/json/config.json",
                R"({"keep": [1, 2], "initialConfig": {"port": "1", "password": "", "recognitionSource": "", "matchTime": ""}})");
    std::string path = t.path("work/json/config.json");
    // Looked up before any fork: the child only calls exec.
    const std::string loopProgram = programPath("settingsSaveLoop");
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    for (int round = 0; round < 40; ++round) {
        // The kill lands after the first save is done, among saves.
        ASSERT_TRUE(runThenKill(loopProgram, path, std::chrono::microseconds(delayUs(rng))))
            << "the save loop did not start, or ended by itself, in round " << round;

        auto doc = SettingsFile::readDocument(path);  // throws when torn
        ASSERT_NO_THROW(SettingsFile::validate(doc, path)) << "round " << round;
        EXPECT_EQ(doc["keep"], nlohmann::ordered_json::parse("[1, 2]"));
        struct stat st{};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "round " << round;
    }
    // Temporary files of killed saves may remain beside the file, but never
    // under its name; the next save still works.
    const Settings texts{"4455", "", "", "20"};
    EXPECT_NO_THROW(SettingsFile::save(texts, path));
}
