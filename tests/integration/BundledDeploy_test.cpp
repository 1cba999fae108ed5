// The bundled deployment folder: its settings start the window, and its
// region file and templates recognise the demo screens.
#include <filesystem>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "DemoScreens.h"
#include "ErrorLog.h"
#include "Programs.h"
#include "WorkTree.h"
#include "gui/ZekuToolGui.h"
#include "logic/Logic.h"

namespace fs = std::filesystem;

TEST(BundledDeploy, DemoDataRecognisesADemoMatch) {
    WorkTree tree;
    fs::copy(sourcePath("deploy"), tree.root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ZekuToolGui window(tree.folders());  // the bundled settings and region file start the tool
    EXPECT_EQ(window.dicTxtBox[0].second->text(), QStringLiteral("4460"));

    ErrorLog errors;
    Logic logic(errors.sink(), tree.folders());
    logic.battleEndPause = std::chrono::milliseconds(0);
    struct Step {
        cv::Mat screen;
        Situation after;
    };
    const Step steps[] = {
        {DemoScreens::menu(), Situation::FLAT},
        {DemoScreens::selection({}), Situation::SENSYUTU},
        {DemoScreens::selection({3, 1}), Situation::SENSYUTU},  // strip of two tiles
        {DemoScreens::selectionEnd(), Situation::BEFOREBATTLE},
        {DemoScreens::battleStart(), Situation::BATTLE},
        {DemoScreens::battle(), Situation::BATTLE},
        {DemoScreens::result(), Situation::MATCHING},
        {DemoScreens::selection({}, true), Situation::SENSYUTU},
        {DemoScreens::selectionEnd(), Situation::BEFOREBATTLE},
        {DemoScreens::battleStart(), Situation::BATTLE},
        {DemoScreens::surrender(), Situation::MATCHING},
    };
    int i = 0;
    for (const auto& s : steps) {
        logic.recognition().setImg(DemoScreens::jpegRoundTrip(s.screen));
        logic.recognizeGamen();
        EXPECT_EQ(logic.step().state.situation, s.after) << "step " << i++;
    }
    // The second selection showed no picks after two: the strip went black, 1 x 106.
    EXPECT_EQ(logic.step().state.sensyutuPoke, (std::array<int, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(cv::imread(tree.path("outputImg/outputSensyutu.jpg")).size(), cv::Size(1, 106));
    EXPECT_TRUE(fs::exists(tree.path("outputImg/opoPokemon.jpg")));
}
