#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "CalibrationTree.h"
#include "DemoScreens.h"
#include "Wait.h"
#include "calibration/CaptureHealth.h"
#include "logic/ImageRecognition.h"
#include "calibration/RobustnessReport.h"
#include "logic/TemplateCatalogue.h"
#include "studio/ReportRows.h"
#include "studio/ReportView.h"
#include "texts/ReportTexts.h"

namespace fs = std::filesystem;
namespace RR = RobustnessReport;
namespace T = UserTexts::Report;

namespace {

std::string csvOf(const RR::Report& r) {
    std::ostringstream out;
    RR::writeCsv(r, out);
    return out.str();
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// The demo screens' tree and a folder "shots" of screenshots: a menu, the
// selection with picks 1 and 2 beside slots 2 and 0, the end of the
// selection, the battle start, the result and the surrender. The result's
// white text is dimmed to just above the thresholded test's cut-off, so that
// 5 % less brightness breaks it: one fragile row beside the good and the
// unused ones.
class ReportViewTest : public CalibrationTest {
protected:
    void SetUp() override {
        CalibrationTest::SetUp();
        shot("1-menu", DemoScreens::menu());
        selectionShot = shot("2-selection", DemoScreens::selection({2, 0}));
        shot("3-end", DemoScreens::selectionEnd());
        shot("4-battle", DemoScreens::battleStart());
        resultShot = shot("5-result", dimmedText(DemoScreens::result(), regionRect("syoubuni")));
        shot("6-surrender", DemoScreens::surrender());
    }

    // The screen with the near-white pixels of `area` at 248.
    static cv::Mat dimmedText(cv::Mat screen, const cv::Rect& area) {
        cv::Mat part = screen(area), white;
        cv::inRange(part, cv::Scalar::all(241), cv::Scalar::all(255), white);
        part.setTo(cv::Scalar::all(248), white);
        return screen;
    }

    std::unique_ptr<ReportView> makeView() {
        auto view = std::make_unique<ReportView>(tree.folders(), [this] {
            ++tableCalls;
            return ImageRecognition(tree.folders()).coords;
        });
        view->setFolder(q(tree.path("shots")));
        view->resize(1100, 800);
        return view;
    }

    // Starts the report with the run button and waits for it to be shown.
    static bool run(ReportView& view) {
        QSignalSpy finished(&view, &ReportView::finished);
        QTest::mouseClick(view.findChild<QPushButton*>("runButton"), Qt::LeftButton);
        return waitUntil([&] { return !view.running() && finished.count() == 1; }, 60000);
    }

    // For a look at the view: saved into the folder named by
    // ZEKU_KEEP_SCREENSHOTS, when it is set.
    static void keepScreenshot(ReportView& view, const char* name) {
        if (const char* folder = std::getenv("ZEKU_KEEP_SCREENSHOTS")) {
            QCoreApplication::processEvents();  // the layout follows the texts
            EXPECT_TRUE(view.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png"));
        }
    }

    static QString status(const ReportView& view) { return view.findChild<QLabel*>("status")->text(); }
    static QTableWidget* table(const ReportView& view) { return view.findChild<QTableWidget*>("table"); }
    static int rowOf(const ReportView& view, const std::string& templ) {
        QTableWidget* t = table(view);
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0)->text() == q(templ)) return r;
        return -1;
    }
    static void clickRow(ReportView& view, int row) {
        QTableWidget* t = table(view);
        t->scrollToItem(t->item(row, 0));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(row, 1)).center());
    }

    std::string selectionShot, resultShot;
    int tableCalls = 0;
};

}  // namespace

