#include <chrono>
#include <functional>
#include <iostream>

#include <QSignalSpy>
#include <QTcpServer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "ScaledTimeouts.h"
#include "SimObsServer.h"
#include "TestTime.h"
#include "Wait.h"
#include "WorkTree.h"
#include "files/ImageFile.h"
#include "files/SettingsFile.h"
#include "studio/ImageConvert.h"
#include "studio/PictureSource.h"
#include "texts/StudioTexts.h"

namespace T = UserTexts::StudioPicture;
using namespace std::chrono_literals;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A flat picture of one blue-green-red colour.
cv::Mat flat(int cols, int rows, cv::Scalar bgr) { return cv::Mat(rows, cols, CV_8UC3, bgr); }

// The blue-green-red colour of a signal's frame and the colour of its picture
// at the same place agree.
void expectPicture(const QList<QVariant>& args, cv::Scalar bgr, const QString& label) {
    const cv::Mat frame = args[1].value<cv::Mat>();
    ASSERT_EQ(frame.size(), cv::Size(1920, 1080));
    ASSERT_EQ(frame.type(), CV_8UC3);
    const cv::Vec3b px = frame.at<cv::Vec3b>(540, 960);
    // PNG keeps the colour exactly; JPEG only nearly.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], bgr[c], 3);
    const QImage display = args[0].value<QImage>();
    ASSERT_EQ(display.size(), QSize(1920, 1080));
    EXPECT_EQ(display.pixelColor(960, 540), QColor(px[2], px[1], px[0]));
    EXPECT_EQ(args[2].toString().toStdString(), label.toStdString());
}

}  // namespace

// The conversion for the view: grey and blue-green-red pictures, also a part
// of a larger picture, copied so that the QImage outlives the Mat's changes.
TEST(ImageConvert, GreyAndColourAsDeepCopies) {
    cv::Mat bgr = flat(8, 4, cv::Scalar(10, 20, 200));
    bgr.at<cv::Vec3b>(3, 7) = cv::Vec3b(1, 2, 3);
    const QImage colour = toQImage(bgr);
    EXPECT_EQ(colour.format(), QImage::Format_RGB888);
    EXPECT_EQ(colour.size(), QSize(8, 4));
    EXPECT_EQ(colour.pixelColor(0, 0), QColor(200, 20, 10));
    EXPECT_EQ(colour.pixelColor(7, 3), QColor(3, 2, 1));
    bgr.setTo(cv::Scalar::all(0));
    EXPECT_EQ(colour.pixelColor(0, 0), QColor(200, 20, 10));

    cv::Mat grey(5, 6, CV_8UC1, cv::Scalar(77));
    grey.at<uchar>(4, 5) = 200;
    const cv::Mat part = grey(cv::Rect(2, 1, 4, 4));  // rows not contiguous
    const QImage g = toQImage(part);
    EXPECT_EQ(g.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(g.size(), QSize(4, 4));
    EXPECT_EQ(g.pixelColor(3, 3), QColor(200, 200, 200));
    EXPECT_EQ(g.pixelColor(0, 0), QColor(77, 77, 77));

    EXPECT_TRUE(toQImage(cv::Mat()).isNull());
    EXPECT_TRUE(toQImage(cv::Mat(4, 4, CV_32FC1)).isNull());
}

// One file: a frame-sized picture goes out with the file's name; a file
// that is no picture, a missing one and one of another size give their
// messages.
TEST(FileSource, LoadsFramesAndRefusesOtherFiles) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    ImageFile::writeEncoded(d + "/画面.png", flat(1920, 1080, cv::Scalar(10, 20, 200)), ".png");
    ImageFile::writeEncoded(d + "/small.png", flat(1280, 720, cv::Scalar(0, 0, 0)), ".png");
    ImageFile::writeBytes(d + "/text.png", reinterpret_cast<const unsigned char*>("not a picture"), 13);

    FileSource good(q(d + "/画面.png"));
    QSignalSpy ready(&good, &PictureSource::pictureReady);
    EXPECT_TRUE(good.load());
    ASSERT_EQ(ready.count(), 1);
    expectPicture(ready[0], cv::Scalar(10, 20, 200), "画面.png");

    struct Refused {
        std::string name, message;
        QSize size;  // the picture's, when it was read
    };
    const Refused refused[] = {
        {"small.png", T::fileWrongSize(d + "/small.png", 1280, 720), QSize(1280, 720)},
        {"text.png", T::fileUnreadable(d + "/text.png"), QSize()},
        {"missing.png", T::fileUnreadable(d + "/missing.png"), QSize()},
    };
    for (const auto& r : refused) {
        FileSource source(q(d + "/" + r.name));
        QSignalSpy ok(&source, &PictureSource::pictureReady), unusable(&source, &PictureSource::unusable),
            failed(&source, &PictureSource::failed);
        EXPECT_FALSE(source.load()) << r.name;
        EXPECT_EQ(ok.count(), 0);
        EXPECT_EQ(failed.count(), 0);
        ASSERT_EQ(unusable.count(), 1) << r.name;
        EXPECT_EQ(unusable[0][0].toString().toStdString(), r.message);
        EXPECT_EQ(unusable[0][1].toString(), q(r.name));
        EXPECT_EQ(unusable[0][2].toSize(), r.size);
    }
    // Where pictures of the right size come from.
    EXPECT_NE(refused[0].message.find("「スクショ」"), std::string::npos);
    EXPECT_NE(refused[0].message.find("「OBSから取り込む」"), std::string::npos);
}

