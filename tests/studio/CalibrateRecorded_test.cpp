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
    // picture of its screen (found by its thumbnail).
    auto indexOf = [&](const std::string& name, int from = 0) {
        for (int i = from; i < int(match.size()); ++i)
            if (match[size_t(i)].name == name) return i;
        return -1;
    };
    const int pitch = ScreenLayout::slotPitch;
    const cv::Rect mark(DemoScreens::markLeft - 4, DemoScreens::partyTop + DemoScreens::markTopInTile - 4,
                        DemoScreens::markSize + 8, DemoScreens::markSize + 8);
    // The demo match picks slots 2, 0, 5, 3: number k beside slot slotOf[k-1].
    const int slotOf[] = {2, 0, 5, 3};
    const int fourPicks = indexOf("selection, 4 picks");
    struct Step {
        const char* file;
        int picture;
        cv::Rect rect;
        bool chosenByPlace;
    };
    const Step steps[] = {
        // The bundled regions, and no template yet: no place chooses.
        {"sensyutu.jpg", indexOf("selection"), {70, 46, 690, 68}, false},
        {"sensyutuowari.jpg", indexOf("selection"), {1410, 905, 460, 110}, false},
        {"sensyutu2.jpg", indexOf("selection", indexOf("selection") + 1), {70, 46, 690, 68}, false},
        {"aitewomiru.jpg", indexOf("battle start"), {810, 390, 300, 300}, false},
        {"katimake.jpg", indexOf("result"), {450, 420, 1020, 100}, false},
        {"kousan.jpg", indexOf("surrender"), {340, 640, 1240, 100}, false},
        {"banme1.jpg", fourPicks, mark + cv::Point(0, slotOf[0] * pitch), false},
        {"banme2.jpg", fourPicks, mark + cv::Point(0, slotOf[1] * pitch), false},
        {"banme3.jpg", fourPicks, mark + cv::Point(0, slotOf[2] * pitch), false},
        {"banme4.jpg", fourPicks, mark + cv::Point(0, slotOf[3] * pitch), false},
    };
    int thumbnails = 0, drags = 0, chosen = 0, saves = 0, fits = 0;
    std::set<std::string> fitted;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.file);
        ASSERT_GE(step.picture, 0);
        if (folder->index() != step.picture) {
            const uchar* before = w->frame().data;
            strip->scrollToItem(strip->item(step.picture));
            QTest::mouseClick(strip->viewport(), Qt::LeftButton, {},
                              strip->visualItemRect(strip->item(step.picture)).center());
            ++actions;
            ++thumbnails;
            // The picture itself shown (it is read off the GUI thread), then its scores.
            ASSERT_TRUE(waitUntil([&] { return folder->index() == step.picture && w->frame().data != before; }));
            QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
            ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
        }
        const cv::Rect& r = step.rect;
        dragOnPicture(*w, QPointF(r.x + 0.5, r.y + 0.5), QPointF(r.x + r.width - 0.5, r.y + r.height - 0.5),
                      Qt::ShiftModifier);
        ++actions;
        ++drags;
        ASSERT_TRUE(w->cut().has_value()) << "view " << w->view()->width() << "x" << w->view()->height() << " from "
                                          << widgetPoint(w->view(), r.x, r.y).x() << "," << widgetPoint(w->view(), r.x, r.y).y()
                                          << " to " << widgetPoint(w->view(), r.x + r.width, r.y + r.height).x() << ","
                                          << widgetPoint(w->view(), r.x + r.width, r.y + r.height).y();
        if (step.chosenByPlace) {
            ASSERT_NE(panel->chosenTest(), nullptr);
            EXPECT_EQ(panel->chosenTest()->file, step.file);
        } else {
            EXPECT_EQ(panel->chosenTest(), nullptr);
            ASSERT_TRUE(panel->selectTemplate(step.file));
            ++actions;
            ++chosen;
        }
        ASSERT_TRUE(waitUntil([&] { return panel->saveButton()->isEnabled(); }));
        const QPoint fitAt = panel->fitButton()->mapTo(panel, QPoint());
        QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
        ++actions;
        ++saves;
        // The line saying what was saved moves no button.
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->fitButton()->mapTo(panel, QPoint()), fitAt);
        const auto& test = *TemplateCatalogue::find(step.file);
        if (fitted.insert(test.regions.front()).second) {
            ASSERT_TRUE(panel->fitButton()->isEnabled());
            QTest::mouseClick(panel->fitButton(), Qt::LeftButton);
            ++actions;
            ++fits;
        }
    }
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
