// Recording the live picture (「記録」) while the simulated OBS plays the demo
// match: the folder it fills, the thumbnails it opens with, the checklist
// over it, the cap and a write that fails.
#include <atomic>
#include <filesystem>
#include <iostream>
#include <set>

#include <QDockWidget>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <opencv2/imgcodecs.hpp>

#include "BlockDifference.h"
#include "DemoScreens.h"
#include "MatchPlayer.h"
#include "Programs.h"
#include "SimObsServer.h"
#include "StudioFixture.h"
#include "Wait.h"
#include "calibration/RobustnessReport.h"
#include "logic/TemplateCatalogue.h"
#include "studio/ChecklistPanel.h"
#include "studio/PictureSource.h"
#include "studio/ThumbnailStrip.h"
#include "texts/StudioTexts.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace P = UserTexts::StudioPicture;

namespace {

using namespace MatchPlay;

class RecordTest : public StudioWindowTest {
protected:
    void SetUp() override {
        StudioWindowTest::SetUp();
        tree.writeConfig(player.server.portText(), "pw", kSource, "20");
    }

    // The window with the live picture on and the first frame shown.
    std::unique_ptr<StudioWindow> live() {
        auto w = open(cv::Mat());
        w->recordLimits.minGap = kMinGap;
        w->checklistPanel()->setPause(50);
        w->checklistPanel()->setDemoRegionFile(QString());
        w->startLive();
        auto* source = dynamic_cast<LiveSource*>(w->source());
        EXPECT_NE(source, nullptr);
        if (source) source->setInterval(kInterval);
        EXPECT_TRUE(waitUntil([&] { return !w->frame().empty(); }));
        return w;
    }

    static QString statusOf(const StudioWindow& w) {
        QStringList texts;
        for (QLabel* l : w.statusBar()->findChildren<QLabel*>())
            if (l->isVisible()) texts << l->text();
        return texts.join(QStringLiteral(" | "));
    }

    static void snap(QWidget& w, const char* name) {
        if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR")) {
            EXPECT_TRUE(w.grab().save(QString::fromUtf8(dir) + "/" + name));
        }
    }

    // The recorded folder opened, its thumbnails read and the checklist's
    // look at it done.
    static FolderSource* opened(StudioWindow& w) {
        EXPECT_TRUE(waitUntil([&] { return dynamic_cast<FolderSource*>(w.source()) != nullptr; }));
        auto* folder = dynamic_cast<FolderSource*>(w.source());
        if (!folder) return nullptr;
        EXPECT_TRUE(waitUntil([&] { return w.thumbnails()->loaded() == folder->count(); }));
        EXPECT_TRUE(waitUntil([&] { return !w.checklistPanel()->looking(); }, 60000));
        return folder;
    }

    static std::vector<Checklist::Item> missing(const StudioWindow& w) {
        std::vector<Checklist::Item> out;
        for (const auto& item : w.checklistPanel()->items())
            if (item.kind == Checklist::Kind::ScreenshotMissing || item.kind == Checklist::Kind::NoScreenshots)
                out.push_back(item);
        return out;
    }

    MatchPlayer player;
};

}  // namespace

