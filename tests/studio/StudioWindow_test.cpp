// The studio's window in process on the offscreen platform: regions edited
// with the mouse, the keys and the bound boxes; undo and redo; saving and
// closing; the scores of a picture; the folder source.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QWindow>

#include <fstream>
#include <set>

#include "StudioFixture.h"
#include "Wait.h"
#include "logic/ImageRecognition.h"
#include "logic/TemplateScore.h"
#include "other/ConfCoordinate.h"
#include "studio/PictureSource.h"
#include "studio/PictureView.h"
#include "studio/RegionPanel.h"
#include "studio/StudioWindow.h"
#include "studio/TemplatePanel.h"
#include "texts/StudioTexts.h"

namespace {

TEST_F(StudioWindowTest, MouseDragMovesTheRegionAsOneUndoStep) {
    auto w = open(DemoScreens::selection({0, 2}));
    PictureView* view = w->view();
    const Coordinate before = bounds(*w, "aitewomiru");
    // A point of the battle-start region that no smaller region covers.
    const QPoint from = widgetPoint(view, before.left + 30, before.top + 30);
    const QPoint to = from + QPoint(60, 30);
    const QPointF moved = view->widgetToFrame(to) - view->widgetToFrame(from);

    // Through the window, as a hand drags, so that the moves carry the button.
    QWindow* window = w->windowHandle();
    auto inWindow = [&](QPoint p) { return view->mapTo(w.get(), p); };
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inWindow(from));
    QTest::mouseMove(window, inWindow(from + QPoint(20, 10)));
    QTest::mouseMove(window, inWindow(to));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inWindow(to));

    const Coordinate after = bounds(*w, "aitewomiru");
    EXPECT_NEAR(after.left - before.left, moved.x(), 1.0);
    EXPECT_NEAR(after.top - before.top, moved.y(), 1.0);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(w->regionPanel()->selected(), QStringLiteral("aitewomiru"));
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("* ")));

    ASSERT_TRUE(w->document().canUndo());
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bounds(*w, "aitewomiru"), before);
    EXPECT_FALSE(w->document().modified());
    action(*w, UserTexts::Studio::redo)->trigger();
    EXPECT_EQ(bounds(*w, "aitewomiru"), after);
}

