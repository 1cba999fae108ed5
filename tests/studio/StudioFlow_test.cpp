// The studio's calibration flow as a user goes through it: a template cut
// from a drag follows the region it lies in, stays marked and fits its
// region in one step; a region the file lacks is drawn and saved; the
// picture keys work from every panel; a report row opens its picture inside
// its folder; and no picture change waits for the scores.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>

#include "CalibrationFlow.h"
#include "Programs.h"
#include "StudioFixture.h"
#include "TestTime.h"
#include "calibration/CutFit.h"
#include "calibration/RegionDocument.h"
#include "logic/TemplateReader.h"
#include "logic/TemplateScore.h"
#include "texts/StudioTexts.h"
#include "studio/PictureSource.h"
#include "studio/ReadoutWorker.h"
#include "studio/RegionPanel.h"
#include "studio/ReportView.h"
#include "studio/TemplatePanel.h"

namespace {

namespace T = UserTexts::Studio;

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string bytesOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

QRect toQRect(const Coordinate& c) { return QRect(c.left, c.top, c.right - c.left, c.bottom - c.top); }

Coordinate grown(const Coordinate& c, int m) { return Coordinate{c.top - m, c.bottom + m, c.left - m, c.right + m}; }

Coordinate inFrame(const StudioWindow& w, const std::string& name) {
    return w.document().inFrame(name, ScreenLayout::frameWidth, ScreenLayout::frameHeight);
}

// Selects a region by its row in the list, as a click on it does.
void chooseRow(StudioWindow& w, const QString& name) {
    QTableWidget* table = w.regionPanel()->table();
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->data(Qt::UserRole).toString() == name) {
            table->selectRow(r);
            return;
        }
    ADD_FAILURE() << "no row " << name.toStdString();
}

QString rowText(const StudioWindow& w, const QString& name) {
    QTableWidget* table = w.regionPanel()->table();
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->data(Qt::UserRole).toString() == name) return table->item(r, 0)->text();
    return QString();
}

class StudioFlowTest : public StudioWindowTest {
protected:
    // A window on a folder of screenshots, its first picture shown.
    std::unique_ptr<StudioWindow> openFolder(const std::string& folder) {
        auto w = open(cv::Mat());
        QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
        w->openFolder(q(folder));
        EXPECT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
        return w;
    }
    FolderSource* folderOf(const StudioWindow& w) { return dynamic_cast<FolderSource*>(w.source()); }
};

// ---------------------------------------------------------------- cut and fit

namespace S = UserTexts::StudioScores;

// The template tab as the user sees it, for a look (ZEKU_SCREENSHOT_DIR).
void keepScreenshot(StudioWindow& w, const char* name) {
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR")) {
        w.templatePanel()->grab().save(QString::fromUtf8(dir) + "/" + name);
        w.grab().save(QString::fromUtf8(dir) + "/Window" + name);
    }
}

// The "BATTLE OVER" text of the result screen, inside syoubuni only.
const QPointF resultFrom(460.5, 425.5), resultTo(1459.5, 514.5);

TEST_F(StudioFlowTest, ACutChoosesItsTemplateStaysMarkedAndFitsItsRegionAsOneUndoStep) {
    auto w = open(DemoScreens::result());
    regionsAsFitted(*w);
    TemplatePanel* panel = w->templatePanel();
    ASSERT_TRUE(panel->selectTemplate("kousan.jpg"));  // another test's template, from before
    const Coordinate before = bounds(*w, "syoubuni");

    // Shift: a drag inside a region cuts instead of moving it.
    dragOnPicture(*w, resultFrom, resultTo, Qt::ShiftModifier);
    ASSERT_TRUE(w->cut().has_value());
    const Coordinate cut = *w->cut();
    // The zoomed-out picture: a widget pixel covers two or three frame pixels.
    EXPECT_NEAR(cut.left, 460, 2);
    EXPECT_NEAR(cut.bottom, 515, 2);
    EXPECT_EQ(bounds(*w, "syoubuni"), before);
    ASSERT_NE(panel->chosenTest(), nullptr);
    EXPECT_EQ(panel->chosenTest()->file, "katimake.jpg");
    EXPECT_EQ(w->regionPanel()->selected(), QStringLiteral("syoubuni"));
    EXPECT_EQ(panel->cutNoteLabel()->text().toStdString(), S::chosenByRegion("syoubuni", *panel->chosenTest()));
    EXPECT_EQ(w->view()->cutMark(), toQRect(cut));
    // Once the folder is looked at for the replace.
    EXPECT_TRUE(waitUntil([&] { return panel->saveButton()->isEnabled(); }));
    EXPECT_EQ(panel->saveButton()->text().toStdString(), S::saveAs(*panel->chosenTest(), true));

    QPushButton* fit = panel->fitButton();
    ASSERT_TRUE(fit->isVisible());
    ASSERT_TRUE(fit->isEnabled());
    EXPECT_EQ(fit->text().toStdString(), S::fitOffer("syoubuni", -1, CutFit::margin()));
    QTest::mouseClick(fit, Qt::LeftButton);
    EXPECT_EQ(inFrame(*w, "syoubuni"), grown(cut, CutFit::margin()));
    EXPECT_FALSE(fit->isEnabled());  // fitted already
    EXPECT_EQ(w->view()->cutMark(), toQRect(cut));  // the mark stays

    // One undo step takes the fit back.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bounds(*w, "syoubuni"), before);
    EXPECT_FALSE(w->document().canUndo());
    EXPECT_TRUE(fit->isEnabled());
}