// One demo match recorded holds one picture of each of its screens, and
// every template of the catalogue (each screen, each pick number 1 to 4)
// matches at least one of them by the tool's own test. The folder then
// opens with its thumbnails, a click on one shows that picture, and the
// checklist, which looks at that folder, misses no screen.
TEST_F(RecordTest, OneDemoMatchHoldsEveryScreenTheCatalogueNeeds) {
    auto w = live();
    QAction* record = w->recordAction();
    ASSERT_TRUE(record->isEnabled());
    const auto began = std::chrono::steady_clock::now();
    record->trigger();
    ASSERT_TRUE(record->isChecked());
    player.play();
    // Halfway through, for the manual's picture.
    ASSERT_TRUE(waitUntil([&] { return player.playedUnits(5); }, 30000));
    EXPECT_TRUE(statusOf(*w).contains(QStringLiteral("記録中"))) << statusOf(*w).toStdString();
    snap(*w, "Recording.png");
    ASSERT_TRUE(waitUntil([&] { return player.over(2 * requestsPerUnit); }, 60000));
    record->trigger();  // off
    FolderSource* folder = opened(*w);
    ASSERT_NE(folder, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_FALSE(record->isChecked());
    EXPECT_FALSE(record->isEnabled());  // no live picture now

    // A new folder in the screenshot folder, named by the day and time.
    const fs::path dir = fs::u8path(folder->folder().toStdString());
    EXPECT_EQ(fs::canonical(dir.parent_path()), fs::canonical(fs::u8path(tree.folders().screenshots())));
    EXPECT_EQ(dir.filename().u8string().rfind("記録-", 0), 0u) << dir.u8string();
    EXPECT_EQ(w->checklistPanel()->folder(), folder->folder());

    // Each screen of the match once: every screen differs from the one
    // before, and the small differences (a pick number) count.
    const auto pictures = RobustnessReport::picturesIn(folder->folder().toStdString());
    std::cout << "[ measured ] one demo match recorded: " << pictures.size() << " pictures in " << seconds
              << " s\n";
    EXPECT_EQ(pictures.size(), DemoScreens::match().size());

    // Every template matches at least one recorded picture.
    RobustnessReport::Options quick;
    quick.perturb = false;
    const auto report = RobustnessReport::build(pictures, w->document().table(), tree.folders(), quick);
    ASSERT_EQ(report.rows.size(), TemplateCatalogue::all().size());
    for (const auto& row : report.rows) EXPECT_GT(row.matches, 0) << row.templ;
    EXPECT_TRUE(missing(*w).empty());

    // The thumbnails: one per picture, the one shown marked; a click shows another.
    ThumbnailStrip* strip = w->thumbnails();
    EXPECT_TRUE(strip->isVisible());
    ASSERT_EQ(strip->count(), int(pictures.size()));
    EXPECT_EQ(strip->currentRow(), 0);
    EXPECT_TRUE(statusOf(*w).contains(QString::fromStdString(
        P::recordOpened(int(pictures.size()), dir.filename().u8string()))))
        << statusOf(*w).toStdString();
    snap(*w, "RecordedFolder.png");
    const int target = 9;  // the result screen
    strip->scrollToItem(strip->item(target));
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->visualItemRect(strip->item(target)).center());
    EXPECT_TRUE(waitUntil([&] { return folder->index() == target; }));
    EXPECT_TRUE(waitUntil([&] { return strip->currentRow() == target; }));
    snap(*strip, "Thumbnails.png");
}

// The same match on a layout nobody calibrated for, recorded from the
// bundled regions: every screen is saved once, in the order played, each
// new pick number included, though no pick number shows inside the bundled
// pick-number regions.
class RecordTestUnseenLayout : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        tree.writeConfig(unseen.server.portText(), "pw", kSource, "20");
    }
    MatchPlayer unseen{DemoScreens::Layout::unseen()};
};

TEST_F(RecordTestUnseenLayout, EveryScreenOfAMatchOnAnUnseenLayoutIsSaved) {
    auto w = live();
    w->recordAction()->trigger();
    unseen.play();
    ASSERT_TRUE(waitUntil([&] { return unseen.over(2 * requestsPerUnit); }, 60000));
    w->recordAction()->trigger();  // off
    FolderSource* folder = opened(*w);
    ASSERT_NE(folder, nullptr);
    const auto pictures = RobustnessReport::picturesIn(folder->folder().toStdString());
    const auto match = DemoScreens::match(DemoScreens::Layout::unseen());
    std::cout << "[ measured ] one match on an unseen layout recorded: " << pictures.size() << " pictures of "
              << match.size() << " screens\n";
    ASSERT_EQ(pictures.size(), match.size());
    for (size_t i = 0; i < match.size(); ++i)
        EXPECT_LT(blockDifference(cv::imread(pictures[i]), match[i].picture), kSameScreen) << match[i].name;
}