TEST_F(ReportViewTest, RunShowsOneRowPerTemplateColouredByVerdict) {
    auto view = makeView();
    view->show();
    ASSERT_TRUE(run(*view));
    EXPECT_EQ(tableCalls, 1);

    // The report is the core's on the same pictures and region table.
    const RR::Report& report = view->report();
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(report.pictures.size(), 6u);
    EXPECT_EQ(csvOf(report), csvOf(RR::build(RR::picturesIn(tree.path("shots")), ImageRecognition(tree.folders()).coords,
                                             tree.folders())));
    EXPECT_EQ(status(*view), q(T::viewFinished(6, 1)));
    const auto* bar = view->findChild<QProgressBar*>("progress");
    EXPECT_EQ(bar->value(), 6);
    EXPECT_EQ(bar->maximum(), 6);
    EXPECT_TRUE(view->findChild<QPlainTextEdit*>("notes")->isHidden());

    QTableWidget* t = table(*view);
    const auto& tests = TemplateCatalogue::all();
    ASSERT_EQ(t->rowCount(), int(tests.size()));
    ASSERT_EQ(t->columnCount(), 7);
    std::set<RR::Verdict> seen;
    for (int r = 0; r < t->rowCount(); ++r) {
        const RR::Row& row = report.rows[size_t(r)];
        SCOPED_TRACE(row.templ);
        EXPECT_EQ(t->item(r, 0)->text(), q(tests[size_t(r)].file));
        EXPECT_EQ(t->item(r, 1)->text(), QStringLiteral("%1/%2").arg(row.matches).arg(row.samples));
        EXPECT_EQ(t->item(r, 5)->text(), q(T::verdictLabel(RR::verdictName(row.verdict))));
        for (int c = 0; c < t->columnCount(); ++c)
            EXPECT_EQ(t->item(r, c)->background().color(), ReportRows::verdictColour(row.verdict)) << c;
        seen.insert(row.verdict);
    }
    // The fixture gives every verdict; the colours tell them apart as the
    // user reads them: green, orange, grey.
    EXPECT_EQ(seen.size(), 3u);
    const QColor ok = ReportRows::verdictColour(RR::Verdict::Ok), fragile = ReportRows::verdictColour(RR::Verdict::Fragile),
                 unused = ReportRows::verdictColour(RR::Verdict::Unused);
    EXPECT_GT(ok.green(), ok.red());
    EXPECT_GT(ok.green(), ok.blue());
    EXPECT_GT(fragile.red(), fragile.green());
    EXPECT_GT(fragile.green(), fragile.blue());
    EXPECT_EQ(unused.red(), unused.green());
    EXPECT_EQ(unused.green(), unused.blue());

    // The cells show the scores with three decimals, the perturbation by its
    // Japanese label.
    const int text = rowOf(*view, "katimake.jpg");
    ASSERT_GE(text, 0);
    const RR::Row& textRow = report.rows[size_t(text)];
    EXPECT_EQ(textRow.verdict, RR::Verdict::Fragile) << csvOf(report);
    EXPECT_EQ(textRow.perturbation, "brightness-5%");
    EXPECT_EQ(t->item(text, 2)->text(), QString::number(*textRow.lowestMatch, 'f', 3));
    EXPECT_EQ(t->item(text, 4)->text(), QString::number(*textRow.perturbedLowest, 'f', 3) + "（明るさ -5%）");
    EXPECT_EQ(t->item(rowOf(*view, "banme3.jpg"), 2)->text(), "-");
    // A full-range folder: no line on the colour range; the last column marks
    // the thresholded templates that a limited-range capture would silence.
    EXPECT_TRUE(view->findChild<QLabel*>("range")->isHidden());
    EXPECT_EQ(t->item(text, 6)->text(), q(T::viewSilenced));
    EXPECT_EQ(t->item(rowOf(*view, "kousan.jpg"), 6)->text(), q(T::viewSilenced));
    EXPECT_EQ(t->item(rowOf(*view, "sensyutu.jpg"), 6)->text(), "");

    keepScreenshot(*view, "report-view");
}

