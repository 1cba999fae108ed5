// The first evening on a capture nobody calibrated for, by the GUI alone:
// a match drawn in a layout of its own (every banner, pick mark, party,
// result, surrender, win and loss sign elsewhere, in other sizes and colours
// than the demo's) played by the simulated OBS, recorded with 「記録」, then
// calibrated with 「ガイド付きで調整」 in the real window at its first size on
// a 1366 x 768 screen, from the bundled region file with no template at all.
// The folder replayed with the result gives the layout's answer key (states
// and picks per picture) and the same bytes of the pick strip and the party
// crops as the layout's own regions give. The user's actions are counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "MatchPlayer.h"
#include "Programs.h"
#include "Replay.h"
#include "StudioFixture.h"
#include "Wait.h"
#include "calibration/GuidedCalibration.h"
#include "calibration/RobustnessReport.h"
#include <opencv2/imgcodecs.hpp>
#include "logic/ScreenLayout.h"
#include "studio/ChecklistPanel.h"
#include "studio/GuidePanel.h"
#include "studio/PictureSource.h"
#include "studio/TemplatePanel.h"
#include "studio/ThumbnailStrip.h"
#include "texts/GuideTexts.h"
#include "texts/StudioTexts.h"

namespace fs = std::filesystem;
namespace G = GuidedCalibration;
using namespace MatchPlay;

