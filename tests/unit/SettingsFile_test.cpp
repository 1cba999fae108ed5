#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "WorkTree.h"
#include "files/DataFileError.h"
#include "files/SettingsFile.h"

using nlohmann::ordered_json;

// The owner-only modes are POSIX's. On Windows the settings file lies in the
// user's profile (%APPDATA%), whose access list already keeps it the user's.
#ifndef _WIN32
namespace {
// Keeps just the nine permission bits, so the result compares directly with values such as 0600. A
// failed stat is recorded as a test failure, but the function still returns; EXPECT is used
// because ASSERT needs a void function.
mode_t modeOf(const std::string& p) {
    struct stat st{};
    EXPECT_EQ(stat(p.c_str(), &st), 0);
    return st.st_mode & 0777;
}
}  // namespace
#endif

TEST(WrittenForm, ExampleComesOutByteForByte) {
    WorkTree t;
    t.writeFile("work/json/config.json",
                R"({"initialConfig": {"port": "4455", "password": "x", "recognitionSource": "a", "matchTime": "5"}})");
    const Settings texts{"", "", "映像キャプチャデバイス", "20"};
    SettingsFile::save(texts, t.folders().settingsFile());
    EXPECT_EQ(t.readFile("work/json/config.json"),
              R"({"initialConfig": {"port": "", "password": "", "recognitionSource": "\u6620\u50cf\u30ad\u30e3\u30d7\u30c1\u30e3\u30c7\u30d0\u30a4\u30b9", "matchTime": "20"}})");
}

TEST(WrittenForm, EscapesTable) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"a/b", R"("a/b")"},
        {"q\"b\\", R"("q\"b\\")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {std::string("nul\0end", 7), R"("nul\u0000end")"},
        {"é", R"("\u00e9")"},
        {"😀", R"("\ud83d\ude00")"},  // beyond U+FFFF: surrogate pair, lower case
        {"～", R"("\uff5e")"},
    };
    // The expected text labels a failure because it is plain ASCII, while the input may hold
    // control characters.
    for (const auto& c : cases) EXPECT_EQ(SettingsFile::writtenForm(ordered_json(c.in)), c.out) << c.out;
}

TEST(WrittenForm, KeepsOrderNestingAndValues) {
    // "z" stands before "a" to show that members are not sorted. The two long integers are the
    // largest unsigned and the smallest signed 64-bit values, which would lose digits if they
    // passed through a double. A floating-point number keeps its value but not its spelling: 1e100
    // comes back as 1e+100.
    auto doc = ordered_json::parse(
        R"({"z": 1, "a": [1, 2.5, -3, true, false, null, {"k": "v"}], "big": 18446744073709551615, "neg": -9223372036854775808, "f": 1e100, "e": {}, "l": []})");
    EXPECT_EQ(SettingsFile::writtenForm(doc),
              R"({"z": 1, "a": [1, 2.5, -3, true, false, null, {"k": "v"}], "big": 18446744073709551615, "neg": -9223372036854775808, "f": 1e+100, "e": {}, "l": []})");
}

TEST(SettingsSave, KeepsPlacesUnknownMembersAndAppendsVanished) {
    WorkTree t;
    // Written by hand: indented, Japanese unescaped, matchTime first, no "password".
    t.writeFile("work/json/config.json",
                "{\n  \"version\": 3,\n  \"initialConfig\": {\n    \"matchTime\": \"10\",\n    \"extra\": [1, {\"x\": null}],\n"
                "    \"port\": \"4455\",\n    \"recognitionSource\": \"キャプチャ\"\n  },\n  \"tail\": {\"n\": 0.5}\n}\n");
    const Settings texts{" 4456 ", "pa\"ss", "映像", ""};
    SettingsFile::save(texts, t.folders().settingsFile());
    EXPECT_EQ(t.readFile("work/json/config.json"),
              R"({"version": 3, "initialConfig": {"matchTime": "", "extra": [1, {"x": null}], "port": " 4456 ", "recognitionSource": "\u6620\u50cf", "password": "pa\"ss"}, "tail": {"n": 0.5}})");
    // A second save of the same texts is a fixed point.
    std::string first = t.readFile("work/json/config.json");
    SettingsFile::save(texts, t.folders().settingsFile());
    EXPECT_EQ(t.readFile("work/json/config.json"), first);
}