TEST_F(ReportViewTest, ClickOnARowShowsItsAdviceAndAsksForItsPlace) {
    auto view = makeView();
    view->show();
    ASSERT_TRUE(run(*view));
    QSignalSpy places(view.get(), &ReportView::placeRequested);
    const auto* details = view->findChild<QLabel*>("details");
    struct Case {
        const char* templ;
        std::string picture;  // where its smallest margin lies
        const char* region;
        std::string says;     // a sentence of the advice
    };
    const std::vector<Case> cases = {
        // 5 % less brightness takes the dimmed text under the cut-off.
        {"katimake.jpg", resultShot, "syoubuni", "明るさやコントラストが少し変わると一致しなくなります"},
        // Pick 1 stands beside slot 2.
        {"banme1.jpg", selectionShot, "banme3", "基準まで十分な余裕があります"},
        // No pick 3 on the selection: unused, its highest miss on one of the slots.
        {"banme3.jpg", selectionShot, nullptr, "一致するスクリーンショットがありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        const int r = rowOf(*view, c.templ);
        ASSERT_GE(r, 0);
        places.clear();
        clickRow(*view, r);
        ASSERT_EQ(places.count(), 1);
        const RR::Row& row = view->report().rows[size_t(r)];
        EXPECT_EQ(places[0][0].toString(), q(c.picture));
        EXPECT_EQ(places[0][1].toString(), q(row.smallestMarginAt().region));
        if (c.region) {
            EXPECT_EQ(places[0][1].toString(), c.region);
        }
        const auto* test = TemplateCatalogue::find(c.templ);
        EXPECT_NE(std::find(test->regions.begin(), test->regions.end(), row.smallestMarginAt().region),
                  test->regions.end());
        EXPECT_TRUE(details->text().contains(q(c.says))) << details->text().toStdString();
        EXPECT_TRUE(details->text().contains(q(T::viewAccuracy(row.accuracy))));
        EXPECT_TRUE(details->text().contains(q(fs::path(c.picture).filename().string())));
        keepScreenshot(*view, c.templ);
    }
}

TEST_F(ReportViewTest, MissingTemplateAndSkippedPicturesAreNoted) {
    const auto* kousan = TemplateCatalogue::find("kousan.jpg");
    fs::remove(TemplateCatalogue::path(*kousan, tree.folders()));
    tree.writeFile("shots/7-broken.jpg", "not a picture");
    shot("8-small", cv::Mat(720, 1280, CV_8UC3, cv::Scalar::all(40)));
    auto view = makeView();
    ASSERT_TRUE(run(*view));

    EXPECT_EQ(view->report().pictures.size(), 6u);
    const QString notes = view->findChild<QPlainTextEdit*>("notes")->toPlainText();
    EXPECT_TRUE(notes.contains(q(T::pictureUnreadable(tree.path("shots/7-broken.jpg"))))) << notes.toStdString();
    EXPECT_TRUE(notes.contains(q(T::pictureWrongSize(tree.path("shots/8-small.jpg"), 1280, 720))));
    EXPECT_TRUE(notes.contains(q(T::viewTemplateMissing(tree.path("recogImg/situation/kousan.jpg")))));
    EXPECT_FALSE(view->findChild<QPlainTextEdit*>("notes")->isHidden());

    // A template that was never scored has no place to show.
    QSignalSpy places(view.get(), &ReportView::placeRequested);
    view->show();
    clickRow(*view, rowOf(*view, "kousan.jpg"));
    EXPECT_EQ(places.count(), 0);
    const QString details = view->findChild<QLabel*>("details")->text();
    EXPECT_TRUE(details.contains(q(T::problemLabel("missing")))) << details.toStdString();
    EXPECT_FALSE(details.contains(q(T::advice("unused", false, false, ""))));
    keepScreenshot(*view, "report-view-notes");
}

TEST_F(ReportViewTest, ErrorsAreShownInJapaneseInTheView) {
    struct Case {
        const char* name;
        std::function<std::string()> folder;  // set up the case, give the folder
        std::function<std::string()> says;
        bool starts;  // the worker ran (and found nothing to use)
    };
    const std::vector<Case> cases = {
        {"missing folder", [&] { return tree.path("nowhere"); },
         [&] { return T::folderMissing(tree.path("nowhere")); }, false},
        {"empty screenshot folder, the default", [] { return std::string(); },
         [&] { return T::noPictures(tree.folders().screenshots()); }, false},
        {"region file without banme1",
         [&] {
             auto regions = DemoScreens::regions();
             regions.erase(ScreenLayout::pickRegion(0));
             tree.writeRegions(regions);
             return tree.path("shots");
         },
         [&] {
             try {
                 ImageRecognition{tree.folders()};
             } catch (const Failure& f) {
                 return T::cannotReport(f);
             }
             return std::string("(the region file was usable)");
         },
         false},
        {"only pictures that cannot be used",
         [&] {
             fs::create_directories(tree.path("bad"));
             tree.writeFile("bad/a.jpg", "not a picture");
             return tree.path("bad");
         },
         [&] { return T::noUsablePictures(tree.path("bad")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = makeView();
        const std::string folder = c.folder();
        view->setFolder(q(folder));
        QSignalSpy finished(view.get(), &ReportView::finished);
        view->start();
        if (c.starts) {
            ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        }
        EXPECT_FALSE(view->running());
        EXPECT_EQ(finished.count(), c.starts ? 1 : 0);
        EXPECT_EQ(status(*view), q(c.says()));
        EXPECT_EQ(table(*view)->rowCount(), 0);
        EXPECT_TRUE(view->findChild<QPushButton*>("runButton")->isEnabled());
        keepScreenshot(*view, c.name);
        tree.writeRegions(DemoScreens::regions());
    }
}

// ---- Stopping: a folder of many selection screens (links to one file),
// far more than the time limits below allow to score.
class ReportViewStopTest : public ReportViewTest {
protected:
    void SetUp() override {
        ReportViewTest::SetUp();
        fs::create_directories(tree.path("many"));
        for (int i = 0; i < count; ++i)
            fs::create_symlink(selectionShot, tree.path("many/" + std::to_string(1000 + i) + ".jpg"));
    }
    static constexpr int count = 400;
};

TEST_F(ReportViewStopTest, CancelShowsThePicturesDoneSoFar) {
    auto view = makeView();
    view->setFolder(q(tree.path("many")));
    QSignalSpy finished(view.get(), &ReportView::finished);
    view->start();
    ASSERT_TRUE(view->running());
    const auto* bar = view->findChild<QProgressBar*>("progress");
    ASSERT_TRUE(waitUntil([&] { return bar->value() >= 2; }));
    keepScreenshot(*view, "report-view-running");
    QTest::mouseClick(view->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(view->running());
    const RR::Report& report = view->report();
    EXPECT_TRUE(report.cancelled);
    const int done = int(report.pictures.size());
    EXPECT_GE(done, 2);
    EXPECT_LT(done, count);
    EXPECT_EQ(bar->value(), done);
    EXPECT_EQ(status(*view), q(T::viewCancelled(done, count)));
    EXPECT_EQ(table(*view)->rowCount(), int(TemplateCatalogue::all().size()));
    EXPECT_EQ(report.rows[size_t(rowOf(*view, "banme1.jpg"))].matches, done);
}

TEST_F(ReportViewStopTest, DestroyingTheViewMidReportReturnsPromptly) {
    // The work of one picture, timed here on this machine: the longest of its
    // template tests (each with its perturbations, the first also with the
    // decoding), and the whole picture.
    using Clock = std::chrono::steady_clock;
    Clock::duration longestTest{}, picture{};
    {
        RR::Options one;
        one.threads = 1;
        Clock::time_point last = Clock::now();
        const Clock::time_point start = last;
        one.testDone = [&] {
            const Clock::time_point now = Clock::now();
            longestTest = std::max(longestTest, now - last);
            last = now;
        };
        RR::build({selectionShot}, ImageRecognition(tree.folders()).coords, tree.folders(), one);
        picture = Clock::now() - start;
    }
    // A stop waits for the template test under way on each worker: a few
    // tests' time at most, with room for a busy machine and for the join.
    const auto limit = 3 * longestTest + TestTime::limit(std::chrono::milliseconds(250));
    // Waiting for the folder, or for most of it, cannot pass.
    ASSERT_LT(limit, count * picture / 20);

    auto view = makeView();
    view->setFolder(q(tree.path("many")));
    view->start();
    const auto* bar = view->findChild<QProgressBar*>("progress");
    ASSERT_TRUE(waitUntil([&] { return bar->value() >= 1; }));
    ASSERT_TRUE(view->running());
    const auto before = Clock::now();
    view.reset();
    const auto stop = Clock::now() - before;
    EXPECT_LT(stop, limit) << "longest template test " << std::chrono::duration<double>(longestTest).count()
                           << " s, stop " << std::chrono::duration<double>(stop).count() << " s";
    // The report's hand-over to the destroyed view is dropped with it.
    QCoreApplication::processEvents();
}

// Screenshots of a capture in limited range: the thresholded templates name
// the colour range as the cause, in their own colour, and a line above the
// table says what to change.
TEST_F(ReportViewTest, LimitedRangeFolderNamesTheColourRange) {
    const std::string folder = tree.path("limited");
    fs::create_directories(folder);
    for (const auto& [name, screen] : std::vector<std::pair<std::string, cv::Mat>>{
             {"1-selection.jpg", DemoScreens::selection({2, 0})},
             {"2-result.jpg", DemoScreens::result()},
             {"3-surrender.jpg", DemoScreens::surrender()}}) {
        const auto bytes = DemoScreens::toJpeg(CaptureHealth::toLimited(screen), 95);
        std::ofstream(folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    auto view = makeView();
    view->setFolder(q(folder));
    view->show();
    ASSERT_TRUE(run(*view));
    QTableWidget* t = table(*view);
    for (const char* templ : {"katimake.jpg", "kousan.jpg"}) {
        SCOPED_TRACE(templ);
        const int r = rowOf(*view, templ);
        ASSERT_GE(r, 0);
        EXPECT_EQ(t->item(r, 5)->text(), QString::fromUtf8("色範囲のため一致なし"));
        EXPECT_EQ(t->item(r, 0)->background().color(), ReportRows::verdictColour(RR::Verdict::LimitedRange));
        clickRow(*view, r);
        EXPECT_TRUE(view->findChild<QLabel*>("details")->text().contains(QString::fromUtf8("「色範囲」")));
    }
    EXPECT_EQ(t->item(rowOf(*view, "sensyutu.jpg"), 5)->text(), q(T::verdictLabel("ok")));
    const QLabel* range = view->findChild<QLabel*>("range");
    EXPECT_FALSE(range->isHidden());
    EXPECT_EQ(range->text(), q(T::rangeLine(view->report())));
    EXPECT_TRUE(range->text().contains(QString::fromUtf8("「リミテッド」"))) << range->text().toStdString();
    keepScreenshot(*view, "report-view-limited");
}
