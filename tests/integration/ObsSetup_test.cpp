// The OBS set-up over the simulated OBS: a streamer's own layout (a capture
// card set to 720p and the full colour range, a canvas of 1280 x 720, a
// "time" that is an image, a "record" outside the scene), and the obssetup
// command line with OBS's settings on, off and missing.
#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "DemoScreens.h"
#include "Programs.h"
#include "ScaledTimeouts.h"
#include "SimObsServer.h"
#include "TestTime.h"
#include "WorkTree.h"
#include "files/SettingsFile.h"
#include "logic/Obs.h"
#include "setup/ObsConfig.h"
#include "setup/ObsSetup.h"
#include "texts/SetupTexts.h"

namespace fs = std::filesystem;

namespace {

// One constant serves as input name, scene item, screenshot key and --source value; the simulated
// server looks things up by name, so these must stay identical.
const char* kCard = "Elgato HD60 S";

// Copied by iterator range, so zero bytes inside the JPEG don't cut the string short.
std::string jpeg(const cv::Mat& m) {
    const auto v = DemoScreens::toJpeg(m, 90);
    return std::string(v.begin(), v.end());
}

// Server and work tree are members, so each test starts from this layout again and nothing that
// apply() adds reaches the next test.
struct ObsSetupSim : ::testing::Test {
    WorkTree tree;
    SimObsServer server{"pw-7"};
    void SetUp() override {
        // The count and order matter: with five inputs here, the first one the set-up creates
        // lands at index 5, where the first test looks for it.
        server.setInputs({{"Mic", "wasapi_input_capture"},
                          {kCard, "dshow_input"},
                          {"Game", "game_capture"},
                          {"time", "image_source"},
                          {"record", "text_gdiplus_v2"}});
        // Text kinds of both platforms are on offer, so the one chosen has to depend on the system
        // the tests are built for.
        server.setInputKinds({"image_source", "text_gdiplus_v3", "text_ft2_source_v2", "dshow_input"});
        // "record" exists as an input but is left out here, which is what makes the plan add it to
        // the scene rather than create it.
        server.setScene("配信", {"Mic", kCard, "Game", "time"});
        server.setCanvas(1280, 720);
        // Each of the last two values leads to one finding for the card: 1280x720 to
        // DeviceResolution, "full" to DeviceFullRange.
        server.setStoredSettings(kCard, {{"res_type", 1}, {"resolution", "1280x720"}, {"color_range", "full"}});
        server.setStoredSettings("time", {{"file", "/home/u/clock.png"}});
        cv::Mat small;
        cv::resize(DemoScreens::menu(), small, cv::Size(1280, 720));
        server.setScreenshotSource(kCard, jpeg(small));
        // A single flat grey, so that the preview of "Game" counts as blank while the card shows a
        // real menu screen.
        server.setScreenshotSource("Game", jpeg(cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(40, 40, 40))));
    }
};

}  // namespace