#ifndef _WIN32
TEST(SettingsSave, FileIsOwnerOnlyAfterSaveAndNoTempLeft) {
    WorkTree t;
    t.writeConfig("1", "2", "3", "4");
    std::string p = t.path("work/json/config.json");
    ASSERT_EQ(chmod(p.c_str(), 0644), 0);
    const Settings texts{"1", "secret", "3", "4"};
    SettingsFile::save(texts, t.folders().settingsFile());
    EXPECT_EQ(modeOf(p), 0600u);
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(t.path("work/json"))) ++files;
    EXPECT_EQ(files, 1);  // config.json alone
}
#endif

TEST(SettingsSave, FailuresLeaveTheFileUntouched) {
    struct Case {
        const char* name;
        std::string content;
        bool readOnlyFolder;
    };
    const Case cases[] = {
        {"not json", "{broken", false},
        {"not an object", "[1]", false},
        {"no initialConfig object", R"({"initialConfig": 3})", false},
        {"folder not writable", R"({"initialConfig": {"port": "1"}})", true},
    };
    for (const auto& c : cases) {
        WorkTree t;
        t.writeFile("work/json/config.json", c.content);
        if (c.readOnlyFolder) chmod(t.path("work/json").c_str(), 0500);
        const Settings texts{"a", "b", "c", "d"};
        if (c.readOnlyFolder && !readOnlyFoldersStopWriting()) {
            // Written anyway (root, or Windows): the read-only case means nothing here.
            continue;
        }
        EXPECT_THROW(SettingsFile::save(texts, t.folders().settingsFile()), DataFileError) << c.name;
        EXPECT_EQ(t.readFile("work/json/config.json"), c.content) << c.name;
    }
    WorkTree t;
    const Settings texts;
    EXPECT_THROW(SettingsFile::save(texts, t.folders().settingsFile()), DataFileError);  // file missing
    EXPECT_FALSE(std::filesystem::exists(t.path("work/json/config.json")));
}

TEST(SettingsRead, StartupFailuresTable) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
    };
    // The cases run from no file at all, through text that does not parse and a wrong outer shape,
    // to single members that are absent or of the wrong type. The number 4455 is refused although
    // its digits would make a usable text.
    const Case cases[] = {
        {"missing", nullptr},
        {"not json", "{\"initialConfig\": "},
        {"top level array", "[]"},
        {"no initialConfig", R"({"x": {}})"},
        {"initialConfig not object", R"({"initialConfig": "a"})"},
        {"member missing", R"({"initialConfig": {"port": "1", "password": "", "recognitionSource": ""}})"},
        {"member a number", R"({"initialConfig": {"port": 4455, "password": "", "recognitionSource": "", "matchTime": ""}})"},
        {"member an object", R"({"initialConfig": {"port": "1", "password": {}, "recognitionSource": "", "matchTime": ""}})"},
        {"member true", R"({"initialConfig": {"port": "1", "password": "", "recognitionSource": true, "matchTime": ""}})"},
        {"invalid utf-8", "{\"initialConfig\": {\"port\": \"\xff\"}}"},
    };
    for (const auto& c : cases) {
        WorkTree t;
        if (c.content) t.writeFile("work/json/config.json", c.content);
        // Caught by hand instead of with EXPECT_THROW, since the path and the problem text are
        // checked too. Either call may be the one that throws; the failure line is reached only
        // when both accept the file.
        try {
            auto doc = SettingsFile::readDocument(t.folders().settingsFile());
            SettingsFile::validate(doc, t.folders().settingsFile());
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const DataFileError& e) {
            EXPECT_EQ(e.path(), t.folders().settingsFile()) << c.name;
            EXPECT_FALSE(e.problem().empty()) << c.name;
        }
    }
}

TEST(SettingsRead, NullReadsAsEmptyAndBlanksKept) {
    WorkTree t;
    t.writeFile("work/json/config.json",
                R"({"initialConfig": {"port": " 4455 ", "password": null, "recognitionSource": "映像", "matchTime": "　20"}})");
    auto doc = SettingsFile::readDocument(t.folders().settingsFile());
    SettingsFile::validate(doc, t.folders().settingsFile());
    EXPECT_EQ(SettingsFile::settingText(doc, "port"), " 4455 ");
    EXPECT_EQ(SettingsFile::settingText(doc, "password"), "");
    EXPECT_EQ(SettingsFile::settingText(doc, "recognitionSource"), "映像");
    EXPECT_EQ(SettingsFile::settingText(doc, "matchTime"), "　20");
    // The same four as one value, from the document and from the file.
    const Settings read{" 4455 ", "", "映像", "　20"};
    EXPECT_EQ(SettingsFile::settings(doc), read);
    EXPECT_EQ(SettingsFile::load(t.folders().settingsFile()), read);
}

