/*
 * Checks the tool's main window from inside the test process and its start-up from outside. The
 * window tests build a `ZekuToolGui` on a temporary work tree, drive it through its public boxes
 * and buttons, and read the outcome from the status label, the button states, the settings file
 * and the message boxes a `BoxCatcher` collects. The start-up tests run `zekuToolSVNoBox` as a
 * child process in such a tree and judge it by exit code and standard error, because there the
 * outcome is the end of the process itself. Files have to be in the tree before the window or the
 * program starts.
 */
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QProcess>
#include <QTcpServer>

#include <memory>

#include <gtest/gtest.h>

#include "Programs.h"
#include "BoxCatcher.h"
#include "TestTime.h"
#include "Wait.h"
#include "WorkTree.h"
#include "gui/ZekuToolGui.h"
#include "other/Const.h"
#include "texts/ToolTexts.h"

namespace {
// The usable region file, shared by the fixture and the start-up cases: one region named `banme1`
// with four whole numbers. The start-up cases for the region file each break one of these two
// properties.
const char* kRegions =
    R"({"banme1": {"top": 200, "bottom": 240, "left": 1100, "right": 1160}})";

// A loopback port that nothing listens on.
int closedPort() {
    QTcpServer s;
    // Port 0 lets the system pick a free port, so no fixed number can clash with a running
    // service.
    s.listen(QHostAddress::LocalHost, 0);
    // Has to be read before `close()`, after which `serverPort()` returns 0.
    int p = s.serverPort();
    s.close();
    return p;
}

// Gives each test a fresh tree, so a test that saves or damages the settings file does not affect
// the next one.
struct WindowFixture : ::testing::Test {
    WorkTree tree;
    void SetUp() override {
        // The blanks in " 4455 " and "20 " show whether texts reach the boxes untrimmed, and the
        // extra member "top" shows whether a save keeps what lies outside `initialConfig`.
        tree.writeFile("work/json/config.json",
                       R"({"top": 1, "initialConfig": {"port": " 4455 ", "password": "pw secret", "recognitionSource": "映像キャプチャデバイス", "matchTime": "20 "}})");
        tree.writeFile("work/json/coordinate.json", kRegions);
    }
};

// As a `std::string` the text compares by content with the `const char*` tables.
std::string text(QLineEdit* e) { return e->text().toStdString(); }
}  // namespace

