// The whole first evening, by the GUI alone: one demo match recorded with
// 「記録」 from the simulated OBS, then the demo calibrated from that folder
// as the manual says (a thumbnail, a drag, a choice where the place leaves
// one, a save, a fit), saved; the tool's recognition replayed over the
// recorded folder with that calibration gives the same states, picks and
// strip bytes as with the shipped one (deploy/work, deploy/recogImg).
//
// The start: the bundled region file (the demo's values) and no template at
// all (their folders are there, empty); the templates are all cut in the
// studio.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <QPushButton>

#include "CalibrationFlow.h"
#include "MatchPlayer.h"
#include "Programs.h"
#include "Replay.h"
#include "StudioFixture.h"
#include "Wait.h"
#include "calibration/Checklist.h"
#include "calibration/RobustnessReport.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateCatalogue.h"
#include "studio/ChecklistPanel.h"
#include "studio/PictureSource.h"
#include "studio/TemplatePanel.h"
#include "studio/ThumbnailStrip.h"
#include "texts/StudioTexts.h"

namespace fs = std::filesystem;
using namespace MatchPlay;

namespace {

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file a replay wrote, by name, with its bytes.
std::map<std::string, std::string> outputs(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(fs::u8path(dir)))
        if (e.is_regular_file()) out[e.path().filename().u8string()] = bytesOf(e.path());
    return out;
}

class CalibrateRecordedTest : public StudioWindowTest {
protected:
    void SetUp() override {
        StudioWindowTest::SetUp();
        tree.writeConfig(player.server.portText(), "pw", kSource, "20");
        // The bundled region file, and no template.
        fs::copy_file(fs::u8path(sourcePath("deploy/work/json/coordinate.json")),
                      fs::u8path(tree.folders().regionFile()), fs::copy_options::overwrite_existing);
        // The template folders stay, as the zip has them; their files go.
        for (const auto& e : fs::recursive_directory_iterator(fs::u8path(tree.path("recogImg"))))
            if (e.is_regular_file()) removed.push_back(e.path());
        for (const auto& p : removed) fs::remove(p);
        ASSERT_FALSE(removed.empty());
    }
    std::vector<fs::path> removed;
    MatchPlayer player;
};