// Where the place leaves a choice open, nothing of the last cut is kept:
// no template, a save and a fit that cannot be pressed, and a note that says
// why; the user's choice from the list then names what will change.
TEST_F(StudioFlowTest, ACutThatChoosesNothingKeepsNothingOfTheLastCut) {
    auto w = open(DemoScreens::result());
    regionsAsFitted(*w);
    TemplatePanel* panel = w->templatePanel();
    const Coordinate before = bounds(*w, "syoubuni");
    dragOnPicture(*w, resultFrom, resultTo, Qt::ShiftModifier);
    ASSERT_NE(panel->chosenTest(), nullptr);  // katimake.jpg, from syoubuni

    struct Case {
        const char* what;
        QPointF from, to;
        std::string note;
        const char* screenshot;
    };
    const Case cases[] = {
        // 1: outside every region (the black band below the result text).
        {"outside every region", QPointF(40.5, 900.5), QPointF(300.5, 1000.5),
         std::string(S::cutInNoRegion) + S::chooseTemplate, "CutOutsideRegions.png"},
        // 2: inside a region that has no template (the opponent's party).
        {"in a region without a template", QPointF(1400.5, 200.5), QPointF(1699.5, 299.5),
         S::noTemplateIn({"opoPokemon"}) + S::chooseTemplate, "CutInRegionWithoutTemplate.png"},
        // Inside two regions: the result text and the battle start's middle.
        {"in two regions", QPointF(1150.5, 430.5), QPointF(1249.5, 509.5),
         S::cutInRegions({"aitewomiru", "syoubuni"}) + S::chooseTemplate, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each from a cut that had chosen a template and selected its region.
        dragOnPicture(*w, resultFrom, resultTo, Qt::ShiftModifier);
        ASSERT_NE(panel->chosenTest(), nullptr);
        dragOnPicture(*w, c.from, c.to, Qt::ShiftModifier);
        ASSERT_TRUE(w->cut().has_value());
        EXPECT_EQ(panel->chosenTest(), nullptr);
        EXPECT_EQ(panel->templateBox()->currentIndex(), 0);
        EXPECT_EQ(panel->cutNoteLabel()->text().toStdString(), c.note);
        EXPECT_FALSE(panel->saveButton()->isEnabled());
        EXPECT_EQ(panel->saveButton()->text().toStdString(), S::saveNothingChosen);
        EXPECT_TRUE(panel->fitButton()->isVisible());
        EXPECT_FALSE(panel->fitButton()->isEnabled());
        EXPECT_EQ(panel->fitButton()->text().toStdString(), S::fitNothingChosen);
        if (c.note.rfind(S::noTemplateIn({"opoPokemon"}), 0) == 0)
            EXPECT_EQ(w->regionPanel()->selected(), QStringLiteral("opoPokemon"));
        else
            EXPECT_TRUE(w->regionPanel()->selected().isEmpty());
        if (c.screenshot) keepScreenshot(*w, c.screenshot);
        // Nothing pressed changes anything.
        QTest::mouseClick(panel->fitButton(), Qt::LeftButton);
        EXPECT_EQ(bounds(*w, "syoubuni"), before);
        EXPECT_FALSE(w->document().modified());
        EXPECT_EQ(questions, 0);
    }

    // The user's choice names the file and the region that will change; the
    // note keeps only where the cut lies.
    ASSERT_TRUE(panel->selectTemplate("kousan.jpg"));
    EXPECT_EQ(panel->cutNoteLabel()->text().toStdString(), S::cutInRegions({"aitewomiru", "syoubuni"}));
    EXPECT_TRUE(waitUntil([&] { return panel->saveButton()->isEnabled(); }));
    EXPECT_EQ(panel->saveButton()->text().toStdString(), S::saveAs(*panel->chosenTest(), true));
    EXPECT_TRUE(panel->fitButton()->isEnabled());
    EXPECT_EQ(panel->fitButton()->text().toStdString(), S::fitOffer("kousan", -1, CutFit::margin()));
}

// 3: the note names what the cut's place chose, and no longer once the user
// chooses another; a region with several templates names them all.
TEST_F(StudioFlowTest, TheNoteFollowsTheChoice) {
    auto w = open(DemoScreens::result());
    regionsAsFitted(*w);
    TemplatePanel* panel = w->templatePanel();
    dragOnPicture(*w, resultFrom, resultTo, Qt::ShiftModifier);
    ASSERT_NE(panel->chosenTest(), nullptr);
    EXPECT_TRUE(panel->cutNoteLabel()->text().contains(QStringLiteral("を選びました")));
    ASSERT_TRUE(panel->selectTemplate("aitewomiru.jpg"));
    EXPECT_EQ(panel->cutNoteLabel()->text().toStdString(), S::cutInRegions({"syoubuni"}));
    EXPECT_EQ(panel->fitButton()->text().toStdString(), S::fitOffer("aitewomiru", -1, CutFit::margin()));
    // Back to the one the place chose: the note says so again.
    ASSERT_TRUE(panel->selectTemplate("katimake.jpg"));
    EXPECT_TRUE(panel->cutNoteLabel()->text().contains(QStringLiteral("を選びました")));
    panel->clearChoice();
    EXPECT_EQ(panel->cutNoteLabel()->text().toStdString(), S::cutInRegions({"syoubuni"}) + S::chooseTemplate);
    EXPECT_FALSE(panel->fitButton()->isEnabled());

    // The banner's region has two templates: the user chooses.
    QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
    w->openFile(q(shot("selection", DemoScreens::selection({0}))));
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(panel->chosenTest(), nullptr);  // a new picture: nothing chosen
    EXPECT_FALSE(panel->cutNoteLabel()->isVisible());
    dragOnPicture(*w, QPointF(70.5, 46.5), QPointF(759.5, 113.5), Qt::ShiftModifier);
    ASSERT_TRUE(w->cut().has_value());
    EXPECT_EQ(panel->chosenTest(), nullptr);
    EXPECT_EQ(panel->cutNoteLabel()->text().toStdString(),
              S::templatesIn("sensyutu", CutFit::templatesIn("sensyutu")) + S::chooseTemplate);
    EXPECT_EQ(w->regionPanel()->selected(), QStringLiteral("sensyutu"));

    // The battle start's mark lies in the party's capture regions too, which
    // have no template: its own is chosen.
    shown.clear();
    w->openFile(q(shot("start", DemoScreens::battleStart())));
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    dragOnPicture(*w, QPointF(830.5, 410.5), QPointF(1089.5, 659.5), Qt::ShiftModifier);
    ASSERT_NE(panel->chosenTest(), nullptr);
    EXPECT_EQ(panel->chosenTest()->file, "aitewomiru.jpg");
    EXPECT_EQ(panel->cutNoteLabel()->text().toStdString(), S::chosenByRegion("aitewomiru", *panel->chosenTest()));
    EXPECT_EQ(w->regionPanel()->selected(), QStringLiteral("aitewomiru"));
}

// 4: a pick number cut beside the third slot fits banme1 on the top row,
// whichever region lies beside that slot now: the slot comes from the rows
// of the party region, which do not move with banme1.
TEST_F(StudioFlowTest, APickNumberCutFitsBanme1FromTheSlotItLiesIn) {
    const int pitch = ScreenLayout::slotPitch;
    const int top = DemoScreens::partyTop + DemoScreens::markTopInTile + 2 * pitch;  // slot 2
    const QPointF from(DemoScreens::markLeft - 3.5, top - 3.5);
    const QPointF to(DemoScreens::markLeft + DemoScreens::markSize + 2.5, top + DemoScreens::markSize + 2.5);
    // banme1 was put on the third slot's row by an earlier fit.
    auto regions = DemoScreens::regions();
    const Coordinate demoBanme1{regions["banme1"]["top"], regions["banme1"]["bottom"], regions["banme1"]["left"],
                                regions["banme1"]["right"]};
    regions["banme1"]["top"] = demoBanme1.top + 2 * pitch;
    regions["banme1"]["bottom"] = demoBanme1.bottom + 2 * pitch;
    tree.writeRegions(regions);
    auto w = open(DemoScreens::selection({2}));  // "1" beside the third slot only
    TemplatePanel* panel = w->templatePanel();

    // Shift: the mark lies inside the battle-start region too.
    dragOnPicture(*w, from, to, Qt::ShiftModifier);
    ASSERT_TRUE(w->cut().has_value());
    const Coordinate cut = *w->cut();
    EXPECT_EQ(panel->chosenTest(), nullptr);  // four pick numbers: the user chooses
    ASSERT_TRUE(panel->selectTemplate("banme1.jpg"));
    EXPECT_TRUE(panel->slotBox()->isVisible());
    EXPECT_EQ(panel->slot(), 2);
    EXPECT_EQ(panel->fitButton()->text().toStdString(), S::fitOffer("banme1", 2, CutFit::margin()));
    keepScreenshot(*w, "CutPickNumber.png");

    QTest::mouseClick(panel->fitButton(), Qt::LeftButton);
    const Coordinate expected =
        grown(Coordinate{cut.top - 2 * pitch, cut.bottom - 2 * pitch, cut.left, cut.right}, CutFit::margin());
    EXPECT_EQ(inFrame(*w, "banme1"), expected);
    EXPECT_NEAR(inFrame(*w, "banme1").top, demoBanme1.top + 10, 4);  // the top row, as the demo has it
    EXPECT_EQ(inFrame(*w, "banme3"), grown(cut, CutFit::margin()));
    EXPECT_EQ(w->regionPanel()->selected(), QStringLiteral("banme1"));
    // Fitted: pressing again cannot move it down again.
    EXPECT_FALSE(panel->fitButton()->isEnabled());
    EXPECT_EQ(panel->fitButton()->text().toStdString(), S::fitDone("banme1"));

    // The same cut again, now that banme3 lies beside the slot: the same fit.
    dragOnPicture(*w, from, to, Qt::ShiftModifier);
    ASSERT_TRUE(panel->selectTemplate("banme1.jpg"));
    EXPECT_EQ(panel->slot(), 2);
    EXPECT_FALSE(panel->fitButton()->isEnabled());  // already there
}

// Without a party region the slot is not known: the user chooses it, and the
// fit waits for that.
TEST_F(StudioFlowTest, APickNumberCutAsksForItsSlotWithoutThePartyRegion) {
    auto regions = DemoScreens::regions();
    regions.erase(ScreenLayout::partyRegion);
    tree.writeRegions(regions);
    auto w = open(DemoScreens::selection({0, 1, 2, 3}));
    TemplatePanel* panel = w->templatePanel();
    const int top = DemoScreens::partyTop + DemoScreens::markTopInTile + 3 * ScreenLayout::slotPitch;
    dragOnPicture(*w, QPointF(DemoScreens::markLeft - 3.5, top - 3.5),
                  QPointF(DemoScreens::markLeft + DemoScreens::markSize + 2.5, top + DemoScreens::markSize + 2.5),
                  Qt::ShiftModifier);
    ASSERT_TRUE(panel->selectTemplate("banme4.jpg"));
    EXPECT_EQ(panel->slot(), -1);
    EXPECT_EQ(panel->slotNoteLabel()->text().toStdString(), S::slotNote(false, ScreenLayout::partyRegion));
    EXPECT_FALSE(panel->fitButton()->isEnabled());
    EXPECT_EQ(panel->fitButton()->text().toStdString(), S::fitNeedsSlot("banme1"));
    keepScreenshot(*w, "CutPickNumberNoSlot.png");

    // The user chooses the fourth slot.
    QComboBox* slotBox = panel->slotBox();
    slotBox->setCurrentIndex(4);
    emit slotBox->activated(4);
    EXPECT_EQ(panel->slot(), 3);
    ASSERT_TRUE(panel->fitButton()->isEnabled());
    QTest::mouseClick(panel->fitButton(), Qt::LeftButton);
    const Coordinate cut = *w->cut();
    const int up = 3 * ScreenLayout::slotPitch;
    EXPECT_EQ(inFrame(*w, "banme1"), grown(Coordinate{cut.top - up, cut.bottom - up, cut.left, cut.right}, CutFit::margin()));
}

// A replace says, before it writes, how many of the folder's screenshots
// that the file there now matches the new template would not.
TEST_F(StudioFlowTest, AReplaceTellsHowManyScreenshotsItWouldStopMatching) {
    shot("a-result", DemoScreens::result());
    shot("b-result", DemoScreens::result());
    shot("c-surrender", DemoScreens::surrender());
    auto w = openFolder(tree.path("shots"));
    regionsAsFitted(*w);
    TemplatePanel* panel = w->templatePanel();
    const std::string file = TemplateCatalogue::path(*TemplateCatalogue::find("katimake.jpg"), tree.folders());
    const std::string before = bytesOfFile(file);
    QStringList asked;
    panel->confirm = [&](const QString& question) {
        asked << question;
        return false;
    };
    auto lossShown = [&] {
        return waitUntil([&] { return panel->saveButton()->isEnabled() && !panel->replaceLabel()->text().isEmpty(); });
    };

    // The surrender text chosen as katimake.jpg by mistake.
    auto step = [&](Qt::Key key) {
        QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
        QTest::keyClick(w.get(), key);
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    };
    step(Qt::Key_End);
    ASSERT_EQ(folderOf(*w)->index(), 2);
    dragOnPicture(*w, QPointF(350.5, 645.5), QPointF(1549.5, 734.5), Qt::ShiftModifier);
    ASSERT_NE(panel->chosenTest(), nullptr);
    ASSERT_EQ(panel->chosenTest()->file, "kousan.jpg");
    ASSERT_TRUE(panel->selectTemplate("katimake.jpg"));
    ASSERT_TRUE(lossShown()) << panel->replaceLabel()->text().toStdString() << " / " << panel->saveButton()->isEnabled();
    const std::string lostAll = S::replaceLoss(*panel->chosenTest(), 2, 2, "syoubuni");
    EXPECT_EQ(panel->replaceLabel()->text().toStdString(), lostAll);
    keepScreenshot(*w, "CutReplaceLoss.png");
    panel->saveButton()->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(q(lostAll))) << asked[0].toStdString();
    EXPECT_EQ(bytesOfFile(file), before);

    // The result text itself, on a result screen: it still matches both.
    step(Qt::Key_Home);
    ASSERT_EQ(folderOf(*w)->index(), 0);
    dragOnPicture(*w, resultFrom, resultTo, Qt::ShiftModifier);
    ASSERT_NE(panel->chosenTest(), nullptr);
    ASSERT_EQ(panel->chosenTest()->file, "katimake.jpg");
    ASSERT_TRUE(lossShown());
    EXPECT_EQ(panel->replaceLabel()->text().toStdString(), S::replaceLoss(*panel->chosenTest(), 2, 0, "syoubuni"));
}