TEST_F(WindowFixture, FormLayoutAndInitialState) {
    ZekuToolGui w(tree.folders());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("ぜくぜくツールSV Ver0.1"));
    EXPECT_EQ(w.geometry(), QRect(300, 50, 400, 200));
    EXPECT_TRUE(w.isVisible());

    auto* grid = qobject_cast<QGridLayout*>(w.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 7);  // the last row: the record's message, hidden until there is one
    const char* labels[] = {"ポート", "パスワード", "認識ソース", "対戦時間"};
    const char* values[] = {" 4455 ", "pw secret", "映像キャプチャデバイス", "20 "};
    ASSERT_EQ(w.dicTxtBox.size(), 4u);
    // Box i sits in grid row i + 1, since row 0 stays empty: the password (i = 1) is in row 2, and
    // it alone hides its text. The order of `dicTxtBox` has to match the rows, as other tests
    // reach the boxes by index.
    for (int i = 0; i < 4; ++i) {
        auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(i + 1, 1)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), labels[i]);
        EXPECT_EQ(label->alignment(), Qt::AlignRight);
        auto* box = qobject_cast<QLineEdit*>(grid->itemAtPosition(i + 1, 2)->widget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(w.dicTxtBox[i].first, labels[i]);
        EXPECT_EQ(w.dicTxtBox[i].second, box);
        EXPECT_EQ(text(box), values[i]);
        // Equal minimum and maximum fix the width at 200, however wide the window gets.
        EXPECT_EQ(box->minimumWidth(), 200);
        EXPECT_EQ(box->maximumWidth(), 200);
        EXPECT_EQ(box->echoMode(), i == 1 ? QLineEdit::Password : QLineEdit::Normal);
    }
    for (int c = 0; c < 4; ++c) EXPECT_EQ(grid->itemAtPosition(0, c), nullptr) << "row 0 col " << c;
    for (int r = 0; r < 6; ++r) EXPECT_EQ(grid->itemAtPosition(r, 0), nullptr) << "col 0 row " << r;

    // Button row at grid row 5, columns 1..3.
    int index = grid->indexOf(grid->itemAtPosition(5, 1));
    // `itemAtPosition` finds a spanning item from any cell it covers, so the start cell and the
    // spans have to be asked for separately.
    int row, col, rowSpan, colSpan;
    grid->getItemPosition(index, &row, &col, &rowSpan, &colSpan);
    EXPECT_EQ(std::make_tuple(row, col, rowSpan, colSpan), std::make_tuple(5, 1, 1, 3));
    auto* buttons = qobject_cast<QHBoxLayout*>(grid->itemAtPosition(5, 1)->layout());
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->count(), 5);
    EXPECT_EQ(buttons->itemAt(0)->widget(), w.butJikko);
    EXPECT_EQ(buttons->itemAt(1)->widget(), w.butTeisi);
    EXPECT_EQ(buttons->itemAt(2)->widget(), w.labelKidou);
    EXPECT_EQ(buttons->itemAt(3)->widget(), w.butScreenShot);
    EXPECT_EQ(buttons->itemAt(4)->widget(), w.butSave);
    EXPECT_EQ(w.butJikko->text(), QStringLiteral("起動"));
    EXPECT_EQ(w.butTeisi->text(), QStringLiteral("停止"));
    EXPECT_EQ(w.butScreenShot->text(), QStringLiteral("スクショ"));
    EXPECT_EQ(w.butSave->text(), QStringLiteral("設定保存"));
    EXPECT_TRUE(w.labelKidou->text().isEmpty());
    EXPECT_TRUE(w.butJikko->isEnabled());
    EXPECT_FALSE(w.butTeisi->isEnabled());
    EXPECT_FALSE(w.butScreenShot->isEnabled());
    EXPECT_TRUE(w.butSave->isEnabled());
    for (QPushButton* b : {w.butJikko, w.butTeisi, w.butScreenShot, w.butSave})
        EXPECT_EQ(b->sizePolicy(), QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    // Beside the match settings: 新しい配信, in the column the boxes leave free
    // (the OBS set-up sits beside the port and the password).
    EXPECT_EQ(grid->itemAtPosition(3, 3)->widget(), w.butNewStream);
    // The same widget in rows 3 and 4 means that the button spans both.
    EXPECT_EQ(grid->itemAtPosition(4, 3)->widget(), w.butNewStream);
    EXPECT_EQ(w.butNewStream->text(), QStringLiteral("新しい配信"));
    EXPECT_EQ(grid->itemAtPosition(6, 1)->widget(), w.labelRecord);
    // The window itself is visible at this point, so a false here comes from the label being
    // hidden and not from its parent.
    EXPECT_FALSE(w.labelRecord->isVisible());
    EXPECT_EQ(grid->columnStretch(0), 0);
    EXPECT_EQ(grid->columnStretch(1), 1);
    EXPECT_EQ(grid->columnStretch(2), 2);
    EXPECT_EQ(grid->columnStretch(3), 1);
}

TEST_F(WindowFixture, SettingsMapKeepsBlanksAndOrder) {
    ZekuToolGui w(tree.folders());
    // A text of blanks only has to come through as it is, neither trimmed to empty nor dropped.
    w.dicTxtBox[2].second->setText("  ");
    SettingsMap m = ZekuToolGui::convertTxtBoxDicToTxtDic(w.dicTxtBox);
    SettingsMap expected = {{"ポート", " 4455 "}, {"パスワード", "pw secret"}, {"認識ソース", "  "}, {"対戦時間", "20 "}};
    EXPECT_EQ(m, expected);
}