// The steps build on each other: survey, preview and check run against the untouched layout, apply
// then changes it, and the second survey is only meaningful after that.
TEST_F(ObsSetupSim, PlansAddsOnceAndNamesTheSettingsToChange) {
    Obs obs(server.portText(), "pw-7", scaledTimeouts());
    ObsSetup setup(obs);
    const ScenePlan::Names names = UserTexts::Setup::outputNames();
    // The font list is passed in, so the result doesn't depend on the fonts installed on the test
    // machine.
    ObsSetup::Survey survey = setup.survey(tree.folders(), names, {"Noto Sans CJK JP"});
    EXPECT_EQ(survey.scene, "配信");
    // Of the five inputs only the two that can supply the game picture are offered; the
    // microphone, the image and the text are not.
    ASSERT_EQ(survey.choices.size(), 2u);
    EXPECT_EQ(survey.choices[0].name, kCard);
    EXPECT_EQ(survey.choices[1].name, "Game");
    using S = ScenePlan::Step;
    std::vector<S> steps;
    for (const auto& e : survey.plan) steps.push_back(e.step);
    // Three images to create, then "time", whose name is held by an input of the wrong kind, then
    // "record", which only lacks its scene item. Comparing whole vectors checks order and count
    // together.
    EXPECT_EQ(steps, (std::vector<S>{S::Create, S::Create, S::Create, S::NameTaken, S::AddToScene}));

    EXPECT_EQ(setup.preview(kCard).width, ObsSetup::previewWidth);
    EXPECT_EQ(setup.preview("Game").state, CaptureChecks::Picture::Blank);
    using K = CaptureChecks::Kind;
    std::vector<K> kinds;
    for (const auto& f : setup.check(survey, kCard)) kinds.push_back(f.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::CanvasSize, K::DeviceResolution, K::DeviceFullRange}));
    kinds.clear();
    for (const auto& f : setup.check(survey, "Game")) kinds.push_back(f.kind);
    // The canvas finding doesn't depend on the chosen source; the two device findings belong to
    // the card alone.
    EXPECT_EQ(kinds, (std::vector<K>{K::CanvasSize, K::SourceBlank}));

    const auto done = setup.apply(survey);
    ASSERT_EQ(done.size(), 5u);
    // Results line up with the plan by index: 0 to 2 are the created images, 4 is "record", and 3
    // is "time", which is left alone.
    for (int i : {0, 1, 2, 4}) EXPECT_TRUE(done[i].changed) << i;
    EXPECT_FALSE(done[3].changed);
    // Nothing that was there changed: "time" is still the image of its file.
    EXPECT_EQ(server.inputSettings("time"), nlohmann::json({{"file", "/home/u/clock.png"}}));
    const auto inputs = server.inputs();
    // Five before plus three images; "record" was already an input and adds none.
    ASSERT_EQ(inputs.size(), 8u);
    EXPECT_EQ(inputs[5].kind, "image_source");
    EXPECT_EQ(server.inputSettings(inputs[5].name)["file"], tree.path("outputImg/outputSensyutu.jpg"));
    const auto items = server.sceneItems();
    ASSERT_EQ(items.size(), 8u);  // four before, three images made, "record" added
    EXPECT_EQ(items.back().sourceName, "record");
    // Items 0 to 3 are the streamer's own, so only those from index 4 on must carry the set-up's
    // transform.
    for (std::size_t i = 4; i < items.size(); ++i) {
        EXPECT_EQ(items[i].transform.value("boundsType", ""), "OBS_BOUNDS_SCALE_INNER");
        // Right edge in canvas pixels: it must fit this 1280 canvas, not a 1920 one.
        EXPECT_LE(items[i].transform.value("positionX", 0) + items[i].transform.value("boundsWidth", 0), 1280);
    }

    // Again: nothing more.
    const ObsSetup::Survey again = setup.survey(tree.folders(), names, {"Noto Sans CJK JP"});
    // The plan need not be empty: "time" is still an image, and a taken name doesn't count as a
    // change.
    EXPECT_FALSE(ScenePlan::changesAnything(again.plan));
    for (const auto& d : setup.apply(again)) EXPECT_FALSE(d.changed);
    EXPECT_EQ(server.sceneItems().size(), 8u);
    EXPECT_EQ(server.inputs().size(), 8u);
    obs.breakRequest();
}

TEST_F(ObsSetupSim, TextInputsOfThisSystemsKindWithAJapaneseFont) {
    // Replaces the fixture's inputs, so "time" and "record" are free names and get created as
    // texts.
    server.setInputs({{kCard, "dshow_input"}});
    server.setScene("配信", {kCard});
    Obs obs(server.portText(), "pw-7", scaledTimeouts());
    ObsSetup setup(obs);
    const ObsSetup::Survey survey = setup.survey(tree.folders(), UserTexts::Setup::outputNames(), {"IPAGothic"});
#ifdef _WIN32
    EXPECT_EQ(survey.textKind, "text_gdiplus_v3");
#else
    EXPECT_EQ(survey.textKind, "text_ft2_source_v2");
#endif
    setup.apply(survey);
    const nlohmann::json time = server.inputSettings("time");
    EXPECT_EQ(time["font"]["face"], "IPAGothic");
    // The colon is the full-width one; an ASCII colon would not compare equal.
    EXPECT_EQ(time["text"], "00：00");
    EXPECT_EQ(server.inputSettings("record")["text"], "0勝0敗");
    obs.breakRequest();
}

