// The OBS set-up from the studio: one click on the toolbar opens the same
// dialog as the tool's; the studio has no form, so the link and the source
// chosen go into the settings file, which its live picture reads.
#include <QListWidget>
#include <QToolBar>

#include "SimObsServer.h"
#include "StudioFixture.h"
#include "files/SettingsFile.h"
#include "texts/SetupTexts.h"

TEST_F(StudioWindowTest, ObsSetupFromTheToolbarWritesTheSettingsFile) {
    SimObsServer server("studio-pw");
    server.setInputs({{"Capture card", "dshow_input"}});
    server.setScene("Scene", {"Capture card"});
    const auto jpeg = DemoScreens::toJpeg(DemoScreens::menu(), 90);
    server.setScreenshotSource("Capture card", std::string(jpeg.begin(), jpeg.end()));
    tree.writeConfig("4455", "", "", "12");
    tree.writeFile("obs/global.ini", "[OBSWebSocket]\nServerEnabled=true\nServerPort=" + server.portText() +
                                         "\nAuthRequired=true\nServerPassword=studio-pw\n");

    auto w = open(cv::Mat());
    w->obsConfigFolders = {tree.path("obs")};
    QAction* setup = action(*w, UserTexts::Setup::studioAction);
    ASSERT_NE(setup, nullptr);
    auto* bar = w->findChild<QToolBar*>(QStringLiteral("tools"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->actions().contains(setup));
    setup->trigger();
    ObsSetupDialog* d = w->obsSetupDialog();
    ASSERT_NE(d, nullptr);
    QSignalSpy surveyed(d, &ObsSetupDialog::surveyShown);
    QSignalSpy applied(d, &ObsSetupDialog::applied);
    ASSERT_TRUE(waitUntil([&] { return !surveyed.isEmpty(); }));
    ASSERT_EQ(d->sourceList()->count(), 1);
    d->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !applied.isEmpty(); }));
    const auto doc = SettingsFile::readDocument(tree.folders().settingsFile());
    EXPECT_EQ(SettingsFile::settingText(doc, "port"), server.portText());
    EXPECT_EQ(SettingsFile::settingText(doc, "password"), "studio-pw");
    EXPECT_EQ(SettingsFile::settingText(doc, "recognitionSource"), "Capture card");
    EXPECT_EQ(SettingsFile::settingText(doc, "matchTime"), "12");
    EXPECT_EQ(server.sceneItems().size(), 6u);
    d->close();
}