TEST_F(WindowFixture, SaveWritesTheTextsAndFailureShowsABox) {
    ZekuToolGui w(tree.folders());
    w.dicTxtBox[0].second->setText("4456");
    w.dicTxtBox[3].second->setText("");
    w.butSave->click();
    EXPECT_EQ(tree.readFile("work/json/config.json"),
              R"({"top": 1, "initialConfig": {"port": "4456", "password": "pw secret", "recognitionSource": "\u6620\u50cf\u30ad\u30e3\u30d7\u30c1\u30e3\u30c7\u30d0\u30a4\u30b9", "matchTime": ""}})");
    // The status line says it saved, with the time.
    EXPECT_TRUE(w.labelKidou->text().startsWith(QStringLiteral("設定を保存しました（"))) << w.labelKidou->text().toStdString();

    // The file is damaged after start: a box, the file untouched, the window usable.
    tree.writeFile("work/json/config.json", "{oops");
    // Has to exist before the click that opens the box.
    BoxCatcher boxes;
    w.butSave->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("エラー"));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("変更されていません")));
    // The settings in the boxes include the password, which must not show up in an error message.
    EXPECT_FALSE(boxes.boxes[0].text.contains(QStringLiteral("pw secret")));
    EXPECT_EQ(tree.readFile("work/json/config.json"), "{oops");
    EXPECT_TRUE(w.butSave->isEnabled());
    // A failed save leaves no earlier "saved" in the status line.
    EXPECT_TRUE(w.labelKidou->text().isEmpty()) << w.labelKidou->text().toStdString();
}

TEST_F(WindowFixture, FailedStartShowsConnectionMessageOnceThenStopResets) {
    ZekuToolGui w(tree.folders());
    w.dicTxtBox[0].second->setText(QString::number(closedPort()));
    BoxCatcher boxes;
    w.butJikko->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("エラー"));
    EXPECT_EQ(boxes.boxes[0].text.toStdString(), UserTexts::connectionMessageFor(FailureKind::ObsUnreachable));
    // A failed start still counts as started: the label and the buttons stay in the running state
    // until the stop button is clicked.
    EXPECT_EQ(w.labelKidou->text(), QStringLiteral("起動中"));
    EXPECT_FALSE(w.butJikko->isEnabled());
    EXPECT_TRUE(w.butTeisi->isEnabled());
    EXPECT_FALSE(w.butScreenShot->isEnabled());
    EXPECT_EQ(w.logic->link(), nullptr);

    w.butTeisi->click();
    EXPECT_TRUE(w.labelKidou->text().isEmpty());
    EXPECT_TRUE(w.butJikko->isEnabled());
    EXPECT_FALSE(w.butTeisi->isEnabled());
    EXPECT_FALSE(w.butScreenShot->isEnabled());
    // Still the one box from the start, so stopping after a failed start adds no second message.
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(WindowFixture, PortTextsThatAreNoLoopbackPortFailTheStart) {
    ZekuToolGui w(tree.folders());
    // Blanks are not trimmed here, 65536 is one above the highest port number, and the last entry
    // has full-width digits, which must not pass as a number.
    for (const char* port : {" 4455", "4455 ", "44a5", "0", "65536", "example.org:80", "80/x", "", "１２３"}) {
        w.dicTxtBox[0].second->setText(QString::fromUtf8(port));
        // A new catcher for each port, so that the count of one belongs to this start alone.
        BoxCatcher boxes;
        w.butJikko->click();
        ASSERT_EQ(boxes.boxes.size(), 1u) << port;
        EXPECT_EQ(boxes.boxes[0].text.toStdString(), UserTexts::connectionMessageFor(FailureKind::ObsPortInvalid))
            << port;
        // Brings the start button back. `click()` on a disabled button does nothing, so without
        // this the next port would show no box.
        w.butTeisi->click();
    }
}

namespace {
// One row of the start-up table. `expectedPath` is the part of the path that standard error has to
// contain, so the message names the file at fault.
struct StartupCase {
    const char* name;
    const char* config;       // nullptr: missing
    const char* coordinate;   // nullptr: missing
    const char* expectedPath;
};
}  // namespace