// The manual's count: calibrating the demo's ten templates and their six
// regions by the GUI alone, each cut dragged where the demo's own template
// was cut. Opening a picture is not counted, as in the manual.
TEST_F(StudioFlowTest, CalibratingTheDemoTakesTheActionsTheManualCounts) {
    auto w = open(cv::Mat());
    TemplatePanel* panel = w->templatePanel();
    int actions = 0;
    panel->confirm = [&](const QString&) {
        ++actions;  // はい
        return true;
    };
    // Each cut on the demo match's picture of its screen.
    const auto match = DemoScreens::match();
    CalibrationFlow::Counts counts;
    std::set<std::string> fitted;
    for (const CalibrationFlow::Cut& cut : CalibrationFlow::demoCuts({2, 0, 5, 3})) {
        SCOPED_TRACE(cut.file);
        const int screen = CalibrationFlow::screenOf(match, cut);
        ASSERT_GE(screen, 0);
        QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
        w->openFile(q(shot(std::string("step-") + cut.file, DemoScreens::jpegRoundTrip(match[size_t(screen)].picture))));
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
        CalibrationFlow::cutChooseSaveFit(*w, cut, fitted, counts);
        ASSERT_FALSE(HasFatalFailure());
        // Saved and fitted: the template matches on its screen.
        const auto& test = *TemplateCatalogue::find(cut.file);
        TemplateReader reader;
        const cv::Mat grey = reader.grey(TemplateCatalogue::path(test, tree.folders()));
        bool matched = false;
        for (const auto& region : test.regions)
            matched = matched ||
                      TemplateScore::judge(w->frame(), w->document().table(), test, region, grey).matched(test.accuracy);
        EXPECT_TRUE(matched);
    }
    actions += counts.actions();
    const int fits = counts.fits, chosen = counts.chosen;
    EXPECT_EQ(fits, 6);
    EXPECT_EQ(chosen, 10);
    EXPECT_EQ(actions, 46);
    EXPECT_TRUE(errors.empty());
}

