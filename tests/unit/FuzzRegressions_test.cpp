// Every input that a fuzz target has ever failed on (fuzz/regressions/<target>/)
// and the seeds of its corpus (fuzz/corpus/<target>/) go through the target's
// body on every run. In the sanitizer build a fault there (undefined
// behaviour, a bad access, a leak) stops the test program, so a fixed fault
// cannot come back unseen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "Programs.h"

namespace fs = std::filesystem;

namespace {

struct Target {
    const char* name;
    int (*run)(const std::uint8_t*, std::size_t);
};

const Target kTargets[] = {
    {"settings", FuzzTargets::settings}, {"regions", FuzzTargets::regions},   {"messages", FuzzTargets::messages},
    {"msgpack", FuzzTargets::msgpack},   {"websocket", FuzzTargets::websocket},
    {"globalini", FuzzTargets::globalini}, {"pluginjson", FuzzTargets::pluginjson},
    {"jpeg", FuzzTargets::jpeg},
};

// The files of a folder in name order; none when the folder does not exist.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

class FuzzRegressions : public ::testing::TestWithParam<Target> {};

}  // namespace

TEST_P(FuzzRegressions, EveryKeptInputRunsClean) {
    const Target& t = GetParam();
    const fs::path corpus = sourcePath(std::string("fuzz/corpus/") + t.name);
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    std::vector<fs::path> files = filesIn(sourcePath(std::string("fuzz/regressions/") + t.name));
    const std::vector<fs::path> seeds = filesIn(corpus);
    files.insert(files.end(), seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        // Named before it runs: a sanitizer ends the program without the trace.
        std::fprintf(stderr, "replaying %s\n", file.c_str());
        const std::string bytes = bytesOf(file);
        EXPECT_EQ(t.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

// The folder of the messages' target holds at least the one input kept so
// far: a wrong path would replay nothing and pass.
TEST(FuzzRegressionFolders, AreFoundBesideTheCorpus) {
    EXPECT_FALSE(filesIn(sourcePath("fuzz/regressions/messages")).empty());
    for (const fs::directory_entry& e : fs::directory_iterator(sourcePath("fuzz/regressions"))) {
        if (!e.is_directory()) continue;
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(std::any_of(std::begin(kTargets), std::end(kTargets), [&](const Target& t) { return name == t.name; }))
            << "no fuzz target named " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });
