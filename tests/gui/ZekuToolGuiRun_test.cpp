#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <QApplication>
#include <QHostAddress>
#include <QTcpServer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "BoxCatcher.h"
#include "ScaledTimeouts.h"
#include "TestTime.h"
#include "Wait.h"
#include "SimObsServer.h"
#include "TestData.h"
#include "WorkTree.h"
#include "gui/ZekuToolGui.h"
#include "other/Const.h"
#include "logic/MatchHistory.h"
#include "texts/ToolTexts.h"

namespace {

// GoogleTest builds a new fixture for each test, so request counts and files start afresh. Within
// one test the server's counts keep growing.
struct RunFixture : ::testing::Test {
    WorkTree tree;
    SimObsServer server{"secret-pw"};
    void SetUp() override {
        // A plain grey frame of 1920 x 1080, encoded as JPEG: another size or format would end the
        // run with a frame failure.
        cv::Mat m(1080, 1920, CV_8UC3, cv::Scalar(90, 90, 90));
        std::vector<uchar> jpeg;
        cv::imencode(".jpg", m, jpeg);
        // The window runs over MessagePack, as with OBS; the JSON text link
        // is covered by the integration tests.
        server.setMessagePack(true);
        server.setInputs({{"cap", "av_capture_input_v2"}, {"time", "text_ft2_source_v2"}});
        server.setScreenshotSource("cap", std::string(jpeg.begin(), jpeg.end()));
        tree.writeFile("work/json/coordinate.json", kPlainRegions);
    }
    // The port is the one the server really got. The last value is the match time in minutes,
    // which the first test reads back as 20.
    void config(const std::string& source) {
        tree.writeConfig(server.portText(), "secret-pw", source, "20");
    }
};
}  // namespace

// Each way the link can fail shows the connection message with a cause line
// of its own, at Start (nothing listening, a port text that is no port, a
// server that never answers the handshake) or from the worker's first
// request (the link dropped, a wrong password, a Hello that cannot be read).
// With ZEKU_TEST_PICTURES set to a folder, each box is saved there as a
// picture.
TEST_F(RunFixture, EachLinkFailureShowsItsOwnCauseLine) {
    QTcpServer nothing;
    nothing.listen(QHostAddress::LocalHost, 0);
    const std::string closedPort = std::to_string(nothing.serverPort());
    nothing.close();
    QTcpServer silent;  // takes the TCP connection, never answers the handshake
    silent.listen(QHostAddress::LocalHost, 0);
    const std::string silentPort = std::to_string(silent.serverPort());

    struct Case {
        const char* name;
        std::string port, password;
        SimObsFaults faults;
        FailureKind cause;
    };
    SimObsFaults drop;
    drop.dropOnRequest = "GetInputList";
    SimObsFaults garbage;
    garbage.helloGarbage = true;
    const Case cases[] = {
        {"refused", closedPort, "secret-pw", {}, FailureKind::ObsUnreachable},
        {"port-not-a-number", "44a5", "secret-pw", {}, FailureKind::ObsPortInvalid},
        {"no-answer", silentPort, "secret-pw", {}, FailureKind::ObsNoAnswer},
        {"link-closed", server.portText(), "secret-pw", drop, FailureKind::ObsClosed},
        {"wrong-password", server.portText(), "wrong", {}, FailureKind::ObsWrongPassword},
        {"unreadable-hello", server.portText(), "secret-pw", garbage, FailureKind::ObsProtocol},
    };
    config("cap");
    ZekuToolGui w(tree.folders());
    w.logic->timeouts = scaledTimeouts({2000, 2000, 2000, 1000});
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setFaults(c.faults);
        w.dicTxtBox[0].second->setText(QString::fromStdString(c.port));
        w.dicTxtBox[1].second->setText(QString::fromStdString(c.password));
        BoxCatcher boxes;
        boxes.pictureFolder = qEnvironmentVariable("ZEKU_TEST_PICTURES");
        boxes.nextPictureName = QStringLiteral("cause-%1").arg(QString::fromUtf8(c.name));
        w.butJikko->click();
        ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.empty(); }));
        EXPECT_EQ(boxes.boxes[0].title.toStdString(), UserTexts::errorTitle);
        EXPECT_EQ(boxes.boxes[0].text.toStdString(), UserTexts::connectionMessageFor(c.cause));
        const std::string line = UserTexts::causeLine(c.cause);
        EXPECT_EQ(line.rfind("原因: ", 0), 0u) << line;
        for (const std::string& other : lines) EXPECT_NE(line, other);
        lines.push_back(line);
        w.butTeisi->click();
        EXPECT_EQ(boxes.boxes.size(), 1u);
    }
}