namespace {

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the user did, by kind.
struct Actions {
    int clicks = 0, drags = 0, keys = 0, thumbnails = 0, listChoices = 0;
    int total() const { return clicks + drags + keys + thumbnails + listChoices; }
};

class GuidedCalibrationTest : public StudioWindowTest {
protected:
    void SetUp() override {
        StudioWindowTest::SetUp();
        tree.writeConfig(player.server.portText(), "pw", kSource, "20");
        // The bundled region file, and no template (their folders stay).
        fs::copy_file(fs::u8path(sourcePath("deploy/work/json/coordinate.json")),
                      fs::u8path(tree.folders().regionFile()), fs::copy_options::overwrite_existing);
        std::vector<fs::path> removed;
        for (const auto& e : fs::recursive_directory_iterator(fs::u8path(tree.path("recogImg"))))
            if (e.is_regular_file()) removed.push_back(e.path());
        for (const auto& p : removed) fs::remove(p);
        ASSERT_FALSE(removed.empty());
    }
    const DemoScreens::Layout& layout = DemoScreens::Layout::unseen();
    MatchPlayer player{DemoScreens::Layout::unseen()};
};

// The name of the screen of the match a step's picture should show.
std::string screenOf(const G::Step& step) {
    using ScreenStep::Test;
    if (step.kind == G::StepKind::Party) return "selection";
    if (step.kind == G::StepKind::PickNumbers) return "selection, 4 picks";
    switch (step.test->screen) {
        case Test::Sensyutu:
        case Test::SensyutuOwari: return "selection";
        case Test::Sensyutu2: return "selection";
        case Test::Aitewomiru: return "battle start";
        case Test::Katimake: return "result";
        case Test::Kousan: return "surrender";
        case Test::Win: return "win";
        case Test::Loss: return "loss";
    }
    return "";
}

cv::Rect cutOf(const DemoScreens::Layout& l, const G::Step& step) {
    using ScreenStep::Test;
    switch (step.test->screen) {
        case Test::Sensyutu:
        case Test::Sensyutu2: return l.bannerCut;
        case Test::SensyutuOwari: return l.owariCut;
        case Test::Aitewomiru: return l.vsCut;
        case Test::Katimake: return l.resultCut;
        case Test::Kousan: return l.kousanCut;
        case Test::Win: return l.winCut;
        case Test::Loss: return l.lossCut;
    }
    return {};
}

TEST_F(GuidedCalibrationTest, AnUnseenLayoutRecordedAndGuidedReplaysAsItsAnswerKey) {
    const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR");
    // Measured with a desktop's font (Sans Serif 9 point, as under X), as
    // the window's first size is.
    const QFont before = QApplication::font();
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{before};

    auto w = std::make_unique<StudioWindow>(tree.folders());
    w->showError = [this](const QString& m) { errors.push_back(m); };
    // The first size on a 1366 x 768 screen with a taskbar of 40 pixels.
    w->fitTo(QRect(0, 0, 1366, 728));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->recordLimits.minGap = kMinGap;
    w->checklistPanel()->setPause(50);
    Actions did;
    w->templatePanel()->confirm = [&](const QString&) {
        ++did.clicks;  // はい (none is asked: every template is new)
        return true;
    };

    // 1. 「OBSから取り込む」, 「記録」, one match, 「記録」.
    action(*w, UserTexts::Studio::live)->trigger();
    ++did.clicks;
    auto* live = dynamic_cast<LiveSource*>(w->source());
    ASSERT_NE(live, nullptr);
    live->setInterval(kInterval);
    ASSERT_TRUE(waitUntil([&] { return !w->frame().empty(); }));
    w->recordAction()->trigger();
    ++did.clicks;
    player.play();
    ASSERT_TRUE(waitUntil([&] { return player.over(2 * requestsPerUnit); }, 60000));
    w->recordAction()->trigger();
    ++did.clicks;
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<FolderSource*>(w->source()) != nullptr; }));
    auto* folder = dynamic_cast<FolderSource*>(w->source());
    ThumbnailStrip* strip = w->thumbnails();
    ASSERT_TRUE(waitUntil([&] { return strip->loaded() == folder->count(); }));
    const auto match = DemoScreens::match(layout);
    // 「記録」 caught every screen of the match, each new pick number among them.
    // Which screen of the match each recorded picture shows: the nearest, in
    // the match's order (the two rounds repeat some screens exactly).
    const std::string recorded = folder->folder().toStdString();
    const auto pictures = RobustnessReport::picturesIn(recorded);
    std::vector<int> shows;
    std::vector<bool> caught(match.size(), false);
    for (const auto& path : pictures) {
        const cv::Mat pic = cv::imread(path);
        const int from = shows.empty() ? 0 : shows.back();
        int best = from;
        double bestDistance = -1;
        for (int i = from; i < int(match.size()); ++i) {
            const double d = cv::norm(pic, match[std::size_t(i)].picture, cv::NORM_L1);
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        shows.push_back(best);
        caught[std::size_t(best)] = true;
    }
    // 「記録」 caught every screen of the match, each new pick number among them.
    std::string missed;
    for (std::size_t i = 0; i < match.size(); ++i)
        if (!caught[i]) missed += " " + std::to_string(i) + " (" + match[i].name + ")";
    EXPECT_EQ(folder->count(), int(match.size())) << "missed:" << missed;
    const int recordActions = did.total();

    // 2. The guide.
    w->guideAction()->trigger();
    ++did.clicks;
    GuidePanel* guide = w->guidePanel();
    ASSERT_TRUE(w->guided());
    // The picture is the work area: at least 60 % of the window's width.
    QCoreApplication::processEvents();
    EXPECT_GE(w->view()->width() * 10, w->width() * 6) << w->view()->width() << " of " << w->width();
    // The steps are listed whole, without scrolling.
    EXPECT_EQ(guide->stepList()->count(), int(G::steps().size()));
    EXPECT_EQ(guide->stepList()->verticalScrollBar()->maximum(), 0);

    auto shot = [&](const QString& name) {
        // Nothing of the guide is cut off: the step list shows whole.
        QCoreApplication::processEvents();
        if (!guide->finished())
            EXPECT_EQ(guide->stepList()->visibleRegion().boundingRect().height(), guide->stepList()->height()) << name.toStdString();
        if (dir) w->grab().save(QString::fromUtf8(dir) + QStringLiteral("/Guide-%1.png").arg(name));
    };
    // The recorded picture of a screen of the match, in the first round or
    // the second.
    auto indexOf = [&](const std::string& name, bool second) {
        for (int i = 0; i < int(shows.size()); ++i) {
            const int screen = shows[std::size_t(i)];
            if (match[std::size_t(screen)].name == name && (screen >= int(match.size()) / 2) == second) return i;
        }
        return -1;
    };
    // Waits for the step's picture to be shown and looked at; clicks the
    // right thumbnail when the guide offered another.
    auto settle = [&](const G::Step& step) {
        EXPECT_TRUE(waitUntil([&] { return !guide->waiting(); }, 60000));
        const bool second = step.test && (step.test->screen == ScreenStep::Test::Sensyutu2 ||
                                          step.test->screen == ScreenStep::Test::Kousan ||
                                          step.test->screen == ScreenStep::Test::Loss);
        const int want = indexOf(screenOf(step), second);
        ASSERT_GE(want, 0) << "not recorded";
        EXPECT_EQ(folder->index(), want) << "the guide offered " << match[std::size_t(shows[std::size_t(folder->index())])].name;
        if (folder->index() != want) {
            const uchar* was = w->frame().data;
            strip->scrollToItem(strip->item(want));
            QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->visualItemRect(strip->item(want)).center());
            ++did.thumbnails;
            EXPECT_TRUE(waitUntil([&] { return folder->index() == want && w->frame().data != was; }));
            EXPECT_TRUE(waitUntil([&] { return !guide->waiting(); }, 60000));
        }
    };
    auto drag = [&](const cv::Rect& r) {
        dragOnPicture(*w, QPointF(r.x + 0.5, r.y + 0.5), QPointF(r.x + r.width - 0.5, r.y + r.height - 0.5));
        ++did.drags;
    };
    auto enter = [&] {
        EXPECT_TRUE(guide->confirmButton()->isEnabled());
        QTest::keyClick(w.get(), Qt::Key_Return);
        ++did.keys;
    };
    const int pickSlots[] = {2, 0, 5, 3};  // the match picks slots 2, 0, 5, 3
    for (int s = 0; s < int(G::steps().size()); ++s) {
        const G::Step& step = G::steps()[std::size_t(s)];
        SCOPED_TRACE(UserTexts::Guide::stepName(step));
        ASSERT_EQ(guide->stepIndex(), s);
        settle(step);
        switch (step.kind) {
            case G::StepKind::Screen:
                drag(cutOf(layout, step));
                ASSERT_TRUE(w->cut().has_value());
                shot(QStringLiteral("%1-%2").arg(s + 1).arg(QString::fromStdString(step.test->file)));
                enter();
                break;
            case G::StepKind::Party:
                ASSERT_TRUE(waitUntil([&] { return guide->confirmButton()->isEnabled(); }, 60000));
                shot(QStringLiteral("%1-party").arg(s + 1));
                enter();
                break;
            case G::StepKind::PickNumbers:
                for (int k = 1; k <= 4; ++k) {
                    ASSERT_EQ(guide->nextPick(), k);
                    drag(layout.markCut + cv::Point(0, ScreenLayout::slotPitch * pickSlots[k - 1]));
                    if (k == 1) shot(QStringLiteral("%1-picks").arg(s + 1));
                    enter();
                }
                break;
        }
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front().toStdString());
    }

    // 3. The end: the replay of the folder, and what is left.
    ASSERT_TRUE(guide->finished());
    ASSERT_TRUE(waitUntil([&] { return !guide->waiting(); }, 120000));
    ASSERT_TRUE(waitUntil([&] { return !w->checklistPanel()->looking(); }, 60000));
    QCoreApplication::processEvents();
    shot(QStringLiteral("end"));
    // Nothing of the guide made the window grow past its first size.
    EXPECT_EQ(w->size(), StudioWindow::firstSize(QRect(0, 0, 1366, 728)));
    // Each picture's state and picks are those of its screen in the answer key.
    const auto& replayed = guide->replayed();
    ASSERT_EQ(replayed.size(), shows.size());
    for (std::size_t i = 0; i < shows.size(); ++i) {
        const auto& key = match[std::size_t(shows[i])];
        SCOPED_TRACE(key.name);
        EXPECT_EQ(replayed[i].after, key.after);
        EXPECT_EQ(replayed[i].picks, key.picks);
        EXPECT_EQ(replayed[i].stopped, "");
    }
    EXPECT_EQ(guide->replayTable()->rowCount(), int(shows.size()));
    for (const auto& item : w->checklistPanel()->items())
        std::cout << "[ checklist ] " << UserTexts::Checklist::itemText(item) << "\n";
    EXPECT_FALSE(w->document().modified());
    EXPECT_TRUE(errors.empty());
    std::cout << "[ measured ] the guided calibration of an unseen layout from a recorded match: " << did.total()
              << " actions (" << recordActions << " to record, " << did.clicks - recordActions << " clicks, "
              << did.drags << " drags, " << did.keys << " Enter, " << did.thumbnails << " thumbnails, "
              << did.listChoices << " list choices)\n";
    EXPECT_LE(did.total(), 45);
    w.reset();

    // 4. The strip and the party crops, byte for byte, against the layout's
    // own regions and templates (its answer key) over the same folder.
    WorkTree key;
    key.writeRegions(DemoScreens::regions(layout));
    DemoScreens::writeTemplates(layout, key.root());
    const auto frames = Replay::collectFrames({recorded});
    std::ostringstream log;
    const std::string mineOut = tree.path("replay-guided"), keyOut = tree.path("replay-key");
    const auto mine = Replay(tree.work(), mineOut).run(frames, log);
    const auto theirs = Replay(key.work(), keyOut).run(frames, log);
    ASSERT_EQ(mine.size(), theirs.size());
    for (const char* file : {"outputSensyutu.jpg", "opoPokemon.jpg", "myPokemon.jpg"}) {
        SCOPED_TRACE(file);
        const std::string a = bytesOf(fs::u8path(mineOut) / file), b = bytesOf(fs::u8path(keyOut) / file);
        ASSERT_FALSE(b.empty());
        EXPECT_TRUE(a == b) << "differs";
    }
}

}  // namespace