// A folder: its pictures in name order (other files left out), a wrong-size
// picture reported when it is stepped onto, and stepping stops at both ends.
// A step moves the index at once; the picture (or why not) follows once the
// loader has read it.
TEST(FolderSource, StepsThroughThePicturesInNameOrder) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    ImageFile::writeEncoded(d + "/b.png", flat(1920, 1080, cv::Scalar(0, 200, 0)), ".png");
    ImageFile::writeJpeg(d + "/a.jpg", flat(1920, 1080, cv::Scalar(200, 0, 0)), 95);
    ImageFile::writeEncoded(d + "/bb.png", flat(640, 480, cv::Scalar(9, 9, 9)), ".png");
    ImageFile::writeJpeg(d + "/c.JPEG", flat(1920, 1080, cv::Scalar(0, 0, 200)), 95);
    ImageFile::writeBytes(d + "/notes.txt", reinterpret_cast<const unsigned char*>("x"), 1);

    FolderSource folder(dir.path());
    QSignalSpy ready(&folder, &PictureSource::pictureReady), failed(&folder, &PictureSource::unusable);
    auto settled = [&](int pictures, int messages) {
        return waitUntil([&] { return ready.count() == pictures && failed.count() == messages; });
    };
    EXPECT_EQ(folder.index(), -1);
    EXPECT_FALSE(folder.next());
    ASSERT_TRUE(folder.load());
    EXPECT_EQ(folder.count(), 4);
    ASSERT_TRUE(settled(1, 0));
    EXPECT_FALSE(folder.previous());  // already at the first
    EXPECT_TRUE(folder.next());
    ASSERT_TRUE(settled(2, 0));
    EXPECT_TRUE(folder.next());  // bb.png: 640 x 480
    ASSERT_TRUE(settled(2, 1));
    EXPECT_TRUE(folder.next());
    EXPECT_EQ(folder.index(), 3);
    ASSERT_TRUE(settled(3, 1));
    EXPECT_FALSE(folder.next());  // the last one
    EXPECT_EQ(folder.index(), 3);
    EXPECT_EQ(folder.currentPath(), q(d + "/c.JPEG"));

    expectPicture(ready[0], cv::Scalar(200, 0, 0), q(T::folderLabel("a.jpg", 0, 4)));
    expectPicture(ready[1], cv::Scalar(0, 200, 0), q(T::folderLabel("b.png", 1, 4)));
    expectPicture(ready[2], cv::Scalar(0, 0, 200), q(T::folderLabel("c.JPEG", 3, 4)));
    EXPECT_EQ(failed[0][0].toString().toStdString(), T::fileWrongSize(d + "/bb.png", 640, 480));
    EXPECT_EQ(failed[0][1].toString(), q(T::folderLabel("bb.png", 2, 4)));
    EXPECT_EQ(failed[0][2].toSize(), QSize(640, 480));

    // Backwards over the wrong one to the first, then a direct jump.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(folder.previous());
        ASSERT_TRUE(waitUntil([&] { return ready.count() + failed.count() == 5 + i; }));
    }
    EXPECT_FALSE(folder.previous());
    EXPECT_EQ(folder.index(), 0);
    EXPECT_EQ(failed.count(), 2);
    EXPECT_FALSE(folder.showAt(4));
    EXPECT_TRUE(folder.showAt(1));
    ASSERT_TRUE(settled(6, 2));
    expectPicture(ready.last(), cv::Scalar(0, 200, 0), q(T::folderLabel("b.png", 1, 4)));

    // A run of steps that does not wait: the index follows every step, and the
    // picture shown in the end is the last step's.
    ready.clear();
    failed.clear();
    for (int i = 0; i < 3; ++i) folder.previous();
    folder.showAt(0);
    for (int i = 0; i < 3; ++i) folder.next();
    EXPECT_EQ(folder.index(), 3);
    ASSERT_TRUE(waitUntil([&] {
        return !ready.isEmpty() && ready.last()[2].toString() == q(T::folderLabel("c.JPEG", 3, 4));
    }));
    // Opened at a given picture.
    FolderSource again(dir.path());
    QSignalSpy first(&again, &PictureSource::pictureReady);
    ASSERT_TRUE(again.load(q(d + "/./b.png")));
    EXPECT_EQ(again.index(), 1);
    ASSERT_TRUE(waitUntil([&] { return first.count() == 1; }));
    expectPicture(first[0], cv::Scalar(0, 200, 0), q(T::folderLabel("b.png", 1, 4)));
}

