// Paths shown to the user carry the system's separator; names that are not
// paths (an OBS source, a region) are shown as they are.
#include <gtest/gtest.h>

#include "texts/ShownPath.h"
#include "texts/ToolTexts.h"

namespace {

TEST(ShownPathTest, WindowsGetsBackslashesElsewhereUnchanged) {
    struct Case {
        const char* path;
        const char* windows;
    };
    const Case cases[] = {
        {"json/coordinate.json", "json\\coordinate.json"},
        {"C:/Users/ぜくユーザー/AppData/Roaming/zekuToolSV/デモ画面", "C:\\Users\\ぜくユーザー\\AppData\\Roaming\\zekuToolSV\\デモ画面"},
        {"../outputImg/outputSensyutu.jpg", "..\\outputImg\\outputSensyutu.jpg"},
        {"already\\native", "already\\native"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserTexts::nativePath(c.path, true), c.windows) << c.path;
        EXPECT_EQ(UserTexts::nativePath(c.path, false), c.path) << c.path;
    }
}

TEST(ShownPathTest, FailuresShowFilesNativelyAndNamesAsTheyAre) {
    const std::string file = UserTexts::describe(Failure(FailureKind::FileBusy, "", "../outputImg/myPokemon.jpg"));
    EXPECT_NE(file.find("「" + UserTexts::shownPath("../outputImg/myPokemon.jpg") + "」"), std::string::npos) << file;
    // A source or region name may hold a "/" that is no separator.
    const std::string source = UserTexts::describe(Failure(FailureKind::ObsRequestFailed, "", "カメラ/1", 600));
    EXPECT_NE(source.find("「カメラ/1」"), std::string::npos) << source;
    const std::string region = UserTexts::describe(Failure(FailureKind::RegionMissing, "", "a/b"));
    EXPECT_NE(region.find("「a/b」"), std::string::npos) << region;
}

}  // namespace