TEST_F(StudioWindowTest, TypedBoundsAndNudgesKeepNegativeBoundsNegative) {
    auto regions = DemoScreens::regions();
    regions["kousan"]["right"] = -300;  // 1620 on a 1920 frame
    regions["kousan"]["bottom"] = -300;  // 780 on a 1080 frame
    tree.writeRegions(regions);
    auto w = open(DemoScreens::surrender());
    w->regionPanel()->setSelected(QStringLiteral("kousan"));
    w->view()->setSelected(QStringLiteral("kousan"));
    const Coordinate before = bounds(*w, "kousan");

    // Typing the top changes the top only.
    QSpinBox* top = w->regionPanel()->boundBox(0);
    top->setValue(before.top - 20);
    emit top->editingFinished();
    EXPECT_EQ(bounds(*w, "kousan"), (Coordinate{before.top - 20, -300, before.left, -300}));

    // Arrow keys move the whole region; the far bounds stay counted from the edge.
    w->view()->setFocus();
    QTest::keyClick(w->view(), Qt::Key_Right);
    QTest::keyClick(w->view(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(bounds(*w, "kousan"), (Coordinate{before.top - 10, -290, before.left + 1, -299}));

    // Three steps, undone one by one.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w->document().canUndo());
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    }
    EXPECT_EQ(bounds(*w, "kousan"), before);

    // Typed into the field and entered, Ctrl+Z there undoes the edit, and
    // Ctrl+Shift+Z redoes it; the field shows the bound each time.
    w->activateWindow();
    top->setFocus();
    top->selectAll();
    QTest::keyClicks(top, QString::number(before.top + 33));
    QTest::keyClick(top, Qt::Key_Return);
    ASSERT_EQ(bounds(*w, "kousan").top, before.top + 33);
    ASSERT_TRUE(top->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bounds(*w, "kousan"), before);
    EXPECT_EQ(top->value(), before.top);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(bounds(*w, "kousan").top, before.top + 33);
    EXPECT_EQ(top->value(), before.top + 33);
}

TEST_F(StudioWindowTest, DerivedRegionsFollowBanme1AndCannotBeEdited) {
    auto w = open(cv::Mat());
    const Coordinate banme1 = bounds(*w, "banme1");
    QSpinBox* top = nullptr;
    w->regionPanel()->setSelected(QStringLiteral("banme3"));
    top = w->regionPanel()->boundBox(0);
    EXPECT_FALSE(top->isEnabled());
    EXPECT_EQ(bounds(*w, "banme3").top, banme1.top + 2 * ScreenLayout::slotPitch);

    w->regionPanel()->setSelected(QStringLiteral("banme1"));
    top = w->regionPanel()->boundBox(0);
    top->setValue(banme1.top + 7);
    emit top->editingFinished();
    EXPECT_EQ(bounds(*w, "banme3").top, banme1.top + 7 + 2 * ScreenLayout::slotPitch);
    // The table the scores use holds the same derived region.
    EXPECT_EQ(w->document().table().at("banme3"), bounds(*w, "banme3"));
}

TEST_F(StudioWindowTest, SavingKeepsUnknownMembersAndClosingAsksFirst) {
    // A region the tool does not use, first, and a member it does not know.
    nlohmann::ordered_json file;
    file["spare"] = {{"top", 1}, {"bottom", 2}, {"left", 3}, {"right", 4}, {"note", "made by hand"}};
    const auto demo = DemoScreens::regions();
    for (auto& [name, value] : demo.items()) file[name] = value;
    file["kousan"]["comment"] = "surrender banner";
    tree.writeRegions(file);
    const std::string before = tree.readFile("work/json/coordinate.json");

    auto w = open(cv::Mat());
    w->regionPanel()->setSelected(QStringLiteral("kousan"));
    QSpinBox* left = w->regionPanel()->boundBox(2);
    left->setValue(left->value() + 5);
    emit left->editingFinished();

    // Cancel keeps the window and the file.
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(w->close());
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(tree.readFile("work/json/coordinate.json"), before);

    // Save writes the change, in place, with the members it does not know.
    answer = QMessageBox::Save;
    EXPECT_TRUE(w->close());
    const auto saved = nlohmann::ordered_json::parse(tree.readFile("work/json/coordinate.json"));
    std::vector<std::string> order, expected;
    for (auto& [name, value] : saved.items()) order.push_back(name);
    for (auto& [name, value] : file.items()) expected.push_back(name);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(saved["spare"], file["spare"]);
    EXPECT_EQ(saved["kousan"]["comment"], "surrender banner");
    EXPECT_EQ(saved["kousan"]["left"].get<int>(), file["kousan"]["left"].get<int>() + 5);
    EXPECT_EQ(saved["kousan"]["top"], file["kousan"]["top"]);
    EXPECT_TRUE(errors.empty());
}

TEST_F(StudioWindowTest, AFailedSaveSaysSoAndKeepsTheChanges) {
    auto w = open(cv::Mat());
    w->regionPanel()->setSelected(QStringLiteral("sensyutu"));
    QSpinBox* top = w->regionPanel()->boundBox(0);
    top->setValue(top->value() + 1);
    emit top->editingFinished();
    std::filesystem::remove_all(tree.path("work/json"));

    EXPECT_FALSE(w->save());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("変更されていません")));
    EXPECT_TRUE(w->document().modified());
    EXPECT_FALSE(std::filesystem::exists(tree.path("work/json")));
    // Discarding closes without a second error.
    answer = QMessageBox::Discard;
    EXPECT_TRUE(w->close());
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(StudioWindowTest, ScoresAreTheToolsOwnScores) {
    const cv::Mat screen = DemoScreens::selection({1, 3}, false, false);
    auto w = open(cv::Mat());
    QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
    w->openFile(QString::fromStdString(shot("selection", screen)));
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    const auto readout = shown.takeLast().at(0).value<CalibrationReadout::Readout>();

    // The tool's own reading of the same file.
    ImageRecognition tool(tree.folders());
    const cv::Mat frame = w->frame();
    tool.setImg(frame);
    TemplateReader templates;
    ASSERT_FALSE(readout.tests.empty());
    for (const auto& row : readout.tests) {
        SCOPED_TRACE(row.test->file + " in " + row.region);
        EXPECT_EQ(row.passed, tool.isExistTemplate(*row.test, row.region));
        const auto judged = TemplateScore::judge(frame, tool.coords, *row.test, row.region,
                                                 templates.grey(TemplateCatalogue::path(*row.test, tree.folders())));
        EXPECT_DOUBLE_EQ(row.judgement.score, judged.score);
    }
    EXPECT_EQ(readout.slotPick[1], 1);
    EXPECT_EQ(readout.slotPick[3], 2);
    EXPECT_EQ(readout.slotPick[0], 0);
}