TEST(FolderSource, MissingOrEmptyFolderIsAnError) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    ImageFile::writeBytes(d + "/notes.txt", reinterpret_cast<const unsigned char*>("x"), 1);
    const std::pair<std::string, std::string> cases[] = {
        {d, T::noPictures(d)},
        {d + "/none", T::folderMissing(d + "/none")},
    };
    for (const auto& [path, message] : cases) {
        FolderSource folder(q(path));
        QSignalSpy failed(&folder, &PictureSource::failed);
        EXPECT_FALSE(folder.load());
        EXPECT_EQ(folder.count(), 0);
        EXPECT_EQ(folder.index(), -1);
        EXPECT_FALSE(folder.next());
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed[0][0].toString().toStdString(), message);
    }
}

// Asked through the one interface, each source answers for what it has and
// nothing for the rest: a file does not step and opens dialogs in its own
// folder; a folder steps through its pictures; the live picture neither
// steps nor has a folder.
TEST(PictureSources, AnswerThroughTheOneInterface) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    ImageFile::writeEncoded(d + "/a.png", flat(1920, 1080, cv::Scalar(1, 2, 3)), ".png");
    ImageFile::writeEncoded(d + "/b.png", flat(1920, 1080, cv::Scalar(4, 5, 6)), ".png");
    FileSource file(q(d + "/b.png"));
    auto folder = std::make_unique<FolderSource>(dir.path());
    ASSERT_TRUE(folder->load());
    LiveSource live(Settings{"4455", "pw", "キャプチャ", ""});
    struct Case {
        const char* what;
        PictureSource* source;
        bool steps, live;
        int index, count, indexOfB;
        QString folder, nearFolder;
    };
    const Case cases[] = {
        {"file", &file, false, false, -1, 0, -1, QString(), dir.path()},
        {"folder", folder.get(), true, false, 0, 2, 1, dir.path(), dir.path()},
        {"live", &live, false, true, -1, 0, -1, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureSource& s = *c.source;
        EXPECT_EQ(s.abilities().steps, c.steps);
        EXPECT_EQ(s.abilities().live, c.live);
        EXPECT_EQ(s.index(), c.index);
        EXPECT_EQ(s.count(), c.count);
        EXPECT_EQ(s.indexOf(q(d + "/./b.png")), c.indexOfB);
        EXPECT_EQ(QFileInfo(s.folder()).canonicalFilePath(), QFileInfo(c.folder).canonicalFilePath());
        EXPECT_EQ(QFileInfo(s.nearFolder()).canonicalFilePath(), QFileInfo(c.nearFolder).canonicalFilePath());
        EXPECT_EQ(s.next(), c.steps);
        EXPECT_EQ(s.previous(), c.steps);
        EXPECT_EQ(s.showAt(1), c.steps);
        EXPECT_EQ(s.index(), c.steps ? 1 : -1);
        if (c.live) continue;
        // Pause and recording do nothing where there is no live picture.
        QSignalSpy ended(&s, &PictureSource::recordingEnded);
        s.pause(true);
        s.startRecording(dir.path());
        s.stopRecording();
        s.pause(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(ended.count(), 0);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }
    EXPECT_FALSE(live.isRunning());
}

// The live source's settings come from the tool's settings file.
TEST(LiveSourceSettings, ReadFromTheSettingsFile) {
    WorkTree tree;
    tree.writeConfig("4455", "秘密", "映像キャプチャデバイス", "20");
    const Settings s = SettingsFile::load(tree.folders().settingsFile());
    EXPECT_EQ(s.port, "4455");
    EXPECT_EQ(s.password, "秘密");
    EXPECT_EQ(s.source, "映像キャプチャデバイス");
    EXPECT_EQ(s.matchTime, "20");
    tree.writeFile("work/json/config.json", "{");
    try {
        SettingsFile::load(tree.folders().settingsFile());
        ADD_FAILURE() << "no failure for a broken settings file";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::SettingsFileUnusable);
    }
}