TEST_F(RunFixture, StartedStateThenStopReturnsToIdle) {
    config("cap");
    ZekuToolGui w(tree.folders());
    w.logic->timeouts = scaledTimeouts();
    BoxCatcher boxes;
    w.butJikko->click();
    // Checked straight after the click with no wait between, so Start itself has to switch the
    // label and buttons.
    EXPECT_EQ(w.labelKidou->text(), QStringLiteral("起動中"));
    EXPECT_FALSE(w.butJikko->isEnabled());
    EXPECT_TRUE(w.butTeisi->isEnabled());
    EXPECT_TRUE(w.butScreenShot->isEnabled());
    EXPECT_TRUE(w.butSave->isEnabled());
    // Waiting for the second request shows that the loop went on after its first frame.
    ASSERT_TRUE(server.waitForRequests("GetSourceScreenshot", 2, TestTime::ms(10000)));

    // Saving during a run writes the file and leaves the run alone.
    w.dicTxtBox[3].second->setText("30");
    w.butSave->click();
    EXPECT_NE(tree.readFile("work/json/config.json").find("\"matchTime\": \"30\""), std::string::npos);
    // The file now says 30 while the run keeps the 20 it was started with.
    EXPECT_EQ(w.logic->matchMinutes(), 20);

    w.butScreenShot->click();
    w.butTeisi->click();
    EXPECT_TRUE(w.labelKidou->text().isEmpty());
    EXPECT_TRUE(w.butJikko->isEnabled());
    EXPECT_FALSE(w.butTeisi->isEnabled());
    EXPECT_FALSE(w.butScreenShot->isEnabled());
    EXPECT_EQ(w.logic->link(), nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
    // The screenshot was clicked just before Stop, so this also shows that stopping does not lose
    // it.
    EXPECT_FALSE(std::filesystem::is_empty(tree.path("screenshot")));
}

TEST_F(RunFixture, SourceMessageLeavesTheWindowStarted) {
    // Differs from the server's "cap" in case alone, so the source name has to match exactly.
    config("Cap");
    ZekuToolGui w(tree.folders());
    w.logic->timeouts = scaledTimeouts();
    BoxCatcher boxes;
    w.butJikko->click();
    ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes[0].title.toStdString(), Const::errorTitle);
    EXPECT_EQ(boxes.boxes[0].text.toStdString(), Const::sourceMessage);
    EXPECT_EQ(w.labelKidou->text(), QStringLiteral("起動中"));
    EXPECT_TRUE(w.butScreenShot->isEnabled());
    EXPECT_TRUE(w.butTeisi->isEnabled());
    // The missing source is found before a frame is asked for.
    EXPECT_EQ(server.requestCount("GetSourceScreenshot"), 0);
    w.butTeisi->click();
    // Still the one box: Stop adds no second message for a run that already ended.
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// Stop is not clicked here; close() and the window's destructor at the end of the block must end
// the run between them.
TEST_F(RunFixture, ClosingTheWindowDuringARunStopsItCleanly) {
    config("cap");
    {
        auto w = std::make_unique<ZekuToolGui>(tree.folders());
        w->logic->timeouts = scaledTimeouts();
        w->butJikko->click();
        ASSERT_TRUE(server.waitForRequests("GetSourceScreenshot", 2, TestTime::ms(10000)));
        w->close();
    }
    // The server notices the closed link a little later than the window closes it, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
}

// OBS takes the link and then leaves the frame request unanswered (a hung
// OBS, a paused machine). Stop returns at once, the window repaints, no box
// appears for the run the user stopped, and the link is closed; closing the
// window in the same situation ends as promptly. A Stop that waited for the
// answer, or for a closing handshake, would take the whole of that limit (10 s
// each here, scaled); the bound is a fifth of it.
TEST_F(RunFixture, StopAndWindowCloseNeverWaitOnASilentObs) {
    config("cap");
    SimObsFaults silent;
    silent.neverAnswer = "GetSourceScreenshot";
    server.setFaults(silent);
    const ObsWsTimeouts timeouts = scaledTimeouts({5000, 5000, 10000, 10000});
    const long long boundMs = TestTime::withoutWaitingFor(std::min(timeouts.requestMs, timeouts.closeMs));
    for (const bool closeWindow : {false, true}) {
        SCOPED_TRACE(closeWindow ? "window closed" : "Stop");
        auto w = std::make_unique<ZekuToolGui>(tree.folders());
        w->logic->timeouts = timeouts;
        BoxCatcher boxes;
        const int before = server.requestCount("GetSourceScreenshot");
        w->butJikko->click();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the wait cursor is gone once Start returns
        ASSERT_TRUE(server.waitForRequests("GetSourceScreenshot", before + 1, TestTime::ms(10000)));

        const auto start = std::chrono::steady_clock::now();
        if (closeWindow) {
            w->close();
            w.reset();
        } else {
            w->butTeisi->click();
            w->repaint();
        }
        const double tookMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::cout << "[ measured ] " << (closeWindow ? "window close" : "Stop and repaint") << " with OBS silent: "
                  << tookMs << " ms\n";
        EXPECT_LT(tookMs, boundMs);
        if (w) {
            EXPECT_TRUE(w->butJikko->isEnabled());
            EXPECT_EQ(w->logic->link(), nullptr);
        }
        // The worker has been joined: whatever it handed over is queued by now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text.toStdString();
        EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
    }
}

TEST_F(RunFixture, PasswordNeverLeavesTheSettingsFile) {
    config("cap");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Declared outside the block because the catcher ends with it. The window ends there too,
    // before the captured output is fetched, so whatever it prints while closing is searched as
    // well.
    std::vector<BoxCatcher::Box> shown;
    {
        ZekuToolGui w(tree.folders());
        w.logic->timeouts = scaledTimeouts();
        BoxCatcher boxes;
        // A run that fails, a wrong password, a save that fails, a screenshot.
        server.setFaults(faultsWith([](SimObsFaults& f) { f.screenshotNotJpeg = true; }));
        w.butJikko->click();
        ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.empty(); }));
        w.butScreenShot->click();
        w.butTeisi->click();
        server.setFaults({});
        // The wrong password begins with the right one, so a single search for "secret-pw" finds
        // either.
        w.dicTxtBox[1].second->setText("secret-pw-wrong");
        w.butJikko->click();
        ASSERT_TRUE(waitUntil([&] { return boxes.boxes.size() >= 2; }));
        w.butTeisi->click();
        w.dicTxtBox[1].second->setText("secret-pw");
        w.butSave->click();
        // Breaks the file behind the window's back, so the next save meets settings it cannot
        // parse.
        tree.writeFile("work/json/config.json", "{broken");
        w.butSave->click();
        shown = boxes.boxes;
    }
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    // One box each for the failed run, the refused password and the failed save. With fewer, the
    // search below would prove little.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("画像認識が停止しました")));
    for (const auto& b : shown) EXPECT_FALSE(b.text.contains(QStringLiteral("secret-pw"))) << b.text.toStdString();
    EXPECT_EQ(out.find("secret-pw"), std::string::npos);
    EXPECT_EQ(err.find("secret-pw"), std::string::npos);
    // Walks the whole tree, passing over config.json, where the password belongs. Paths are made
    // relative to the root because readFile() takes them that way.
    for (auto& e : std::filesystem::recursive_directory_iterator(tree.root())) {
        if (!e.is_regular_file() || e.path().filename() == "config.json") continue;
        std::string rel = std::filesystem::relative(e.path(), tree.root()).string();
        EXPECT_EQ(tree.readFile(rel).find("secret-pw"), std::string::npos) << rel;
    }
}