// The whole round of making a template: a rectangle dragged on the picture,
// saved as the missing template, and its test passes on that picture.
TEST_F(StudioWindowTest, ATemplateDrawnOnThePictureMakesItsTestPass) {
    std::filesystem::remove(situ(tree.root(), "sensyutu.jpg"));
    const cv::Mat screen = DemoScreens::selection({0});
    auto w = open(screen);
    const auto* test = TemplateCatalogue::find("sensyutu.jpg");
    ASSERT_NE(test, nullptr);

    // Shift-drag inside the banner's region (a drag there would move it).
    PictureView* view = w->view();
    const Coordinate region = bounds(*w, "sensyutu");
    const QPoint from = widgetPoint(view, region.left + 60, region.top + 20);
    const QPoint to = widgetPoint(view, region.left + 520, region.top + 100);
    QWindow* window = w->windowHandle();
    auto inWindow = [&](QPoint p) { return view->mapTo(w.get(), p); };
    QTest::mousePress(window, Qt::LeftButton, Qt::ShiftModifier, inWindow(from));
    QTest::mouseMove(window, inWindow((from + to) / 2));
    QTest::mouseMove(window, inWindow(to));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::ShiftModifier, inWindow(to));
    EXPECT_EQ(bounds(*w, "sensyutu"), region);

    TemplatePanel* panel = w->templatePanel();
    ASSERT_TRUE(panel->selectTemplate("sensyutu.jpg"));
    panel->confirm = [](const QString&) { return true; };
    QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
    ASSERT_TRUE(panel->save());
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    const auto readout = shown.takeLast().at(0).value<CalibrationReadout::Readout>();
    const auto* row = readout.row(*test, "sensyutu");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->passed) << row->judgement.score;
    EXPECT_GT(row->judgement.score, 0.95);
}

TEST_F(StudioWindowTest, AFolderSourceStepsThroughItsPictures) {
    shot("a", DemoScreens::menu());
    shot("b", DemoScreens::battleStart());
    shot("c", DemoScreens::result());
    auto w = open(cv::Mat());
    w->openFolder(QString::fromStdString(tree.path("shots")));
    auto* folder = dynamic_cast<FolderSource*>(w->source());
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !w->frame().empty(); }));
    EXPECT_EQ(folder->count(), 3);
    EXPECT_EQ(folder->index(), 0);
    const cv::Mat first = w->frame().clone();
    folder->next();
    ASSERT_TRUE(waitUntil([&] { return folder->index() == 1 && cv::norm(w->frame(), first) > 0; }));
}

// The window asks every source the same questions: each offers what it can
// do (stepping for a folder, pause and recording for the live picture) and
// nothing else, the dialogs open where its pictures come from, and its
// failure is said where it belongs (the live picture keeps trying, so its
// failure goes to the status line; a folder's goes in the picture's place).
TEST_F(StudioWindowTest, EachSourceOffersWhatItCanDoAndNothingElse) {
    namespace S = UserTexts::Studio;
    const std::string one = shot("one", DemoScreens::menu());
    shot("two", DemoScreens::result());
    // A port nobody listens on: the live picture fails, and says so.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string port = std::to_string(closed.serverPort());
    closed.close();
    tree.writeConfig(port, "pw", "キャプチャ", "20");
    const QString shots = QString::fromStdString(tree.path("shots"));
    const QString empty = QString::fromStdString(tree.path("empty"));
    QDir().mkpath(empty);

    enum class Kind { File, Folder, EmptyFolder, Live };
    struct Case {
        const char* what;
        Kind kind;
        bool steps, live;
        QString dialogFolder;  // empty: the screenshot folder
        bool failureInPicture, failureInStatus;
    };
    const Case cases[] = {
        {"file", Kind::File, false, false, shots, false, false},
        {"folder", Kind::Folder, true, false, shots, false, false},
        {"empty folder", Kind::EmptyFolder, true, false, empty, true, false},
        {"live", Kind::Live, false, true, QString(), false, true},
    };
    auto w = open(cv::Mat());
    QLabel* status = w->findChild<QLabel*>(QStringLiteral("sourceLabel"));
    ASSERT_NE(status, nullptr);
    QDockWidget* strip = w->findChild<QDockWidget*>(QStringLiteral("thumbnails"));
    ASSERT_NE(strip, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        switch (c.kind) {
        case Kind::File: w->openFile(QString::fromStdString(one)); break;
        case Kind::Folder: w->openFolder(shots); break;
        case Kind::EmptyFolder: w->openFolder(empty); break;
        case Kind::Live: w->startLive(); break;
        }
        PictureSource* source = w->source();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->abilities().steps, c.steps);
        EXPECT_EQ(source->abilities().live, c.live);
        for (const char* step : {S::previous, S::next, S::first, S::last}) EXPECT_EQ(action(*w, step)->isEnabled(), c.steps) << step;
        EXPECT_EQ(action(*w, S::pause)->isEnabled(), c.live);
        EXPECT_EQ(action(*w, S::record)->isEnabled(), c.live);
        EXPECT_EQ(strip->isVisibleTo(w.get()), c.steps);
        EXPECT_EQ(QFileInfo(w->dialogFolder()).canonicalFilePath(),
                  QFileInfo(c.dialogFolder.isEmpty() ? QString::fromStdString(tree.folders().screenshots()) : c.dialogFolder)
                      .canonicalFilePath());
        if (c.failureInStatus)
            EXPECT_TRUE(waitUntil([&] { return !status->text().isEmpty(); })) << "the live failure in the status line";
        else if (!c.failureInPicture)
            ASSERT_TRUE(waitUntil([&] { return !w->frame().empty(); }));
        EXPECT_EQ(!w->view()->message().isEmpty(), c.failureInPicture) << w->view()->message().toStdString();
        // Stepping: a folder goes to its last picture and back; any other
        // source stays as it is.
        const int before = source->index();
        action(*w, S::last)->trigger();
        action(*w, S::first)->trigger();
        EXPECT_EQ(source->index(), before);
        if (c.kind == Kind::Folder) {
            action(*w, S::next)->trigger();
            EXPECT_EQ(source->index(), 1);
            ASSERT_TRUE(waitUntil([&] { return status->text().contains(QStringLiteral("two")); }));
        }
        // Recording starts only where the picture is live.
        action(*w, S::record)->trigger();
        EXPECT_EQ(action(*w, S::record)->isChecked(), c.live);
        if (c.live) action(*w, S::record)->trigger();
    }
    EXPECT_TRUE(errors.empty());
}

