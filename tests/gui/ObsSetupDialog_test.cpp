// The OBS set-up as a new user meets it in the tool's window: one click on
// the button beside the form opens it with the link read from OBS's own
// settings, the sources listed with their pictures, the plan and the checks;
// a second click fills the form, saves it and adds the outputs. With
// ZEKU_TEST_PICTURES set to a folder, the dialog and the window are saved
// there as pictures.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <memory>

#include "DemoScreens.h"
#include "SimObsServer.h"
#include "TestData.h"
#include "Wait.h"
#include "WorkTree.h"
#include "files/SettingsFile.h"
#include "gui/ZekuToolGui.h"
#include "texts/SetupTexts.h"

namespace {

std::string jpeg(const cv::Mat& m) {
    const auto v = DemoScreens::toJpeg(m, 90);
    return std::string(v.begin(), v.end());
}

void savePicture(QWidget* w, const char* name) {
    const QString folder = qEnvironmentVariable("ZEKU_TEST_PICTURES");
    if (folder.isEmpty()) return;
    w->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Counts a signal's emissions and keeps the last text it carried.
struct Count {
    int n = 0;
    QString last;
    void clear() { n = 0; }
    int count() const { return n; }
};
template <typename Signal>
void track(ObsSetupDialog* d, Signal signal, Count& c) {
    QObject::connect(d, signal, d, [&c](auto&&... args) {
        ++c.n;
        if constexpr (sizeof...(args) > 0) c.last = QString(args...);
    });
}

struct SetupDialogFixture : ::testing::Test {
    WorkTree tree;
    SimObsServer server{"obs-pw"};
    void SetUp() override {
        tree.writeFile("work/json/coordinate.json", kPlainRegions);
        tree.writeConfig("4455", "", "映像キャプチャデバイス", "20");
        server.setMessagePack(true);
        server.setInputs({{"Webcam", "v4l2_input"}, {"USB Video", "v4l2_input"}, {"Overlay", "image_source"}});
        server.setScene("Scene", {"USB Video", "Webcam", "Overlay"});
        server.setStoredSettings("USB Video", {{"resolution", (1280 << 16) | 720}});
        server.setScreenshotSource("USB Video", jpeg(DemoScreens::battle()));
        server.setScreenshotSource("Overlay", jpeg(cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(0, 0, 0))));
    }
    // OBS's own settings as OBS 29 writes them, in a folder of the test's.
    std::string obsConfig(bool enabled) {
        tree.writeFile("obs-studio/global.ini", "[General]\nFirstRun=true\n\n[OBSWebSocket]\nServerEnabled=" +
                                                    std::string(enabled ? "true" : "false") + "\nServerPort=" +
                                                    server.portText() + "\nAuthRequired=true\nServerPassword=obs-pw\n");
        return tree.path("obs-studio");
    }
};

}  // namespace

TEST_F(SetupDialogFixture, TwoClicksFromTheWindowSetEverythingUp) {
    ZekuToolGui w(tree.folders());
    w.obsConfigFolders = {obsConfig(true)};
    savePicture(&w, "obs-setup-window-before");
    // Beside the form; the form's four rows and the button row stay where they were.
    auto* grid = qobject_cast<QGridLayout*>(w.layout());
    ASSERT_NE(grid, nullptr);
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(w.butObsSetup), &row, &column, &rows, &columns);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(grid->itemAtPosition(1, 2)->widget(), w.dicTxtBox[0].second);

    w.butObsSetup->click();
    ObsSetupDialog* d = w.obsSetupDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->linkLabel()->text().toStdString().find("ポート " + server.portText() + "、パスワード あり(表示しません)"),
              std::string::npos);
    EXPECT_FALSE(d->linkLabel()->text().contains(QStringLiteral("obs-pw")));
    Count previews, checks, applied;
    track(d, &ObsSetupDialog::previewShown, previews);
    track(d, &ObsSetupDialog::checksShown, checks);
    track(d, &ObsSetupDialog::applied, applied);
    ASSERT_TRUE(waitUntil([&] { return previews.count() == 3 && checks.count() >= 1; }));
    ASSERT_EQ(d->sourceList()->count(), 3);
    EXPECT_TRUE(d->sourceList()->item(0)->text().startsWith(QStringLiteral("Webcam")));
    EXPECT_TRUE(d->sourceList()->item(1)->text().startsWith(QStringLiteral("USB Video")));
    EXPECT_TRUE(d->planText()->toPlainText().contains(QStringLiteral("追加: 画像ソース「ぜくぜく 選出画像」")));
    // The first capture device has no picture: that is what the checks say.
    EXPECT_TRUE(d->checkText()->toPlainText().contains(QStringLiteral("「Webcam」の映像をOBSが出せません")))
        << d->checkText()->toPlainText().toStdString();

    // The user picks the card that shows the game; its 720p setting is named.
    checks.clear();
    d->sourceList()->setCurrentRow(1);
    ASSERT_TRUE(waitUntil([&] { return checks.count() >= 1; }));
    EXPECT_TRUE(d->checkText()->toPlainText().contains(QStringLiteral("1280 x 720 に設定されています")))
        << d->checkText()->toPlainText().toStdString();
    d->resize(720, 940);  // the test platform's screen is smaller than a desktop's
    savePicture(d, "obs-setup-dialog");

    d->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return applied.count() == 1; }));
    EXPECT_EQ(w.dicTxtBox[0].second->text().toStdString(), server.portText());
    EXPECT_EQ(w.dicTxtBox[1].second->text(), QStringLiteral("obs-pw"));
    EXPECT_EQ(w.dicTxtBox[2].second->text(), QStringLiteral("USB Video"));
    const auto doc = SettingsFile::readDocument(tree.folders().settingsFile());
    EXPECT_EQ(SettingsFile::settingText(doc, "recognitionSource"), "USB Video");
    EXPECT_EQ(SettingsFile::settingText(doc, "matchTime"), "20");
    EXPECT_EQ(server.sceneItems().size(), 8u);
    EXPECT_TRUE(d->planText()->toPlainText().contains(QStringLiteral("追加しました: 「time」")));
    savePicture(d, "obs-setup-dialog-done");
    savePicture(&w, "obs-setup-window");

    // Again: nothing more is added.
    applied.clear();
    d->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return applied.count() == 1; }));
    EXPECT_EQ(server.sceneItems().size(), 8u);
    EXPECT_FALSE(d->planText()->toPlainText().contains(QStringLiteral("追加しました")));
    d->close();
}