// The crop belongs to its picture: stepping to another one clears it, its
// mark, the template chosen and the offer.
TEST_F(StudioFlowTest, AnotherPictureClearsTheCut) {
    shot("a", DemoScreens::result());
    shot("b", DemoScreens::battleStart());
    auto w = openFolder(tree.path("shots"));
    regionsAsFitted(*w);
    dragOnPicture(*w, resultFrom, resultTo, Qt::ShiftModifier);
    ASSERT_TRUE(w->cut().has_value());
    TemplatePanel* panel = w->templatePanel();
    ASSERT_NE(panel->chosenTest(), nullptr);
    // Once the folder is looked at for the replace.
    ASSERT_TRUE(waitUntil([&] { return panel->saveButton()->isEnabled(); }));

    QTest::keyClick(w.get(), Qt::Key_PageDown);
    ASSERT_EQ(folderOf(*w)->index(), 1);
    ASSERT_TRUE(waitUntil([&] { return !w->cut().has_value(); }));
    EXPECT_TRUE(w->view()->cutMark().isEmpty());
    EXPECT_FALSE(panel->saveButton()->isEnabled());
    EXPECT_EQ(panel->chosenTest(), nullptr);
    EXPECT_EQ(panel->previewLabel()->text().toStdString(), S::noCrop);
    EXPECT_FALSE(panel->fitButton()->isVisible());
    EXPECT_FALSE(panel->cutNoteLabel()->isVisible());
    EXPECT_FALSE(panel->replaceLabel()->isVisible());
}