namespace {

const char* kSource = "映像キャプチャデバイス";

std::string jpegOf(const cv::Mat& picture) {
    std::vector<uchar> buf;
    cv::imencode(".jpg", picture, buf, {cv::IMWRITE_JPEG_QUALITY, 100});
    return std::string(buf.begin(), buf.end());
}

// The simulated OBS with the source showing a flat colour, and a live source
// on it with a short interval and retry pause.
struct LiveFixture : ::testing::Test {
    SimObsServer server{"pw"};
    std::unique_ptr<LiveSource> live;
    std::unique_ptr<QSignalSpy> ready, failed;
    // The link's limits for the sources that make() makes: short, so that a
    // failure shows soon (closing handshake as the tool's).
    ObsWsTimeouts timeouts = scaledTimeouts({2000, 2000, 2000});

    void SetUp() override {
        server.setInputs({{kSource, "dshow_input"}});
        server.setScreenshotSource(kSource, jpegOf(flat(1920, 1080, cv::Scalar(30, 140, 220))));
    }
    void TearDown() override {
        // Stopped, the live source leaves no link open.
        live.reset();
        EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
    }
    void make(const std::string& password = "pw", const std::string& source = kSource,
              const std::string& port = std::string()) {
        live = std::make_unique<LiveSource>(Settings{port.empty() ? server.portText() : port, password, source, ""});
        live->setInterval(20ms);
        live->setRetryPause(50ms);
        live->setTimeouts(timeouts);
        ready = std::make_unique<QSignalSpy>(live.get(), &PictureSource::pictureReady);
        failed = std::make_unique<QSignalSpy>(live.get(), &PictureSource::failed);
    }
    int shots() const { return server.requestCount("GetSourceScreenshot"); }
};

double stopTakesMs(LiveSource& live) {
    const auto start = std::chrono::steady_clock::now();
    live.stop();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Frames come a few times a second; paused, none are asked for or shown;
// resumed, they come again; stopped, the link is closed.
TEST_F(LiveFixture, DeliversFramesPauseStopsThem) {
    make();
    live->start();
    ASSERT_TRUE(waitUntil([&] { return ready->count() >= 3; }));
    expectPicture(ready->first(), cv::Scalar(30, 140, 220), q(T::liveLabel(kSource)));
    EXPECT_EQ(failed->count(), 0);
    EXPECT_EQ(server.requestCount("GetInputList"), 1);  // the source is checked once per link

    live->pause(true);
    EXPECT_TRUE(live->isPaused());
    QCoreApplication::processEvents();
    const int shown = ready->count(), asked = shots();
    // A request already under way may still finish; no further one starts,
    // and nothing is shown.
    EXPECT_FALSE(waitUntil([&] { return shots() > asked + 1 || ready->count() > shown; }, 300));

    live->pause(false);
    ASSERT_TRUE(waitUntil([&] { return ready->count() >= shown + 2; }));
    live->stop();
    EXPECT_FALSE(live->isRunning());
    QCoreApplication::processEvents();
    const int atStop = ready->count();
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ready->count(), atStop);  // nothing after stop
}

// A GUI thread that does not take the pictures gets one when it comes back,
// not the backlog: newer frames are dropped while one is on its way.
TEST_F(LiveFixture, AtMostOneFrameInFlight) {
    make();
    live->start();
    ASSERT_TRUE(waitUntil([&] { return ready->count() >= 1; }));
    const int shown = ready->count(), asked = shots();
    // The GUI thread busy elsewhere (no events) while OBS is asked six times.
    ASSERT_TRUE(server.waitForRequests("GetSourceScreenshot", asked + 6, TestTime::ms(10000)));
    QCoreApplication::processEvents();
    EXPECT_GE(ready->count(), shown + 1);
    EXPECT_LE(ready->count(), shown + 2);
}

// Stop returns at once while OBS holds the frame request unanswered, and
// while a server takes the connection but never answers its handshake. A
// Stop that waited would take the whole limit of that wait (10 s each here,
// scaled); the bound is a fifth of it.
TEST_F(LiveFixture, StopNeverWaitsOnASilentObs) {
    SimObsFaults silent;
    silent.neverAnswer = "GetSourceScreenshot";
    server.setFaults(silent);
    timeouts = scaledTimeouts({10000, 10000, 10000, 10000});
    const long long boundMs = TestTime::withoutWaitingFor(timeouts.requestMs);
    make();
    live->start();
    ASSERT_TRUE(server.waitForRequests("GetSourceScreenshot", 1, TestTime::ms(10000)));
    const double requestMs = stopTakesMs(*live);
    std::cout << "[ measured ] stop with the frame request unanswered: " << requestMs << " ms\n";
    EXPECT_LT(requestMs, boundMs);

    QTcpServer mute;  // accepts (the system's backlog does) and never speaks
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    make("pw", kSource, std::to_string(mute.serverPort()));
    live->start();
    ASSERT_TRUE(mute.waitForNewConnection(TestTime::ms(10000)));
    const double connectMs = stopTakesMs(*live);
    std::cout << "[ measured ] stop while the handshake is unanswered: " << connectMs << " ms\n";
    EXPECT_LT(connectMs, boundMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(failed->count(), 0);  // the user stopped it: no message
}

// Each failure gives its Japanese message once, however often the worker
// tries again; once OBS is put right, frames come.
TEST_F(LiveFixture, FailuresGiveTheirMessageOnceThenRecover) {
    struct Case {
        const char* name;
        std::function<void(LiveFixture&)> breakIt, mendIt;
        FailureKind kind;
    };
    const Case cases[] = {
        {"wrong password", [](LiveFixture& f) { f.server.setPassword("other"); },
         [](LiveFixture& f) { f.server.setPassword("pw"); }, FailureKind::ObsWrongPassword},
        {"no such source", [](LiveFixture& f) { f.server.setInputs({{"other", "dshow_input"}}); },
         [](LiveFixture& f) { f.server.setInputs({{kSource, "dshow_input"}}); }, FailureKind::SourceNotFound},
        {"refused", [](LiveFixture& f) { f.server.setRefuseConnections(true); },
         [](LiveFixture& f) { f.server.setRefuseConnections(false); }, FailureKind::ObsUnreachable},
        {"frame of another size",
         [](LiveFixture& f) { f.server.setScreenshotSource(kSource, jpegOf(flat(1280, 720, cv::Scalar::all(9)))); },
         [](LiveFixture& f) {
             f.server.setScreenshotSource(kSource, jpegOf(flat(1920, 1080, cv::Scalar(30, 140, 220))));
         },
         FailureKind::FrameWrongSize},
        {"no JPEG",
         [](LiveFixture& f) {
             SimObsFaults bad;
             bad.screenshotNotJpeg = true;
             f.server.setFaults(bad);
         },
         [](LiveFixture& f) { f.server.setFaults({}); }, FailureKind::FrameNotJpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt(*this);
        make();
        live->start();
        ASSERT_TRUE(waitUntil([&] { return failed->count() >= 1; }));
        EXPECT_EQ(failed->first()[0].toString().toStdString(), T::liveFailed(Failure(c.kind, "", kSource)));
        // The worker tries again every 50 ms meanwhile; the message is not repeated.
        EXPECT_FALSE(waitUntil([&] { return failed->count() > 1; }, 300));
        EXPECT_EQ(ready->count(), 0);
        c.mendIt(*this);
        ASSERT_TRUE(waitUntil([&] { return ready->count() >= 1; }));
        live->stop();
    }
}
