#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "Programs.h"
#include "WorkTree.h"
#include "other/SettingsFile.h"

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
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(loopProgram.c_str(), "settingsSaveLoop", path.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(out[1]);
        // Wait until the first save is done, so every kill lands among saves.
        char c = 0;
        ASSERT_EQ(read(out[0], &c, 1), 1);
        close(out[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop ended by itself in round " << round;

        auto doc = SettingsFile::readDocument(path);  // throws when torn
        ASSERT_NO_THROW(SettingsFile::validate(doc, path)) << "round " << round;
        EXPECT_EQ(doc["keep"], nlohmann::ordered_json::parse("[1, 2]"));
        struct stat st{};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "round " << round;
    }
    // Temporary files of killed saves may remain beside the file, but never
    // under its name; the next save still works.
    std::string texts[4] = {"4455", "", "", "20"};
    EXPECT_NO_THROW(SettingsFile::save(texts, path));
}