// A recording that reaches its cap stops by itself and opens its folder
// with a message that says so; the checklist over that folder names the
// screens that are still missing.
TEST_F(RecordTest, TheCapStopsTheRecordingAndTheChecklistNamesWhatIsMissing) {
    auto w = live();
    w->recordLimits.cap = 4;  // the menu, the selection, one pick, two picks
    w->recordAction()->trigger();
    player.play();
    FolderSource* folder = opened(*w);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->count(), 4);
    EXPECT_FALSE(w->recordAction()->isChecked());
    const std::string name = fs::u8path(folder->folder().toStdString()).filename().u8string();
    EXPECT_TRUE(statusOf(*w).contains(QString::fromStdString(P::recordFull(4, name)))) << statusOf(*w).toStdString();

    std::set<std::string> missed;
    for (const auto& item : missing(*w))
        if (item.test) missed.insert(item.test->file);
    for (const char* file : {"katimake.jpg", "kousan.jpg", "aitewomiru.jpg", "banme3.jpg", "banme4.jpg"})
        EXPECT_EQ(missed.count(file), 1u) << file;
    for (const char* file : {"sensyutu.jpg", "banme1.jpg", "banme2.jpg"}) EXPECT_EQ(missed.count(file), 0u) << file;
}

// A picture that cannot be written ends the recording with one message; a
// recording that saved nothing leaves no folder behind and says so.
TEST_F(RecordTest, AFailedWriteEndsTheRecordingAnEmptyOneLeavesNoFolder) {
    auto w = live();
    const auto recordings = [&] {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(fs::u8path(tree.folders().screenshots()))) out.push_back(e.path());
        return out;
    };
    w->recordAction()->trigger();
    ASSERT_EQ(recordings().size(), 1u);
    const fs::path dir = recordings().front();
    // The menu, saved; then its folder goes.
    ASSERT_TRUE(waitUntil([&] { return !RobustnessReport::picturesIn(dir.u8string()).empty(); }));
    fs::remove_all(dir);
    player.play();  // the next screen is new and cannot be written
    ASSERT_TRUE(waitUntil([&] { return !errors.empty(); }));
    EXPECT_TRUE(waitUntil([&] { return !w->recordAction()->isChecked(); }));
    EXPECT_EQ(errors.size(), 1u);
    const QString firstLine =
        QString::fromStdString(P::recordFailed(Failure(FailureKind::Internal, ""))).section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(errors.front().startsWith(firstLine)) << errors.front().toStdString();
    EXPECT_NE(dynamic_cast<LiveSource*>(w->source()), nullptr);  // the live picture goes on
    EXPECT_TRUE(w->recordAction()->isEnabled());

    // Once more while paused, so that no screen comes: nothing saved, no folder.
    errors.clear();
    action(*w, UserTexts::Studio::pause)->trigger();
    w->recordAction()->trigger();
    ASSERT_EQ(recordings().size(), 1u);
    w->recordAction()->trigger();
    EXPECT_TRUE(waitUntil([&] { return statusOf(*w).contains(QString::fromUtf8(P::recordNothing)); }))
        << statusOf(*w).toStdString();
    EXPECT_TRUE(recordings().empty());
    EXPECT_TRUE(errors.empty());
}

// The strip reads the thumbnails of the pictures set last: a folder set
// while another one's are read replaces them, and the strip goes away at
// once while it reads.
TEST_F(RecordTest, TheStripShowsTheFolderSetLast) {
    std::vector<std::string> many, few;
    for (int i = 0; i < 12; ++i) many.push_back(shot("many-" + std::to_string(i), DemoScreens::menu()));
    for (int i = 0; i < 3; ++i) few.push_back(shot("few-" + std::to_string(i), DemoScreens::result()));
    auto strip = std::make_unique<ThumbnailStrip>();
    QSignalSpy done(strip.get(), &ThumbnailStrip::allLoaded);
    strip->setPictures(many);
    strip->setPictures(few);
    ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
    EXPECT_EQ(strip->count(), 3);
    EXPECT_EQ(strip->loaded(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count(), 1);
    // The result screen's dark panel, not the grey placeholder.
    const QImage thumb = strip->item(0)->icon().pixmap(ThumbnailStrip::thumbWidth, ThumbnailStrip::thumbHeight).toImage();
    EXPECT_EQ(thumb.size(), QSize(ThumbnailStrip::thumbWidth, ThumbnailStrip::thumbHeight));
    EXPECT_NE(thumb.pixelColor(2, 2), thumb.pixelColor(thumb.width() / 2, thumb.height() / 2));
    EXPECT_EQ(strip->item(2)->toolTip(), QStringLiteral("few-2.jpg"));

    strip->setPictures(many);
    strip.reset();  // while it reads
}
