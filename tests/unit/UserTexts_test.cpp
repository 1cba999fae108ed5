// The words of every message box, over every kind of failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Programs.h"
#include "other/Const.h"
#include "texts/ShownPath.h"
#include "texts/StudioTexts.h"
#include "texts/ToolTexts.h"

namespace {

// Every kind, in declaration order (the enumeration is contiguous).
std::vector<FailureKind> allKinds() {
    std::vector<FailureKind> kinds;
    // The bounds are the first and last enumerators. A kind added between them is covered at once;
    // one added outside them needs a new bound here.
    for (int k = int(FailureKind::ObsUnreachable); k <= int(FailureKind::Internal); ++k)
        kinds.push_back(FailureKind(k));
    return kinds;
}

// A text that ends in a full stop, holds Japanese, and keeps no word of
// English: letters only in "OBS", "JPEG" and the subject given (as it is,
// or as a path is shown on this system).
void expectJapaneseSentence(std::string text, const std::string& subject) {
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("。"), std::string::npos) << text;
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        << text;
    // Names as OBS's own Japanese menus write them.
    for (const std::string& allowed :
         {subject, UserTexts::shownPath(subject), std::string("OBS"), std::string("JPEG"), std::string("WebSocket")})
        for (size_t at; !allowed.empty() && (at = text.find(allowed)) != std::string::npos;)
            text.erase(at, allowed.size());
    EXPECT_FALSE(std::regex_search(text, std::regex("[A-Za-z]{2,}"))) << text;
}

// Whether a line of source holds Japanese (kana, the CJK ideographs, or the
// Japanese punctuation) in UTF-8, outside a comment of its own line or at
// its end.
bool holdsJapanese(std::string line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line.compare(first, 2, "//") == 0) return false;
    const std::size_t comment = line.find(" // ");
    if (comment != std::string::npos) line.resize(comment);
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const auto lead = static_cast<unsigned char>(line[i]), next = static_cast<unsigned char>(line[i + 1]);
        if ((lead == 0xE3 && next >= 0x80 && next <= 0x83) || (lead >= 0xE4 && lead <= 0xE9)) return true;
    }
    return false;
}

}  // namespace

// The programs' words live in src/texts; the only others are the form's
// label texts in Const, which are also the settings map's keys. The shipped
// programs are in src, and beside the development tools the OBS set-up's
// command line and the demo's simulated OBS.
TEST(UserTexts, EveryJapaneseTextOfTheProgramsIsInTheTextsFolder) {
    namespace fs = std::filesystem;
    const fs::path root = sourcePath(".");
    std::vector<std::string> outside;
    int files = 0;
    for (const char* folder : {"src", "tools/obssetup", "tools/simobs", "tools/sim"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file()) continue;
            ++files;
            const std::string relative = entry.path().lexically_relative(root).lexically_normal().generic_string();
            const std::string ext = entry.path().extension().string();
            if (relative.rfind("src/texts/", 0) == 0 || relative == "src/other/Const.h" || (ext != ".cpp" && ext != ".h"))
                continue;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n)
                if (holdsJapanese(line)) outside.push_back(relative + ":" + std::to_string(n) + ": " + line);
        }
    }
    EXPECT_GT(files, 100);
    for (const auto& l : outside) ADD_FAILURE() << l;
}

TEST(UserTexts, EveryKindHasItsOwnJapaneseSentenceWithoutTheTechnicalText) {
    const std::string technical = "cv::Exception: Assertion failed (size.width > 0) strerror: No space left";
    std::vector<std::string> seen;
    for (FailureKind kind : allKinds()) {
        SCOPED_TRACE(int(kind));
        // Each kind gets the same arguments, whether or not its sentence uses them, so two equal
        // texts below can only mean two kinds sharing a sentence.
        const Failure f(kind, technical, "outputImg/x.jpg", 702, "必要な値がありません");
        const std::string text = UserTexts::describe(f);
        expectJapaneseSentence(text, "outputImg/x.jpg");
        EXPECT_EQ(text.find("Assertion"), std::string::npos) << text;
        for (const std::string& other : seen) EXPECT_NE(text, other);  // one sentence per kind
        seen.push_back(text);
        // The boxes built around it carry it whole, and only Japanese besides.
        for (const std::string& box : {UserTexts::recognitionStopped(f), UserTexts::startFailed(f),
                                       UserTexts::startupFailed(f), UserTexts::saveFailed(f)}) {
            EXPECT_NE(box.find(text), std::string::npos) << box;
            // The whole box is checked again, which holds the words around the description to the
            // same rule.
            expectJapaneseSentence(box, "outputImg/x.jpg");
        }
    }
}