// The window gives the match record its words: with a "record" input in OBS,
// Start writes the day's record read back from the history file.
TEST_F(RunFixture, StartWritesTheDaysRecordIntoTheRecordInput) {
    server.setInputs({{"cap", "av_capture_input_v2"}, {"time", "text_ft2_source_v2"}, {"record", "text_ft2_source_v2"}});
    config("cap");
    const MatchHistory::File history(MatchHistory::folderOf(tree.folders()));
    MatchRecord::Match m;
    m.id = "2027-01-01/120000";
    m.end = MatchHistory::Clock::now();
    m.result = MatchRecord::Result::Win;
    history.appendMatch(m, m.end);
    ZekuToolGui w(tree.folders());
    w.logic->timeouts = scaledTimeouts();
    BoxCatcher boxes;
    w.butJikko->click();
    EXPECT_TRUE(server.waitForText("record", [](const std::string& t) { return t == "1勝0敗"; }, TestTime::ms(10000)));
    w.butTeisi->click();
    EXPECT_TRUE(boxes.boxes.empty());
}

// 新しい配信 beside the form: between runs it writes the stream line at once
// and says so. A history that cannot be written (here a folder where the
// file should be) is told in the window, in red, once a run, while the run
// goes on; a new run starts without the old message. With
// ZEKU_SCREENSHOT_DIR set, the window is saved there with its message.
TEST_F(RunFixture, NewStreamButtonAndAHistoryThatCannotBeWritten) {
    server.setInputs({{"cap", "av_capture_input_v2"}, {"time", "text_ft2_source_v2"}, {"record", "text_ft2_source_v2"}});
    config("cap");
    const MatchHistory::File history(MatchHistory::folderOf(tree.folders()));
    ZekuToolGui w(tree.folders());
    w.logic->timeouts = scaledTimeouts();
    BoxCatcher boxes;
    w.butNewStream->click();
    ASSERT_EQ(history.read().streams.size(), 1u);
    EXPECT_EQ(history.read().streams[0].cause, MatchHistory::StreamCause::Button);
    EXPECT_TRUE(w.labelRecord->isVisible());
    EXPECT_EQ(w.labelRecord->text().toStdString(), UserTexts::newStreamDone);
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR")) w.grab().save(QString::fromUtf8(dir) + "/window-new-stream.png");

    // The file becomes a folder; OBS streams, so Start writes a stream line.
    std::filesystem::remove(history.path());
    std::filesystem::create_directories(history.path());
    server.setStreaming(true);
    w.butJikko->click();
    EXPECT_TRUE(w.labelRecord->text().isEmpty());  // a run tells its own problems
    ASSERT_TRUE(waitUntil([&] { return !w.labelRecord->text().isEmpty(); }));
    const std::string told = w.labelRecord->text().toStdString();
    EXPECT_EQ(told.rfind("対戦の記録を保存できません", 0), 0u) << told;
    EXPECT_NE(told.find("認識は続けています"), std::string::npos) << told;
    EXPECT_NE(w.labelRecord->styleSheet().indexOf(QStringLiteral("color")), -1);
    const int shots = server.requestCount("GetSourceScreenshot");
    ASSERT_TRUE(server.waitForRequests("GetSourceScreenshot", shots + 3, TestTime::ms(10000)));  // recognition goes on
    EXPECT_TRUE(server.texts("record").size() >= 1u);
    // Pressed during the run: the worker's write fails too, and the message stays as it was.
    w.butNewStream->click();
    ASSERT_TRUE(server.waitForRequests("GetSourceScreenshot", server.requestCount("GetSourceScreenshot") + 3,
                                       TestTime::ms(10000)));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.labelRecord->text().toStdString(), told);
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR")) w.grab().save(QString::fromUtf8(dir) + "/window-history-failed.png");
    w.butTeisi->click();
    EXPECT_TRUE(boxes.boxes.empty());
}