TEST_F(CalibrateRecordedTest, ARecordedMatchCalibratesTheDemoAndReplaysAsTheShippedCalibration) {
    int actions = 0;
    auto w = open(cv::Mat());
    w->recordLimits.minGap = kMinGap;
    w->checklistPanel()->setPause(50);
    TemplatePanel* panel = w->templatePanel();
    panel->confirm = [&](const QString&) {
        ++actions;  // はい (none is asked: every template is new)
        return true;
    };

    // 1. The screenshots: 「OBSから取り込む」, 「記録」, one match, 「記録」.
    action(*w, UserTexts::Studio::live)->trigger();
    ++actions;
    auto* live = dynamic_cast<LiveSource*>(w->source());
    ASSERT_NE(live, nullptr);
    live->setInterval(kInterval);
    ASSERT_TRUE(waitUntil([&] { return !w->frame().empty(); }));
    w->recordAction()->trigger();
    ++actions;
    player.play();
    ASSERT_TRUE(waitUntil([&] { return player.over(2 * requestsPerUnit); }, 60000));
    w->recordAction()->trigger();
    ++actions;
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<FolderSource*>(w->source()) != nullptr; }));
    auto* folder = dynamic_cast<FolderSource*>(w->source());
    ThumbnailStrip* strip = w->thumbnails();
    ASSERT_TRUE(waitUntil([&] { return strip->loaded() == folder->count(); }));
    const auto match = DemoScreens::match();
    ASSERT_EQ(folder->count(), int(match.size()));
    const std::string recorded = folder->folder().toStdString();
    const int recordActions = actions;

    // 2. Each template cut where the demo's own was cut, from the recorded
    // picture of its screen (found by its thumbnail). The demo match picks
    // slots 2, 0, 5, 3.
    int thumbnails = 0;
    CalibrationFlow::Counts counts;
    std::set<std::string> fitted;
    for (const CalibrationFlow::Cut& cut : CalibrationFlow::demoCuts({2, 0, 5, 3})) {
        SCOPED_TRACE(cut.file);
        const int picture = CalibrationFlow::screenOf(match, cut);
        ASSERT_GE(picture, 0);
        if (folder->index() != picture) {
            const uchar* before = w->frame().data;
            strip->scrollToItem(strip->item(picture));
            QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->visualItemRect(strip->item(picture)).center());
            ++actions;
            ++thumbnails;
            // The picture itself shown (it is read off the GUI thread), then its scores.
            ASSERT_TRUE(waitUntil([&] { return folder->index() == picture && w->frame().data != before; }));
            QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
            ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
        }
        CalibrationFlow::cutChooseSaveFit(*w, cut, fitted, counts);
        ASSERT_FALSE(HasFatalFailure());
    }
    actions += counts.actions();
    const int drags = counts.drags, chosen = counts.chosen, saves = counts.saves, fits = counts.fits;
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    ++actions;
    EXPECT_FALSE(w->document().modified());
    EXPECT_TRUE(errors.empty());
    std::cout << "[ measured ] calibrating the demo from a recorded match: " << actions << " actions ("
              << recordActions << " to record, " << thumbnails << " thumbnails, " << drags << " drags, " << chosen
              << " list choices, " << saves << " saves, " << fits << " fits, 1 Ctrl+S)\n";
    EXPECT_EQ(recordActions, 3);
    EXPECT_EQ(thumbnails, 6);
    EXPECT_EQ(chosen, 10);
    EXPECT_EQ(actions, 3 + 6 + 10 + 10 + 10 + 6 + 1);

    // The checklist over the recorded folder: every template there and
    // matching, nothing unsaved.
    w->checklistPanel()->refresh();
    ASSERT_TRUE(waitUntil([&] { return !w->checklistPanel()->looking(); }, 60000));
    for (const auto& item : w->checklistPanel()->items()) {
        std::cout << "[ checklist ] " << UserTexts::Checklist::itemText(item) << "\n";
        EXPECT_TRUE(item.kind != Checklist::Kind::TemplateMissing && item.kind != Checklist::Kind::ScreenshotMissing &&
                    item.kind != Checklist::Kind::ScreenshotNotMatching && item.kind != Checklist::Kind::UnsavedChanges)
            << UserTexts::Checklist::itemText(item);
    }
    w.reset();

    // 3. Replayed over the recorded folder: the new calibration and the
    // shipped one see the same match.
    const auto frames = Replay::collectFrames({recorded});
    ASSERT_EQ(frames.size(), match.size());
    std::ostringstream log;
    const std::string mineOut = tree.path("replay-new"), shippedOut = tree.path("replay-shipped");
    const auto mine = Replay(tree.work(), mineOut).run(frames, log);
    const auto shipped = Replay(sourcePath("deploy/work"), shippedOut).run(frames, log);
    ASSERT_EQ(mine.size(), frames.size());
    ASSERT_EQ(shipped.size(), frames.size());
    std::set<Situation> seen;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(match[i].name);
        EXPECT_EQ(mine[i].before, shipped[i].before);
        EXPECT_EQ(mine[i].after, shipped[i].after);
        EXPECT_EQ(mine[i].picks, shipped[i].picks);
        EXPECT_EQ(mine[i].stopped, shipped[i].stopped);
        EXPECT_EQ(mine[i].stopped, "");
        seen.insert(mine[i].after);
    }
    EXPECT_EQ(shipped.back().picks, (std::array<int, 4>{2, 0, 5, 3}));
    EXPECT_GE(seen.size(), 4u);  // the match goes through its states
    const auto a = outputs(mineOut), b = outputs(shippedOut);
    ASSERT_TRUE(b.count("outputSensyutu.jpg"));
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : b) {
        ASSERT_TRUE(a.count(name)) << name;
        EXPECT_TRUE(a.at(name) == bytes) << name << " differs";
    }
    std::cout << "[ measured ] replay of " << frames.size() << " recorded pictures: states, picks and "
              << b.size() << " output files (the strip among them) the same as the shipped calibration\n";
}

}  // namespace