namespace {

struct ProgramRun {
    int code = -1;
    std::string out, err;
};

// Runs the real program and collects its output. The wait blocks this thread without running its
// event loop, so the simulated server has to answer from another thread. A crash gives -1, which
// matches none of the expected codes.
ProgramRun obssetup(const QStringList& args) {
    QProcess p;
    p.start(QString::fromStdString(programPath("obssetup")), args);
    EXPECT_TRUE(p.waitForFinished(TestTime::ms(30000)));
    ProgramRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// What a user sees with OBS's settings missing, off, and on.
TEST_F(ObsSetupSim, CommandLineWithObsSettingsMissingOffAndOn) {
    // Port, empty password and source are values that the --write-settings run below must replace;
    // the "20" must survive it.
    tree.writeConfig("4455", "", "映像キャプチャデバイス", "20");
    const QStringList work = {QStringLiteral("--work"), q(tree.work())};

    // No OBS configuration at all.
    ProgramRun r = obssetup(QStringList{QStringLiteral("--obs-config"), q(tree.path("no-obs"))} + work);
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.out.find("OBS Studioの設定が見つかりません"), std::string::npos) << r.out;

    // A port given instead (the demo's simulated OBS, an OBS whose settings
    // lie elsewhere): OBS's settings are not read, so not said to be missing.
    tree.writeFile("pw.txt", "pw-7\n");
    // Without --apply nothing is added, so the later run still has the selection image to add. The
    // password file ends in a newline, which must not become part of the password.
    r = obssetup(QStringList{QStringLiteral("--obs-config"), q(tree.path("no-obs")), QStringLiteral("--port"),
                             q(server.portText()), QStringLiteral("--password-file"), q(tree.path("pw.txt"))} +
                 work);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("--port で指定したポート " + server.portText() + " に接続します"), std::string::npos) << r.out;
    // (The font line may say a font is missing: the Windows test machine has
    // no Japanese font of Windows' own.)
    EXPECT_EQ(r.out.find("OBS Studioの設定が見つかりません"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1. " + std::string(kCard)), std::string::npos) << r.out;

    // The server off in OBS's global.ini: how to turn it on.
    const std::string obsFolder = tree.path("obs-studio");
    // Port and password are the right ones, so the disabled server is the only reason for this run
    // to stop.
    tree.writeFile("obs-studio/global.ini", "[General]\nFirstRun=true\n\n[OBSWebSocket]\nFirstLoad=false\n"
                                            "ServerEnabled=false\nServerPort=" + server.portText() +
                                                "\nAuthRequired=true\nServerPassword=pw-7\n");
    r = obssetup(QStringList{QStringLiteral("--obs-config"), q(obsFolder)} + work);
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.out.find("WebSocketサーバーが無効"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("「ツール」→「WebSocketサーバー設定」で「WebSocketサーバーを有効にする」"), std::string::npos);

    // The newer form, on: its settings win over the section.
    tree.writeFile("obs-studio/plugin_config/obs-websocket/config.json",
                   R"({"auth_required":true,"server_enabled":true,"server_password":"pw-7","server_port":)" +
                       server.portText() + "}");
    // global.ini is still there with the server off, so success here shows which file was used.
    r = obssetup(QStringList{QStringLiteral("--obs-config"), q(obsFolder), QStringLiteral("--source"), q(kCard),
                             QStringLiteral("--apply"), QStringLiteral("--write-settings")} +
                 work);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("ポート " + server.portText() + "、パスワード あり(表示しません)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1. " + std::string(kCard)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("追加しました: 「ぜくぜく 選出画像」"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("「色範囲」が「フル」"), std::string::npos) << r.out;
    // Both streams are searched, because an error message could give the password away as well as
    // the normal report.
    EXPECT_EQ(r.out.find("pw-7"), std::string::npos) << "the password is never printed";
    EXPECT_EQ(r.err.find("pw-7"), std::string::npos);
    const auto doc = SettingsFile::readDocument(tree.folders().settingsFile());
    EXPECT_EQ(SettingsFile::settingText(doc, "port"), server.portText());
    EXPECT_EQ(SettingsFile::settingText(doc, "password"), "pw-7");
    EXPECT_EQ(SettingsFile::settingText(doc, "recognitionSource"), kCard);
    EXPECT_EQ(SettingsFile::settingText(doc, "matchTime"), "20");
#ifndef _WIN32
    // The file now holds the password, so only its owner may read or write it. Masking with
    // perms::all compares just the nine read, write and execute bits, which Windows doesn't keep
    // in this form.
    EXPECT_EQ(fs::status(tree.folders().settingsFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif

    // A second run adds nothing.
    r = obssetup(QStringList{QStringLiteral("--obs-config"), q(obsFolder), QStringLiteral("--apply")} + work);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.find("追加しました"), std::string::npos) << r.out;
    // Said even though "time" is still an image: a taken name isn't a missing item.
    EXPECT_NE(r.out.find("足りないものはありません"), std::string::npos) << r.out;
}