// No OBS settings on this machine (the demo, a portable OBS): the dialog
// says so, says it tries the tool's own port instead, and lists what that
// OBS has; it does not tell the user to install OBS and stop there.
TEST_F(SetupDialogFixture, NoObsSettingsTriesTheToolsOwnLink) {
    ObsSetupDialog d(tree.folders(), {server.portText(), "obs-pw", "USB Video"}, nullptr, nullptr,
                     {tree.path("nothing-here")});
    const std::string link = d.linkLabel()->text().toStdString();
    EXPECT_NE(link.find("OBS Studioの設定が見つかりません"), std::string::npos) << link;
    EXPECT_NE(link.find("ツールの設定のポート " + server.portText() + " とパスワードで接続してみます"), std::string::npos)
        << link;
    EXPECT_EQ(link.find("obs-pw"), std::string::npos);
    Count previews;
    track(&d, &ObsSetupDialog::previewShown, previews);
    ASSERT_TRUE(waitUntil([&] { return previews.count() == 3; }));
    EXPECT_EQ(d.sourceList()->count(), 3);
    EXPECT_TRUE(d.applyButton()->isEnabled());
}

// OBS's server off: the dialog says how to turn it on; with the form's own
// port pointing at nothing, it says it could not connect.
TEST_F(SetupDialogFixture, ServerOffAndNoObsSettingsSaySo) {
    struct Case {
        const char* name;
        bool config;
        const char* says;
    };
    const Case cases[] = {
        {"server off", true, "「WebSocketサーバーを有効にする」にチェックを入れ"},
        {"no OBS settings", false, "OBS Studioの設定が見つかりません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObsSetupDialog d(tree.folders(), {"1", "", ""}, nullptr, nullptr,
                         {c.config ? obsConfig(false) : tree.path("nothing-here")});
        EXPECT_TRUE(d.linkLabel()->text().contains(QString::fromUtf8(c.says))) << d.linkLabel()->text().toStdString();
        EXPECT_EQ(d.obsReading().state, c.config ? ObsConfig::State::ServerOff : ObsConfig::State::NotInstalled);
        Count failed;
        track(&d, &ObsSetupDialog::failed, failed);
        ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
        EXPECT_TRUE(failed.last.startsWith(QStringLiteral("OBSに接続できませんでした。"))) << failed.last.toStdString();
        EXPECT_FALSE(d.applyButton()->isEnabled());
        if (c.config) {
            d.resize(720, 880);
            savePicture(&d, "obs-setup-server-off");
        }
    }
}

// Closing the dialog while OBS leaves a request unanswered ends at once:
// the link's wait is cancelled, not waited out (the request's own limit is
// ten seconds).
TEST_F(SetupDialogFixture, ClosingWhileObsDoesNotAnswerDoesNotWait) {
    SimObsFaults silent;
    silent.neverAnswer = "GetVideoSettings";
    server.setFaults(silent);
    auto d = std::make_unique<ObsSetupDialog>(tree.folders(), ObsSetupDialog::Form{}, nullptr, nullptr,
                                              std::vector<std::string>{obsConfig(true)});
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("GetVideoSettings") == 1; }));
    const auto t0 = std::chrono::steady_clock::now();
    d.reset();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, 2000) << "the dialog waited " << ms << " ms for OBS";
}