// Another layout's surrender screen, its sign inside the demo's loss region
// (make) and in no other region: with the regions at the demo's values, as
// they are for every new user, the place says nothing, and the cut asks.
// Once make is the user's own but make.jpg not made yet, it still asks.
TEST_F(StudioFlowTest, ACutInARegionThatSaysNothingOfTheLayoutAsks) {
    cv::Mat screen(1080, 1920, CV_8UC3, cv::Scalar(70, 40, 30));
    cv::rectangle(screen, cv::Rect(600, 800, 720, 110), cv::Scalar(20, 20, 25), cv::FILLED);
    cv::putText(screen, "I GIVE UP", cv::Point(700, 880), cv::FONT_HERSHEY_DUPLEX, 2.4, cv::Scalar::all(255), 5);
    const QPointF from(610.5, 810.5), to(1309.5, 899.5);
    auto w = open(screen);
    TemplatePanel* panel = w->templatePanel();
    dragOnPicture(*w, from, to, Qt::ShiftModifier);
    ASSERT_TRUE(w->cut().has_value());
    EXPECT_EQ(panel->chosenTest(), nullptr);
    EXPECT_EQ(panel->cutNoteLabel()->text().toStdString(),
              S::regionAtDemoValue("make") + S::chooseTemplate);
    EXPECT_FALSE(panel->saveButton()->isEnabled());
    EXPECT_TRUE(w->regionPanel()->selected().isEmpty());
    keepScreenshot(*w, "CutAtDemoValue.png");

    // make moved by the user, its template not there yet.
    std::filesystem::remove(TemplateCatalogue::path(*TemplateCatalogue::find("make.jpg"), tree.folders()));
    chooseRow(*w, QStringLiteral("make"));
    w->regionPanel()->boundBox(0)->setValue(760);
    ASSERT_EQ(w->document().bounds("make").top, 760);
    dragOnPicture(*w, from, to, Qt::ShiftModifier);
    EXPECT_EQ(panel->chosenTest(), nullptr);
    EXPECT_EQ(panel->cutNoteLabel()->text().toStdString(),
              S::regionTemplateMissing("make", CutFit::templatesIn("make")) + S::chooseTemplate);

    // Chosen by hand, it is saved as the user says.
    ASSERT_TRUE(panel->selectTemplate("kousan.jpg"));
    EXPECT_TRUE(waitUntil([&] { return panel->saveButton()->isEnabled(); }));
    EXPECT_TRUE(errors.empty());
}

