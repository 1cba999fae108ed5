// The 戦績 tab over a history file and pictures written by the match record.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "DemoScreens.h"
#include "StudioFixture.h"
#include "Wait.h"
#include "WorkTree.h"
#include "logic/MatchHistory.h"
#include "studio/RecordTab.h"
#include "texts/ToolTexts.h"
#include "texts/StudioTexts.h"

using MatchRecord::Result;

namespace {

// Two matches of today with their pictures, cut from the demo screens as the
// tool copies them, and one of yesterday.
void writeHistory(const WorkTree& tree) {
    const MatchHistory::File f(MatchHistory::folderOf(tree.folders()));
    const auto now = MatchHistory::Clock::now();
    const QDate today = QDate::currentDate();
    auto at = [&](const QDate& d, int h, int m) {
        return MatchHistory::Clock::time_point(std::chrono::milliseconds(QDateTime(d, QTime(h, m)).toMSecsSinceEpoch()));
    };
    const cv::Mat sel = DemoScreens::selection({2, 0, 5, 3});
    auto add = [&](const QDate& d, int h, int m, int seconds, Result r, MatchRecord::Ending e) {
        MatchRecord::Match match;
        match.end = at(d, h, m);
        match.start = match.end - std::chrono::seconds(seconds);
        match.id = f.newId(match.end);
        match.ending = e;
        match.result = r;
        const std::string opo = f.picturePath(match.id, MatchHistory::opponentSuffix);
        std::filesystem::create_directories(std::filesystem::path(opo).parent_path());
        cv::imwrite(opo, sel(cv::Rect(1300, 140, 580, 700)));
        cv::imwrite(f.picturePath(match.id, MatchHistory::picksSuffix), sel(cv::Rect(560, 150, 1150, 106)));
        f.appendMatch(match, now);
    };
    add(today.addDays(-1), 20, 0, 700, Result::Loss, MatchRecord::Ending::Result);
    add(today, 21, 5, 9 * 60 + 42, Result::Win, MatchRecord::Ending::Result);
    add(today, 21, 20, 6 * 60 + 15, Result::Unknown, MatchRecord::Ending::Surrender);
}

// Waits until the tab has shown its last reading.
bool settled(RecordTab& tab) {
    return waitUntil([&] { return !tab.loading(); }) && (QApplication::processEvents(), !tab.loading());
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(RecordTab, ShowsTheDayCorrectsAResultAndMarksANewStream) {
    WorkTree tree;
    writeHistory(tree);
    RecordTab tab(tree.folders());
    tab.resize(900, 420);
    tab.show();
    ASSERT_TRUE(settled(tab));

    ASSERT_EQ(tab.dayBox()->count(), 2);  // today and yesterday, latest first
    EXPECT_EQ(tab.dayBox()->currentData().toDate(), QDate::currentDate());
    ASSERT_EQ(tab.table()->rowCount(), 2);
    EXPECT_EQ(tab.table()->item(0, 1)->text(), QStringLiteral("勝ち"));
    EXPECT_EQ(tab.table()->item(1, 1)->text(), QStringLiteral("不明"));
    EXPECT_EQ(tab.table()->item(0, 2)->text(), QStringLiteral("9分42秒"));
    EXPECT_EQ(tab.table()->item(1, 3)->text(), QStringLiteral("降参"));
    auto* picture = qobject_cast<QLabel*>(tab.table()->cellWidget(0, 4));
    ASSERT_NE(picture, nullptr);
    ASSERT_FALSE(picture->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(picture->pixmap(Qt::ReturnByValue).height(), 60);
    EXPECT_EQ(tab.totalsLabel()->text(), QStringLiteral("1勝0敗（不明1）　勝率100%"));

    // The surrender was a loss: corrected by hand, kept as a correction line.
    const std::string file = MatchHistory::File(MatchHistory::folderOf(tree.folders())).path();
    const std::string before = slurp(file);
    EXPECT_FALSE(tab.correctButton(Result::Loss)->isEnabled());
    tab.table()->selectRow(1);
    ASSERT_TRUE(tab.correctButton(Result::Loss)->isEnabled());
    tab.correctButton(Result::Loss)->click();
    ASSERT_TRUE(settled(tab));
    const std::string after = slurp(file);
    ASSERT_EQ(after.compare(0, before.size(), before), 0) << "the lines before are kept as they were";
    EXPECT_EQ(after.substr(before.size(), 11), "correction,");
    EXPECT_EQ(tab.table()->item(1, 1)->text(), QStringLiteral("負け（訂正）"));
    EXPECT_EQ(tab.totalsLabel()->text(), QStringLiteral("1勝1敗　勝率50%"));

    // Yesterday's matches.
    tab.reload(QDate::currentDate().addDays(-1));
    ASSERT_TRUE(settled(tab));
    ASSERT_EQ(tab.table()->rowCount(), 1);
    EXPECT_EQ(tab.totalsLabel()->text(), QStringLiteral("0勝1敗　勝率0%"));

    tab.reload(QDate::currentDate());
    ASSERT_TRUE(settled(tab));
    if (const char* shot = std::getenv("ZEKU_RECORD_TAB_SHOT")) tab.grab().save(QString::fromUtf8(shot));

    // The new stream marker: one line, and today's record on stream from zero.
    tab.newStreamButton()->click();
    ASSERT_TRUE(settled(tab));
    const auto contents = MatchHistory::File(MatchHistory::folderOf(tree.folders())).read();
    EXPECT_EQ(contents.streams.size(), 1u);
    const auto t = MatchHistory::streamTally(contents);
    EXPECT_EQ(t.wins + t.losses + t.unknown, 0);
    EXPECT_EQ(tab.table()->rowCount(), 2);  // the day's matches stay in the tab
}

// A correction and a new stream are appended by the tab's worker, not in the
// click: asked while a reading is under way, they wait for it (the file is
// untouched when the click returns), then go out in the order asked and the
// table shows them; one still waiting when the tab closes is written then.
// A history that cannot be written is told once, in Japanese, with the
// file's path as the user's system writes it (no "work/.." on the way).
TEST(RecordTab, AppendsGoToTheWorkerInOrderNoneLostAFailureTold) {
    WorkTree tree;
    writeHistory(tree);
    const MatchHistory::File file(MatchHistory::folderOf(tree.folders()));
    const std::string before = slurp(file.path());
    std::vector<QString> errors;
    {
        RecordTab tab(tree.folders());
        tab.showError = [&](const QString& m) { errors.push_back(m); };
        tab.resize(900, 420);
        tab.show();
        ASSERT_TRUE(settled(tab));
        tab.reload(QDate::currentDate());
        ASSERT_TRUE(tab.loading());
        tab.table()->selectRow(1);
        tab.correctButton(Result::Loss)->click();
        tab.newStreamButton()->click();
        EXPECT_EQ(slurp(file.path()), before);  // not written in the clicks
        ASSERT_TRUE(settled(tab));
        const auto c = file.read();
        ASSERT_EQ(c.matches.size(), 3u);
        EXPECT_TRUE(c.matches[2].corrected);
        EXPECT_EQ(c.streams.size(), 1u);
        const std::string added = slurp(file.path()).substr(before.size());
        EXPECT_EQ(added.rfind("correction,", 0), 0u) << added;
        EXPECT_NE(added.find("\nstream,"), std::string::npos) << added;
        EXPECT_EQ(tab.table()->item(1, 1)->text(), QStringLiteral("負け（訂正）"));

        tab.reload(QDate::currentDate());
        tab.newStreamButton()->click();  // still waiting when the tab goes
    }
    EXPECT_EQ(file.read().streams.size(), 2u);
    EXPECT_TRUE(errors.empty());

    // A folder where the file should be.
    std::filesystem::remove(file.path());
    std::filesystem::create_directory(file.path());
    RecordTab tab(tree.folders());
    tab.showError = [&](const QString& m) { errors.push_back(m); };
    ASSERT_TRUE(settled(tab));
    tab.newStreamButton()->click();
    ASSERT_TRUE(settled(tab));
    ASSERT_EQ(errors.size(), 1u);
    const std::string shown = (std::filesystem::canonical(std::filesystem::path(file.folder())) / "matches.csv").string();
    EXPECT_EQ(errors[0].toStdString(), UserTexts::StudioRecord::writeFailed(shown));
    EXPECT_FALSE(errors[0].contains(QStringLiteral(".."))) << errors[0].toStdString();
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR")) {
        // The box the tab shows it in by default.
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8(UserTexts::errorTitle), errors[0]);
        box.show();
        box.grab().save(QString::fromUtf8(dir) + "/RecordTab-writeFailed.png");
    }
}

// By stream: each stream with its start, how it began and its total; the
// matches of the one chosen (across midnight), one still open among them.
// A line that could not be read and the pictures of a match without a row
// are named above the table, the pictures as a row of their own.
TEST(RecordTab, ShowsStreamsSkippedLinesAndPicturesWithoutARow) {
    WorkTree tree;
    const MatchHistory::File f(MatchHistory::folderOf(tree.folders()));
    const QDate today = QDate::currentDate();
    const std::string d0 = today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const std::string d1 = today.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    tree.writeFile("history/matches.csv",
                   "kind,id,time,start,end,seconds,ending,result\n"
                   "match," + d0 + "/180000," + d0 + " 18:00:05,," + d0 + " 18:00:00,,result,loss\n"
                   "stream,," + d0 + " 22:00:00,,,,obs,\n"
                   "match," + d0 + "/235000," + d0 + " 23:50:05," + d0 + " 23:41:00," + d0 + " 23:50:00,540,result,win\n"
                   "match,broken line\n"
                   "match," + d1 + "/001500," + d1 + " 00:15:05," + d1 + " 00:06:00," + d1 + " 00:15:00,540,result,win\n"
                   "open," + d1 + "/003000," + d1 + " 00:30:00," + d1 + " 00:21:00," + d1 + " 00:30:00,540,surrender,\n");
    const cv::Mat sel = DemoScreens::selection({2, 0, 5, 3});
    std::filesystem::create_directories(tree.path("history/" + d1));
    cv::imwrite(f.picturePath(d1 + "/001500", MatchHistory::opponentSuffix), sel(cv::Rect(1300, 140, 580, 700)));
    cv::imwrite(f.picturePath(d1 + "/004500", MatchHistory::opponentSuffix), sel(cv::Rect(1300, 140, 580, 700)));
    cv::imwrite(f.picturePath(d1 + "/004500", MatchHistory::picksSuffix), sel(cv::Rect(560, 150, 1150, 106)));

    RecordTab tab(tree.folders());
    tab.resize(900, 520);
    tab.show();
    ASSERT_TRUE(settled(tab));
    // Today: the two matches of the file and the pictures without a row.
    ASSERT_EQ(tab.table()->rowCount(), 3);
    EXPECT_EQ(tab.table()->item(1, 1)->text(), QStringLiteral("結果待ち"));
    EXPECT_EQ(tab.table()->item(2, 1)->text(), QStringLiteral("記録の行なし"));
    EXPECT_EQ(tab.table()->item(2, 0)->text(), QStringLiteral("00:45:00"));
    EXPECT_TRUE(tab.notesLabel()->isVisible());
    EXPECT_TRUE(tab.notesLabel()->text().contains(QStringLiteral("読めなかった行: 1行"))) << tab.notesLabel()->text().toStdString();
    EXPECT_TRUE(tab.notesLabel()->text().contains(QStringLiteral("記録の行がない画像: 1件")));
    tab.table()->selectRow(2);
    EXPECT_FALSE(tab.correctButton(Result::Win)->isEnabled());  // no line to correct

    tab.reloadStream();
    ASSERT_TRUE(settled(tab));
    EXPECT_EQ(tab.viewBox()->currentIndex(), 1);
    ASSERT_EQ(tab.dayBox()->count(), 2);  // the stream OBS began, then the matches before any stream line
    EXPECT_TRUE(tab.dayBox()->itemText(0).contains(QStringLiteral("OBSの配信開始")));
    EXPECT_TRUE(tab.dayBox()->itemText(0).endsWith(QStringLiteral("2勝0敗")));
    EXPECT_TRUE(tab.dayBox()->itemText(1).endsWith(QStringLiteral("0勝1敗")));
    ASSERT_EQ(tab.table()->rowCount(), 3);  // across midnight: one stream
    EXPECT_TRUE(tab.totalsLabel()->text().startsWith(QString::fromStdString(d0 + " 22:00から（OBSの配信開始）")))
        << tab.totalsLabel()->text().toStdString();
    EXPECT_TRUE(tab.totalsLabel()->text().contains(QStringLiteral("2勝0敗（不明1）")));
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR")) tab.grab().save(QString::fromUtf8(dir) + "/RecordTab-streams.png");
}

// The studio's window holds the tab beside the others, on its working
// folder's history.
TEST_F(StudioWindowTest, TheWindowHasTheRecordTab) {
    writeHistory(tree);
    auto w = open(DemoScreens::win());
    auto* tabs = w->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    int at = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QStringLiteral("戦績")) at = i;
    ASSERT_GE(at, 0);
    auto* tab = qobject_cast<RecordTab*>(tabs->widget(at));
    ASSERT_NE(tab, nullptr);
    tabs->setCurrentIndex(at);
    ASSERT_TRUE(settled(*tab));
    EXPECT_EQ(tab->table()->rowCount(), 2);
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR")) w->grab().save(QString::fromUtf8(dir) + "/RecordTab.png");
}
