// The scores panel on the readout of real demo screens: every row in its
// colour, the step from each state, the pick numbers and the strip preview.

#include <filesystem>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "CalibrationTree.h"
#include "DemoScreens.h"
#include "calibration/CalibrationReadout.h"
#include "calibration/CaptureHealth.h"
#include "logic/ImageRecognition.h"
#include "studio/ScoresPanel.h"

namespace fs = std::filesystem;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

class ScoresPanelTest : public CalibrationTest {
protected:
    CalibrationReadout::Readout readOff(const cv::Mat& screen, const ConfCoordinate& table) {
        std::ostringstream sink;  // the tool's "template missing" lines
        std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
        auto r = CalibrationReadout::read(DemoScreens::jpegRoundTrip(screen), table, tree.folders(), reader);
        std::cout.rdbuf(old);
        return r;
    }
    TemplateReader reader;
};

TEST_F(ScoresPanelTest, TableShowsEveryRowInTheColourOfItsResult) {
    // One template missing and one region gone, beside tests that pass and fail.
    fs::remove(tree.folders().situationTemplates() + "/sensyutu2.jpg");
    ConfCoordinate table = ImageRecognition(tree.folders()).coords;
    table.dicCoord.erase("aitewomiru");
    const CalibrationReadout::Readout r = readOff(DemoScreens::selection({2, 0, 5}), table);

    ScoresPanel panel;
    panel.resize(760, 900);
    panel.showReadout(r);
    QTableWidget* t = panel.table();
    ASSERT_EQ(t->rowCount(), static_cast<int>(r.tests.size()));
    ASSERT_EQ(t->columnCount(), 6);
    EXPECT_EQ(t->horizontalHeaderItem(0)->text(), q("テンプレート"));
    EXPECT_EQ(t->horizontalHeaderItem(5)->text(), q("結果"));

    int pass = 0, fail = 0, other = 0;
    for (int row = 0; row < t->rowCount(); ++row) {
        const CalibrationReadout::TestRow& tr = r.tests[row];
        SCOPED_TRACE(tr.test->file + " in " + tr.region);
        EXPECT_EQ(t->item(row, 0)->text().toStdString(), tr.test->file);
        EXPECT_EQ(t->item(row, 1)->text().toStdString(), tr.region);
        const QColor want = tr.judgement.status != TemplateScore::Status::Scored ? ScoresPanel::otherColour()
                            : tr.passed                                       ? ScoresPanel::passColour()
                                                                              : ScoresPanel::failColour();
        for (int c = 0; c < 6; ++c) EXPECT_EQ(t->item(row, c)->background().color(), want) << c;
        pass += want == ScoresPanel::passColour();
        fail += want == ScoresPanel::failColour();
        other += want == ScoresPanel::otherColour();
    }
    EXPECT_EQ(pass, 2 + 3);  // sensyutu, sensyutuowari; the three pick marks
    EXPECT_EQ(other, 2);     // sensyutu2.jpg missing, region aitewomiru gone
    EXPECT_EQ(fail, t->rowCount() - pass - other);

    // Rows by name: a pass with its score, a missing template, a missing region.
    EXPECT_EQ(t->item(0, 2)->text(), q("通常"));
    EXPECT_EQ(t->item(4, 2)->text(), q("二値化"));  // katimake.jpg
    EXPECT_EQ(t->item(0, 5)->text(), q("一致"));
    EXPECT_GT(t->item(0, 3)->text().toDouble(), 0.8);
    EXPECT_EQ(t->item(0, 4)->text(), q("0.80"));
    EXPECT_EQ(t->item(1, 2)->text(), q("テンプレートなし"));
    EXPECT_EQ(t->item(1, 3)->text(), q("—"));
    EXPECT_EQ(t->item(1, 5)->text(), q("不一致"));
    EXPECT_EQ(t->item(3, 2)->text(), q("領域なし"));
    EXPECT_EQ(t->item(3, 5)->text(), q("エラー"));
    EXPECT_TRUE(t->item(3, 5)->toolTip().contains(q("認識がエラーで止まります")));

    // Below the table: the step from each state, the picks, the strip. The
    // battle-start test cannot run without its region: the tool stops there.
    QTableWidget* st = panel.statesTable();
    ASSERT_EQ(st->rowCount(), 6);
    auto stateRow = [st](int row) {
        return (st->item(row, 0)->text() + " | " + st->item(row, 1)->text() + " | " + st->item(row, 2)->text())
            .toStdString();
    };
    EXPECT_EQ(stateRow(3), "開始直後\nFLAT | 選出中\nSENSYUTU | カウントダウン停止、相手のパーティを保存、"
                           "自分のパーティを保存、パーティ画像を記憶、選出画像をリセット、選出番号を読む → エラーで停止");
    EXPECT_EQ(stateRow(0), "選出中\nSENSYUTU | そのまま | 選出番号を読む → エラーで停止");
    EXPECT_EQ(stateRow(5), "選出前・未使用\nBEFORESENSYUTU | そのまま | なし");
    EXPECT_EQ(st->item(0, 0)->background().color(), ScoresPanel::stopColour());
    EXPECT_NE(st->item(5, 2)->background().color(), ScoresPanel::stopColour());
    // The table shows all its rows without scrolling.
    EXPECT_GE(st->height(), st->rowViewportPosition(5) + st->rowHeight(5));
    EXPECT_EQ(panel.slotsLabel()->text(), q("枠1: 2　枠2: —　枠3: 1　枠4: —　枠5: —　枠6: 3"));
    EXPECT_EQ(panel.picksLabel()->text(), q("選出順: 枠3 → 枠1 → 枠6"));
    const QPixmap strip = panel.stripLabel()->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(strip.width(), 640);  // 3 tiles, 1726 columns, shown smaller

    panel.grab().save(QString::fromStdString(tree.path("scores.png")));
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR"))
        panel.grab().save(QString::fromUtf8(dir) + QStringLiteral("/ScoresPanel.png"));

    // The next readout replaces the rows and clears the strip.
    panel.showReadout(readOff(DemoScreens::selection({2, 0}, false, true), table));
    EXPECT_EQ(t->rowCount(), static_cast<int>(r.tests.size()));
    EXPECT_TRUE(panel.stripLabel()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(panel.stripLabel()->text(), q("選出画像はありません。"));
    EXPECT_TRUE(panel.picksLabel()->text().contains(q("選出番号は読みません")));
}

// The line above the table: the levels, and on a screenshot of a capture in
// limited range (saved as the tool saves them) why the result screen cannot
// be recognised and what to change.
TEST_F(ScoresPanelTest, HealthLineNamesTheColourRangeOnALimitedCapture) {
    const ConfCoordinate table = ImageRecognition(tree.folders()).coords;
    ScoresPanel panel;
    panel.resize(760, 900);
    struct Case {
        const char* name;
        cv::Mat screen;
        const char* says;
        bool limited;
    };
    const std::vector<Case> cases = {
        {"full", DemoScreens::result(), "〜255　二値化テストの領域で240を超える明るさ: syoubuni あり、kousan なし",
         false},
        {"limited", CaptureHealth::toLimited(DemoScreens::result()), "syoubuni なし、kousan なし\n白が235付近で止まっています",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream sink;
        std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
        const auto r = CalibrationReadout::read(DemoScreens::jpegRoundTrip(c.screen, 95), table, tree.folders(), reader);
        std::cout.rdbuf(old);
        panel.showReadout(r);
        const QString line = panel.healthLabel()->text();
        EXPECT_TRUE(line.startsWith(q("明るさ "))) << line.toStdString();
        EXPECT_TRUE(line.contains(q(c.says))) << line.toStdString();
        EXPECT_EQ(line.contains(q("「色範囲」")), c.limited);
        EXPECT_EQ(panel.healthLabel()->styleSheet().isEmpty(), !c.limited);
        if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR"))
            panel.grab().save(QString::fromUtf8(dir) + QStringLiteral("/ScoresPanel-") + c.name + ".png");
    }
}

}  // namespace
