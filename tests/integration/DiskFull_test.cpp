#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "CommandOutput.h"
#include "Programs.h"

// On a full disk an output picture fails as DiskFull, and the old file stays
// under its name with nothing left beside it. The small file system is
// mounted in a user and mount namespace of the test's own; where the system
// does not allow such namespaces the test is skipped.
TEST(OutputImageOnAFullDisk, FailsAsDiskFullAndKeepsTheOldFile) {
    const std::string folder = std::filesystem::temp_directory_path() / ("zeku-full-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string script = R"sh(
        mount -t tmpfs -o size=256k tmpfs "$0" 2>/dev/null || { echo "no mount"; exit 0; }
        printf old > "$0/outputSensyutu.jpg"
        "$1" "$0/outputSensyutu.jpg" 1000 2>/dev/null; echo "big $?"
        echo "files $(ls -A "$0" | tr '\n' ' ')"
        echo "content $(cat "$0/outputSensyutu.jpg")"
        "$1" "$0/outputSensyutu.jpg" 16 2>/dev/null; echo "small $?"
        "$1" "$0/gone/outputSensyutu.jpg" 16 2>/dev/null; echo "missing $?"
    )sh";
    const std::string out = commandOutput("unshare --user --map-root-user --mount sh -c '" +
                                std::regex_replace(script, std::regex("'"), "'\\''") + "' '" + folder + "' '" +
                                programPath("imageWriteOnce") + "' 2>/dev/null");
    std::filesystem::remove_all(folder);
    if (out.find("big ") == std::string::npos) GTEST_SKIP() << "no user namespace for a small file system: " << out;
    EXPECT_NE(out.find("big 3\n"), std::string::npos) << out;  // DiskFull
    EXPECT_NE(out.find("files outputSensyutu.jpg \n"), std::string::npos) << out;
    EXPECT_NE(out.find("content old\n"), std::string::npos) << out;
    EXPECT_NE(out.find("small 0\n"), std::string::npos) << out;    // room enough: written
    EXPECT_NE(out.find("missing 4\n"), std::string::npos) << out;  // OutputFolderMissing
}

// The match history on a small file system that the appends fill: the
// append that finds the disk full fails, the file is cut back to its length
// before it, so every line in it is whole and the file ends with a line end.
TEST(HistoryOnAFullDisk, TheAppendThatFailsLeavesNoPartialLine) {
    const std::string folder = std::filesystem::temp_directory_path() / ("zeku-full-history-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string script = R"sh(
        mount -t tmpfs -o size=64k tmpfs "$0" 2>/dev/null || { echo "no mount"; exit 0; }
        "$1" "$0/history" >/dev/null 2>&1; echo "loop $?"
        echo "last $(tail -c 1 "$0/history/matches.csv" | od -An -tx1 | tr -d ' ')"
        echo "torn $(awk -F, 'NF != 8' "$0/history/matches.csv" | wc -l)"
        echo "lines $(wc -l < "$0/history/matches.csv")"
    )sh";
    const std::string out = commandOutput("unshare --user --map-root-user --mount sh -c '" +
                                std::regex_replace(script, std::regex("'"), "'\\''") + "' '" + folder + "' '" +
                                programPath("historyAppendLoop") + "' 2>/dev/null");
    std::filesystem::remove_all(folder);
    if (out.find("loop ") == std::string::npos) GTEST_SKIP() << "no user namespace for a small file system: " << out;
    EXPECT_NE(out.find("loop 1\n"), std::string::npos) << out;  // it stopped on the failed append
    EXPECT_NE(out.find("last 0a\n"), std::string::npos) << out;  // a line end
    EXPECT_NE(out.find("torn 0\n"), std::string::npos) << out;
    const auto lines = out.find("lines ");
    ASSERT_NE(lines, std::string::npos) << out;
    EXPECT_GT(std::stoi(out.substr(lines + 6)), 100) << out;  // the disk did hold lines before it filled
}