// Bottom and right are one past the region's last row and column: the
// fields say so, and the line under them gives the last ones themselves.
TEST_F(StudioFlowTest, TheBoundFieldsSayWhatBottomAndRightMean) {
    auto w = open(DemoScreens::selection({}));
    chooseRow(*w, QStringLiteral("mySensyutu"));
    auto* covered = w->regionPanel()->findChild<QLabel*>(QStringLiteral("covered"));
    ASSERT_NE(covered, nullptr);
    EXPECT_EQ(covered->text().toStdString(), T::coveredPixels(150, 680, 560, 570));
    EXPECT_EQ(covered->text().toStdString(), "行 150〜829・列 560〜1129（高さ 680・幅 570 ピクセル）");
    EXPECT_FALSE(w->regionPanel()->boundBox(3)->toolTip().isEmpty());
    // The last column typed for the right: the line shows one column fewer.
    w->regionPanel()->boundBox(3)->setValue(1129);
    EXPECT_EQ(covered->text().toStdString(), "行 150〜829・列 560〜1128（高さ 680・幅 569 ピクセル）");
    // Counted from the far edges, as the crop rule reads it.
    w->regionPanel()->boundBox(1)->setValue(-250);
    EXPECT_EQ(covered->text().toStdString(), "行 150〜829・列 560〜1128（高さ 680・幅 569 ピクセル）");
}

// ---------------------------------------------------------------- a region the file lacks

TEST_F(StudioFlowTest, AMissingRegionIsListedUnsetAndCanBeDrawnAndSaved) {
    auto regions = DemoScreens::regions();
    regions.erase("kousan");
    regions.erase("syoubuni");
    tree.writeRegions(regions);
    auto w = open(DemoScreens::surrender());
    EXPECT_EQ(rowText(*w, QStringLiteral("kousan")).toStdString(), std::string("kousan") + T::unsetSuffix);
    EXPECT_EQ(rowText(*w, QStringLiteral("syoubuni")).toStdString(), std::string("syoubuni") + T::unsetSuffix);
    for (const Overlay& o : w->view()->overlays()) EXPECT_NE(o.name, QStringLiteral("kousan"));

    // Drawn by hand: chosen in the list, dragged out on the picture.
    chooseRow(*w, QStringLiteral("syoubuni"));
    EXPECT_EQ(w->regionPanel()->selected(), QStringLiteral("syoubuni"));
    EXPECT_FALSE(w->regionPanel()->boundBox(0)->isEnabled());
    dragOnPicture(*w, QPointF(400.5, 380.5), QPointF(1519.5, 559.5));
    ASSERT_TRUE(w->document().contains("syoubuni"));
    EXPECT_EQ(w->document().bounds("syoubuni"), inFrame(*w, "syoubuni"));
    EXPECT_NEAR(inFrame(*w, "syoubuni").left, 400, 2);
    EXPECT_NEAR(inFrame(*w, "syoubuni").bottom, 560, 2);
    EXPECT_EQ(rowText(*w, QStringLiteral("syoubuni")), QStringLiteral("syoubuni"));
    EXPECT_FALSE(w->cut().has_value());  // a region drawn, no template cut

    // Through a cut: the cut crosses other regions, and none of them holds
    // it, so the user chooses the missing region's template; then its fit.
    dragOnPicture(*w, QPointF(340.5, 640.5), QPointF(1579.5, 739.5), Qt::ShiftModifier);
    ASSERT_TRUE(w->cut().has_value());
    EXPECT_EQ(w->templatePanel()->chosenTest(), nullptr);
    ASSERT_TRUE(w->templatePanel()->selectTemplate("kousan.jpg"));
    QTest::mouseClick(w->templatePanel()->fitButton(), Qt::LeftButton);
    ASSERT_TRUE(w->document().contains("kousan"));
    EXPECT_EQ(inFrame(*w, "kousan"), grown(*w->cut(), CutFit::margin()));

    ASSERT_TRUE(w->save());
    const RegionDocument saved = RegionDocument::load(tree.folders().regionFile());
    EXPECT_EQ(saved.bounds("kousan"), w->document().bounds("kousan"));
    EXPECT_EQ(saved.bounds("syoubuni"), w->document().bounds("syoubuni"));
    EXPECT_FALSE(saved.isUnset("kousan"));

    // Each add is one undo step back to unset.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w->document().isUnset("kousan"));
    EXPECT_FALSE(w->document().isUnset("syoubuni"));
    EXPECT_TRUE(errors.empty());
}