// The settings map of the form and the one value: form order both ways; of
// a map with a label twice, the port and password of the last entry, the
// source and match time of the first; a label missing reads as empty.
TEST(SettingsValue, FromAndToTheSettingsMap) {
    const Settings typed{"4455", "pw", "映像", "20"};
    const SettingsMap form{{"ポート", "4455"}, {"パスワード", "pw"}, {"認識ソース", "映像"}, {"対戦時間", "20"}};
    EXPECT_EQ(typed.toMap(), form);
    struct Case {
        const char* name;
        SettingsMap map;
        Settings settings;
    };
    const Case cases[] = {
        {"the form", form, typed},
        {"empty", {}, Settings{}},
        {"other order, unknown label", {{"対戦時間", "7"}, {"x", "y"}, {"ポート", "1"}}, Settings{"1", "", "", "7"}},
        {"twice",
         {{"ポート", "1"}, {"パスワード", "a"}, {"認識ソース", "s1"}, {"対戦時間", "5"},
          {"ポート", "2"}, {"パスワード", "b"}, {"認識ソース", "s2"}, {"対戦時間", "9"}},
         Settings{"2", "b", "s1", "5"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Settings::fromMap(c.map), c.settings) << c.name;
}

// A member nested far deeper than any hand-written file loads and is written
// back as it was, without running out of stack (the writer keeps its own
// stack of open levels).
TEST(SettingsSave, DeeplyNestedExtraMemberSavesAndReadsBack) {
    constexpr int kDepth = 100000;
    std::string nested;
    nested.reserve(4 * kDepth + 16);
    for (int i = 0; i < kDepth; ++i) nested += i % 2 ? "{\"k\": " : "[";
    nested += "0";
    for (int i = kDepth - 1; i >= 0; --i) nested += i % 2 ? "}" : "]";
    WorkTree t;
    t.writeFile("work/json/config.json",
                R"({"initialConfig": {"port": "1", "password": "2", "recognitionSource": "3", "matchTime": "4"}, "deep": )" +
                    nested + "}");
    const Settings texts{"a", "b", "c", "d"};
    SettingsFile::save(texts, t.folders().settingsFile());
    EXPECT_EQ(t.readFile("work/json/config.json"),
              R"({"initialConfig": {"port": "a", "password": "b", "recognitionSource": "c", "matchTime": "d"}, "deep": )" +
                  nested + "}");
    EXPECT_EQ(SettingsFile::settingText(SettingsFile::readDocument(t.path("work/json/config.json")), "port"), "a");
}

#ifndef _WIN32
// The password never lies in a file that others may read, not even for a
// moment: a watcher that lists the folder during many saves (with a umask
// that lets new files be read by anyone, and a settings file that was 0644)
// sees every temporary file that holds bytes as owner-only.
TEST(SettingsSave, NoByteIsEverInAFileOthersMayRead) {
    WorkTree t;
    // Large enough that each write takes a moment.
    t.writeFile("work/json/config.json",
                R"({"initialConfig": {"port": "1", "password": "2", "recognitionSource": "3", "matchTime": "4"}, "pad": ")" +
                    std::string(1 << 20, 'x') + "\"}");
    const std::string folder = t.path("work/json");
    ASSERT_EQ(chmod((folder + "/config.json").c_str(), 0644), 0);
    const mode_t oldMask = umask(0);
    std::atomic<bool> done{false};
    std::atomic<int> seen{0}, exposed{0};
    std::thread watcher([&] {
        while (!done) {
            std::error_code ec;
            for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
                 it.increment(ec)) {
                if (it->path().filename() == "config.json") continue;  // the temporary files only
                struct stat st{};
                if (stat(it->path().c_str(), &st) != 0 || st.st_size == 0) continue;
                ++seen;
                if ((st.st_mode & 0077) != 0) ++exposed;
            }
        }
    });
    const Settings texts{"1", "secret", "3", "4"};
    // Until the watcher has caught a few temporary files with bytes in them.
    for (int i = 0; i < 500 && (i < 20 || seen < 3); ++i) SettingsFile::save(texts, t.folders().settingsFile());
    done = true;
    watcher.join();
    umask(oldMask);
    EXPECT_GT(seen.load(), 0);
    EXPECT_EQ(exposed.load(), 0) << "of " << seen.load() << " files seen with bytes";
}
#endif