TEST(UserTexts, SentencesNameWhatTheFailureCarries) {
    const struct {
        Failure failure;
        std::vector<std::string> parts;
    } cases[] = {
        {Failure(FailureKind::ObsRequestFailed, "", "映像キャプチャデバイス", 702), {"映像キャプチャデバイス", "702"}},
        {Failure(FailureKind::DiskFull, "", "../outputImg/outputSensyutu.jpg"),
         {UserTexts::shownPath("../outputImg/outputSensyutu.jpg")}},
        {Failure(FailureKind::RegionFileUnusable, "", "json/coordinate.json", 0, "領域 \"banme1\" がありません"),
         {UserTexts::shownPath("json/coordinate.json"), "領域 \"banme1\" がありません"}},
        {Failure(FailureKind::MatchTimeInvalid, "", "20分"), {"「20分」"}},
        {Failure(FailureKind::FrameWrongSize, ""), {"1920 x 1080"}},
    };
    for (const auto& c : cases)
        for (const std::string& part : c.parts)
            EXPECT_NE(UserTexts::describe(c.failure).find(part), std::string::npos) << UserTexts::describe(c.failure);
}

TEST(UserTexts, ConnectionMessageIsExactAndGainsACauseLineWhenTheCauseIsKnown) {
    EXPECT_STREQ(Const::connectionMessage,
                 "OBSに接続できませんでした。\nポート、パスワードが誤っている可能性があります。\n"
                 "停止ボタンを押して、ポートとパスワードを確認してください。");
    EXPECT_STREQ(Const::errorTitle, "エラー");
    const FailureKind causes[] = {FailureKind::ObsUnreachable, FailureKind::ObsPortInvalid,
                                  FailureKind::ObsWrongPassword, FailureKind::ObsClosed,
                                  FailureKind::ObsNoAnswer,      FailureKind::ObsMessageTooLarge,
                                  FailureKind::ObsProtocol};
    std::vector<std::string> lines;
    for (FailureKind kind : allKinds()) {
        const bool isCause = std::find(std::begin(causes), std::end(causes), kind) != std::end(causes);
        const std::string line = UserTexts::causeLine(kind);
        if (!isCause) {
            EXPECT_EQ(line, "") << int(kind);
            EXPECT_EQ(UserTexts::connectionMessageFor(kind), Const::connectionMessage) << int(kind);
            continue;
        }
        expectJapaneseSentence(line, "");
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(UserTexts::connectionMessageFor(kind), std::string(Const::connectionMessage) + "\n" + line);
        for (const std::string& other : lines) EXPECT_NE(line, other);
        lines.push_back(line);
    }
    EXPECT_NE(UserTexts::causeLine(FailureKind::ObsWrongPassword).find("パスワード"), std::string::npos);
    EXPECT_NE(UserTexts::causeLine(FailureKind::ObsPortInvalid).find("ポート"), std::string::npos);
    EXPECT_NE(UserTexts::causeLine(FailureKind::ObsUnreachable).find("WebSocketサーバー"), std::string::npos);
}

// The studio's live view keeps the tool's port and password: a failure
// that either could cause says where they are set, and no other does.
TEST(UserTexts, TheLiveViewNamesTheToolsSettingsForTheLinkFailuresOnly) {
    const std::string note = "ポートとパスワードは、ツール本体で保存した設定を使います。";
    const FailureKind settings[] = {FailureKind::ObsUnreachable, FailureKind::ObsPortInvalid,
                                    FailureKind::ObsWrongPassword, FailureKind::ObsNotIdentified};
    for (FailureKind kind : allKinds()) {
        const bool named = std::find(std::begin(settings), std::end(settings), kind) != std::end(settings);
        const std::string text = UserTexts::StudioPicture::liveFailed(Failure(kind, ""));
        EXPECT_EQ(text.find(note) != std::string::npos, named) << int(kind);
    }
}