// ---------------------------------------------------------------- navigation

// PageUp/PageDown/Home/End step through the folder and F fits the picture
// whichever panel has the focus; a text field keeps the keys it types and
// moves with.
TEST_F(StudioFlowTest, PictureKeysWorkWhicheverPanelHasFocus) {
    for (const char* name : {"1-menu", "2-selection", "3-battle", "4-result"}) shot(name, DemoScreens::menu());
    auto w = openFolder(tree.path("shots"));
    FolderSource* folder = folderOf(*w);
    ASSERT_NE(folder, nullptr);
    QWidget* reportTable = w->reportView()->findChild<QTableWidget*>(QStringLiteral("table"));
    QLineEdit* reportFolder = w->reportView()->findChild<QLineEdit*>(QStringLiteral("folderEdit"));
    ASSERT_TRUE(reportTable && reportFolder);
    QTabWidget* tabs = qobject_cast<QTabWidget*>(w->templatePanel()->parentWidget()->parentWidget());
    ASSERT_NE(tabs, nullptr);

    struct Target {
        const char* what;
        QWidget* widget;
        bool textField;  // takes Home and End for itself
    };
    const Target targets[] = {
        {"picture", w->view(), false},
        {"region list", w->regionPanel()->table(), false},
        {"bound box", w->regionPanel()->boundBox(0), true},
        {"template choice", w->templatePanel()->templateBox(), false},
        {"report table", reportTable, false},
        {"report folder", reportFolder, true},
    };
    const QString typedBefore = reportFolder->text();
    for (const Target& t : targets) {
        SCOPED_TRACE(t.what);
        if (t.widget == w->regionPanel()->boundBox(0)) chooseRow(*w, QStringLiteral("kousan"));
        tabs->setCurrentWidget(t.widget == reportTable || t.widget == reportFolder ? static_cast<QWidget*>(w->reportView())
                                                                                   : w->templatePanel());
        t.widget->setFocus();
        ASSERT_TRUE(waitUntil([&] { return t.widget->hasFocus(); }));
        folder->showAt(1);
        QTest::keyClick(t.widget, Qt::Key_PageDown);
        EXPECT_EQ(folder->index(), 2);
        QTest::keyClick(t.widget, Qt::Key_PageUp);
        EXPECT_EQ(folder->index(), 1);
        QTest::keyClick(t.widget, Qt::Key_End);
        EXPECT_EQ(folder->index(), t.textField ? 1 : 3);
        QTest::keyClick(t.widget, Qt::Key_Home);
        EXPECT_EQ(folder->index(), t.textField ? 1 : 0);
        // F fits the picture, except where it is typed.
        w->view()->zoomAbout(3, QPointF(10, 10));
        QTest::keyClick(t.widget, Qt::Key_F);
        EXPECT_EQ(w->view()->zoom() == 3, t.textField);
        EXPECT_TRUE(t.widget->hasFocus());
    }
    // Home took the cursor to the start of the folder's name, F typed there.
    EXPECT_EQ(reportFolder->text(), QStringLiteral("f") + typedBefore);
}

// The arrow keys nudge the selected region from the region list as from the
// picture; the list's selection stays.
TEST_F(StudioFlowTest, ArrowKeysInTheRegionListNudgeTheRegion) {
    auto w = open(DemoScreens::selection({0}));
    chooseRow(*w, QStringLiteral("sensyutu"));
    const Coordinate before = bounds(*w, "sensyutu");
    QTableWidget* table = w->regionPanel()->table();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Right);
    QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(table, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(bounds(*w, "sensyutu"), (Coordinate{before.top + 10, before.bottom + 10, before.left + 1, before.right}));
    EXPECT_EQ(w->regionPanel()->selected(), QStringLiteral("sensyutu"));
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
}

// A report row shows its picture inside its folder: stepping goes on from
// it, whether the folder was open or a single file was.
TEST_F(StudioFlowTest, AReportRowOpensItsPictureInsideItsFolder) {
    shot("1-menu", DemoScreens::menu());
    shot("2-selection", DemoScreens::selection({0}));
    shot("3-battle", DemoScreens::battleStart());
    shot("4-surrender", DemoScreens::surrender());
    auto w = openFolder(tree.path("shots"));
    ReportView* report = w->reportView();
    QSignalSpy finished(report, &ReportView::finished);
    report->start();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 120000));
    auto* rows = report->findChild<QTableWidget*>(QStringLiteral("table"));
    ASSERT_NE(rows, nullptr);
    const auto& tests = TemplateCatalogue::all();
    const int row = int(std::find_if(tests.begin(), tests.end(), [](const auto& t) { return t.file == "aitewomiru.jpg"; }) -
                        tests.begin());
    const RobustnessReport::Place at = report->report().rows[size_t(row)].smallestMarginAt();
    ASSERT_FALSE(at.picture.empty());

    const std::pair<const char*, std::function<void()>> starts[] = {
        {"the folder open", [] {}},
        {"a file open", [&] { w->openFile(q(tree.path("shots/1-menu.jpg"))); }},
    };
    for (const auto& [what, start] : starts) {
        SCOPED_TRACE(what);
        start();
        emit rows->cellClicked(row, 0);
        FolderSource* folder = folderOf(*w);
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->count(), 4);
        EXPECT_EQ(folder->currentPath(), QFileInfo(q(at.picture)).absoluteFilePath());
        EXPECT_EQ(w->regionPanel()->selected(), q(at.region));
        EXPECT_TRUE(action(*w, T::previous)->isEnabled());
        EXPECT_TRUE(action(*w, T::next)->isEnabled());
        // The status line counts the picture in its folder once it is shown.
        const QString count = QStringLiteral("（%1 / 4）").arg(folder->index() + 1);
        EXPECT_TRUE(waitUntil([&] {
            const auto labels = w->statusBar()->findChildren<QLabel*>();
            return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text().contains(count); });
        })) << count.toStdString();
        const int index = folder->index();
        QTest::keyClick(w.get(), Qt::Key_PageDown);
        EXPECT_EQ(folder->index(), index + 1);
    }
}