// Every menu and every item in it is reached with Alt and a letter, written
// as Japanese Windows programs write it (「画像を開く(O)…」), one letter per
// menu; the shortcuts read as the keys are named on Windows; the tool bar
// shows the names alone.
TEST_F(StudioWindowTest, MenusCarryAccessKeysAndTheKeysWindowsNames) {
    auto w = open(cv::Mat());
    const QRegularExpression accessKey(QStringLiteral("^[^&]+\\(&([A-Z])\\)(…)?(\t.+)?$"));
    std::set<QChar> menuKeys;
    for (QAction* m : w->menuBar()->actions()) {
        const auto menuMatch = accessKey.match(m->text());
        ASSERT_TRUE(menuMatch.hasMatch()) << m->text().toStdString();
        EXPECT_TRUE(menuKeys.insert(menuMatch.captured(1).at(0)).second) << m->text().toStdString();
        std::set<QChar> keys;
        for (QAction* a : m->menu()->actions()) {
            if (a->isSeparator()) continue;
            const auto match = accessKey.match(a->text());
            ASSERT_TRUE(match.hasMatch()) << a->text().toStdString();
            EXPECT_TRUE(keys.insert(match.captured(1).at(0)).second) << "twice in its menu: " << a->text().toStdString();
            EXPECT_FALSE(a->iconText().contains(QLatin1Char('&')) || a->iconText().contains(QLatin1Char('\t')))
                << a->iconText().toStdString();
        }
    }
    const struct {
        const char* action;
        const char* shown;
    } keys[] = {{UserTexts::Studio::next, UserTexts::Studio::keyPageDown},
                {UserTexts::Studio::previous, UserTexts::Studio::keyPageUp},
                {UserTexts::Studio::first, "Home"},
                {UserTexts::Studio::openFile, "Ctrl+O"}};
    for (const auto& k : keys) {
        QAction* a = action(*w, k.action);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->text().endsWith(QLatin1Char('\t') + QString::fromUtf8(k.shown))) << a->text().toStdString();
    }
    EXPECT_EQ(action(*w, UserTexts::Studio::openFolder)->text(), QStringLiteral("フォルダを開く(&D)…"));
    // The side tabs from the same menu.
    auto* tabs = w->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    action(*w, UserTexts::StudioRecord::tab)->trigger();
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QString::fromUtf8(UserTexts::StudioRecord::tab));
    action(*w, UserTexts::Studio::scoresTab)->trigger();
    EXPECT_EQ(tabs->currentIndex(), 0);
}

}  // namespace