TEST(Startup, UnusableFilesEndTheProcessWithAReason) {
    const char* goodConfig =
        R"({"initialConfig": {"port": "4455", "password": "", "recognitionSource": "", "matchTime": "20"}})";
    // Each case spoils just one of the two files and leaves the other usable, so the path in the
    // message can only come from the intended fault.
    const StartupCase cases[] = {
        {"no settings file", nullptr, kRegions, "json/config.json"},
        {"settings not json", "{", kRegions, "json/config.json"},
        {"settings member a number", R"({"initialConfig": {"port": 1, "password": "", "recognitionSource": "", "matchTime": ""}})",
         kRegions, "json/config.json"},
        {"no region file", goodConfig, nullptr, "json/coordinate.json"},
        {"region file without banme1", goodConfig, R"({"a": {"top": 1, "bottom": 2, "left": 3, "right": 4}})",
         "json/coordinate.json"},
        {"region value not whole", goodConfig,
         R"({"banme1": {"top": 1, "bottom": 2.5, "left": 3, "right": 4}})", "json/coordinate.json"},
    };
    for (const auto& c : cases) {
        WorkTree t;
        if (c.config) t.writeFile("work/json/config.json", c.config);
        if (c.coordinate) t.writeFile("work/json/coordinate.json", c.coordinate);
        QProcess p;
        // No argument names the tree; the program gets to its files through the working folder.
        p.setWorkingDirectory(QString::fromStdString(t.work()));
        // `setProcessEnvironment` replaces the whole environment, so the system's own is copied
        // first and then extended. The offscreen platform lets the program run without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString(programPath("zekuToolSVNoBox")), QStringList());
        ASSERT_TRUE(p.waitForFinished(TestTime::ms(20000))) << c.name;
        EXPECT_NE(p.exitCode(), 0) << c.name;
        QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.expectedPath))) << c.name << ": " << err.toStdString();
    }
}

// One tool per working folder: while one runs, a second started on the same
// folder says so and ends, before any window or link; once the first has
// gone (even killed, leaving its lock behind), the next one starts.
TEST(Startup, ASecondToolOnTheSameFolderSaysSoAndEnds) {
    WorkTree t;
    t.writeFile("work/json/config.json",
                R"({"initialConfig": {"port": "4455", "password": "", "recognitionSource": "cap", "matchTime": "20"}})");
    t.writeFile("work/json/coordinate.json", kRegions);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Destroying a `QProcess` kills a program still running, so a failed ASSERT that leaves the
    // test early leaves no tool behind.
    auto tool = [&] {
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(QString::fromStdString(t.work()));
        p->setProcessEnvironment(env);
        p->start(QString::fromStdString(programPath("zekuToolSVNoBox")), QStringList());
        return p;
    };
    const std::string lock = t.work() + "/zekuToolSV.lock";
    // The second round starts with the lock file of the killed first tool still in the folder,
    // which must not block the new one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first start" : "after a kill");
        auto first = tool();
        ASSERT_TRUE(first->waitForStarted(TestTime::ms(10000)));
        // The lock names its holder's process id on its first line.
        const QByteArray pid = QByteArray::number(first->processId());
        // The second tool may start only once the first holds the lock, or either could win.
        // Comparing the process id matters in the second round, where the file may already exist
        // but still name the killed tool.
        ASSERT_TRUE(waitUntil(
            [&] {
                QFile f(QString::fromStdString(lock));
                // A file that is not there yet fails to open and counts as "not yet", so the wait
                // goes on.
                return f.open(QIODevice::ReadOnly) && f.readLine().trimmed() == pid;
            },
            20000));
        auto second = tool();
        ASSERT_TRUE(second->waitForFinished(TestTime::ms(20000)));
        EXPECT_EQ(second->exitCode(), 1);
        const QString err = QString::fromUtf8(second->readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("すでに動いています"))) << err.toStdString();
        // Turning the second tool away must not disturb the one that holds the folder.
        EXPECT_EQ(first->state(), QProcess::Running);
        first->kill();  // the lock stays behind; the next tool takes it over
        // Waits for the real end, so that the next round does not start while this holder is still
        // alive.
        ASSERT_TRUE(first->waitForFinished(TestTime::ms(10000)));
    }
}