// ---------------------------------------------------------------- scores never hold the picture up

// A reader that holds every picture until it is let go, and notes the
// pictures it read.
struct HeldReader {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::vector<cv::Mat> read;

    ReadoutWorker::Reader reader() {
        return [this](const cv::Mat& frame, const ConfCoordinate& table, const WorkFolders& folders,
                      TemplateReader& templates) {
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [this] { return open; });
                read.push_back(frame.clone());
            }
            return CalibrationReadout::read(frame, table, folders, templates);
        };
    }
    void letGo() {
        {
            std::lock_guard<std::mutex> lock(m);
            open = true;
        }
        cv.notify_all();
    }
};

TEST_F(StudioFlowTest, PicturesChangeWhileTheScoresAreStillBeingRead) {
    shot("1", DemoScreens::menu());
    shot("2", DemoScreens::selection({0}));
    shot("3", DemoScreens::battleStart());
    shot("4", DemoScreens::result());
    HeldReader held;
    auto w = open(cv::Mat());
    // Let go before the window (and its worker) ends, whatever happens.
    struct LetGo {
        HeldReader& held;
        ~LetGo() { held.letGo(); }
    } letGo{held};
    w->readoutWorker()->setReader(held.reader());
    QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
    w->openFolder(q(tree.path("shots")));
    FolderSource* folder = folderOf(*w);
    ASSERT_TRUE(waitUntil([&] { return !w->frame().empty(); }));
    for (int i = 1; i < 4; ++i) {
        const cv::Mat before = w->frame().clone();
        QTest::keyClick(w.get(), Qt::Key_PageDown);
        // Each picture is shown while the reader still holds the first one.
        EXPECT_EQ(folder->index(), i);
        EXPECT_TRUE(waitUntil([&] { return cv::norm(w->frame(), before) > 0; }));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isEmpty());

    // Let go: the picture being read, then only the newest; the scores shown
    // last are the newest picture's (the result screen).
    held.letGo();
    const auto* katimake = TemplateCatalogue::find("katimake.jpg");
    ASSERT_TRUE(waitUntil([&] {
        if (shown.isEmpty()) return false;
        const auto readout = shown.last().at(0).value<CalibrationReadout::Readout>();
        const auto* row = readout.row(*katimake, "syoubuni");
        return row && row->passed;
    }));
    QCoreApplication::processEvents();
    std::lock_guard<std::mutex> lock(held.m);
    EXPECT_EQ(held.read.size(), 2u);
    EXPECT_EQ(cv::norm(held.read.back(), w->frame()), 0);
    EXPECT_LE(shown.size(), 2);
}

// Stepping through the demo match's screenshots (written by the demo server
// program, as scripts/run.sh --studio does): every key shows its picture, and
// the scores of the last one follow (its surrender screen matches kousan.jpg).
// How long each step takes is measured by bench/studio (zekuStudioBench).
TEST_F(StudioFlowTest, SteppingThroughTheDemoShots) {
    const std::string shots = tree.path("demo-shots");
    QProcess simobs;
    simobs.start(q(programPath("simobs")), {QStringLiteral("--write-demo-shots"), q(shots)});
    ASSERT_TRUE(simobs.waitForFinished(TestTime::ms(60000)));
    ASSERT_EQ(simobs.exitCode(), 0);
    auto w = openFolder(shots);
    FolderSource* folder = folderOf(*w);
    ASSERT_GT(folder->count(), 10);
    QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
    for (int i = 1; i < folder->count(); ++i) {
        const cv::Mat before = w->frame();
        QTest::keyClick(w.get(), Qt::Key_PageDown);
        ASSERT_EQ(folder->index(), i);
        ASSERT_TRUE(waitUntil([&] { return w->frame().data != before.data; }));
    }
    // The demo match ends with the loss screen that follows the surrender.
    EXPECT_TRUE(folder->currentPath().endsWith(QStringLiteral("loss.jpg")));
    const auto* make = TemplateCatalogue::find("make.jpg");
    ASSERT_TRUE(waitUntil([&] {
        if (shown.isEmpty()) return false;
        const auto readout = shown.last().at(0).value<CalibrationReadout::Readout>();
        const auto* row = readout.row(*make, "make");
        return row && row->passed;
    }));
}

}  // namespace
