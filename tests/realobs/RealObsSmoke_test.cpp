// Checks the real-OBS harness itself (OBS comes up headless with its
// WebSocket server requiring a password; kill()/restart() behave as the
// "OBS goes away during a run" tests need) and our obs-websocket client
// against the real server: identification, the requests the tool sends, and
// the failures it must tell apart.

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "ObsRequests.h"
#include "RealObs.h"
#include "ScaledTimeouts.h"
#include "Wait.h"
#include "logic/FrameGrab.h"
#include "obsws/ObsWsClient.h"
#include "obsws/ObsWsErrors.h"
#include "obsws/websocket/WsProtocol.h"
#include "obsws/websocket/WsServer.h"
#include "obsws/websocket/WsSocket.h"

namespace {

// Opens a WebSocket to `url` and returns the first text message (OBS's Hello),
// or an empty object when none arrives within `ms` (scaled).
QJsonObject firstMessage(const std::string& url, int ms) {
    WsSocket ws;
    QString text;
    // Connected before open(), so that no message can be missed. Only the first one is kept; later
    // messages leave the text as it is.
    QObject::connect(&ws, &WsSocket::textMessageReceived, [&](const QString& m) {
        if (text.isEmpty()) text = m;
    });
    ws.open(QUrl(QString::fromStdString(url)));
    waitUntil([&] { return !text.isEmpty(); }, ms);
    ws.abort();
    // With no message the text is empty, and parsing it yields an empty object, which callers test
    // with isEmpty() or through missing fields.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Tries one TCP connection and returns how it failed. UnknownSocketError stands for success here,
// so a caller must compare with that value and not treat every result as a failure.
QAbstractSocket::SocketError connectError(int port) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (s.waitForConnected(TestTime::ms(3000))) return QAbstractSocket::UnknownSocketError;  // connected: no error
    return s.error();
}

}  // namespace

TEST(RealObsSmoke, HelloOffersRpcVersion1AndAnAuthenticationChallenge) {
    RealObs& obs = sharedRealObs();
    QJsonObject hello = firstMessage(obs.url(), 10000);
    ASSERT_FALSE(hello.isEmpty()) << "no Hello from OBS; its output:\n" << obs.logTail();
    // The default of -1 matters: op 0 marks a Hello, and a plain toInt() would also give 0 for a
    // message that has no op.
    EXPECT_EQ(hello.value("op").toInt(-1), 0);
    QJsonObject d = hello.value("d").toObject();
    EXPECT_EQ(d.value("rpcVersion").toInt(), 1);
    EXPECT_TRUE(d.value("obsWebSocketVersion").toString().startsWith("5.")) << d.value("obsWebSocketVersion").toString().toStdString();
    // If OBS asked for no password this object would be missing, both strings would read as empty,
    // and the checks below would fail.
    QJsonObject auth = d.value("authentication").toObject();
    EXPECT_FALSE(auth.value("challenge").toString().isEmpty());
    EXPECT_FALSE(auth.value("salt").toString().isEmpty());
}

TEST(RealObsSmoke, KillMakesThePortRefuseAndRestartBringsOBSBackOnTheSamePort) {
    RealObs& obs = sharedRealObs();
    const int port = obs.port();
    // The port has to accept first, otherwise the refusal after kill() would prove nothing.
    ASSERT_EQ(connectError(port), QAbstractSocket::UnknownSocketError) << "OBS's port should accept before kill()";

    obs.kill();
    EXPECT_FALSE(obs.running());
    EXPECT_EQ(connectError(port), QAbstractSocket::ConnectionRefusedError);

    // This OBS is shared with other tests, so the restart also puts back what kill() took away.
    // The same port matters to whoever kept the old address.
    obs.restart();
    EXPECT_TRUE(obs.running());
    EXPECT_EQ(obs.port(), port);
    QJsonObject hello = firstMessage(obs.url(), 10000);
    EXPECT_EQ(hello.value("d").toObject().value("rpcVersion").toInt(), 1) << obs.logTail();
}

// ---------------------------------------------------------------------------
// Our client against real OBS. The suite runs its own OBS whose image source
// shows a picture drawn here, so that screenshots can be checked pixel-wise.

namespace {

namespace fs = std::filesystem;

// Four flat quadrants (blue-green-red order), large enough that JPEG
// compression leaves their centres untouched but for a few levels.
struct Quadrants {
    cv::Vec3b topLeft, topRight, bottomLeft, bottomRight;
};

// In each quadrant the two sets differ by at least 160 levels in some channel, far beyond the
// tolerance of 8, so no screenshot can pass for both. The colours within a set differ too, so
// swapped quadrants are noticed.
const Quadrants kFirst{{200, 40, 30}, {30, 200, 40}, {40, 30, 200}, {230, 230, 230}};
const Quadrants kSecond{{20, 20, 20}, {40, 200, 200}, {200, 40, 200}, {200, 200, 40}};

// The Mat starts uninitialised; the four 960x540 rectangles together cover all of its 1920x1080
// pixels. Each rectangle is a view into m, so setTo() writes into m itself.
cv::Mat drawQuadrants(const Quadrants& q) {
    cv::Mat m(1080, 1920, CV_8UC3);
    m(cv::Rect(0, 0, 960, 540)).setTo(cv::Scalar(q.topLeft[0], q.topLeft[1], q.topLeft[2]));
    m(cv::Rect(960, 0, 960, 540)).setTo(cv::Scalar(q.topRight[0], q.topRight[1], q.topRight[2]));
    m(cv::Rect(0, 540, 960, 540)).setTo(cv::Scalar(q.bottomLeft[0], q.bottomLeft[1], q.bottomLeft[2]));
    m(cv::Rect(960, 540, 960, 540)).setTo(cv::Scalar(q.bottomRight[0], q.bottomRight[1], q.bottomRight[2]));
    return m;
}

// Whether every quadrant centre of `img` is within `tol` levels of `q`.
bool showsQuadrants(const cv::Mat& img, const Quadrants& q, int tol = 8) {
    // Comes first because at<cv::Vec3b>() below needs three 8-bit channels and points inside the
    // picture. An empty Mat is turned away here as well.
    if (img.rows != 1080 || img.cols != 1920 || img.type() != CV_8UC3) return false;
    // The centres of the quadrants as (x, y): 960 / 2 = 480 and 960 + 480 = 1440 across, 540 / 2 =
    // 270 and 540 + 270 = 810 down. A wanted level of 200 accepts 192 to 208.
    const std::pair<cv::Point, cv::Vec3b> probes[] = {
        {{480, 270}, q.topLeft}, {{1440, 270}, q.topRight}, {{480, 810}, q.bottomLeft}, {{1440, 810}, q.bottomRight}};
    for (const auto& [pt, want] : probes) {
        cv::Vec3b got = img.at<cv::Vec3b>(pt);
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(got[c]) - int(want[c])) > tol) return false;
    }
    return true;
}

// Text for failure messages: the size and the colours at the same four points showsQuadrants()
// probes, such as "1920x1080 (200,40,30) ...". A picture of another type gets its size only, as
// its pixels cannot be read as Vec3b.
std::string describe(const cv::Mat& img) {
    if (img.empty()) return "no image";
    std::string s = std::to_string(img.cols) + "x" + std::to_string(img.rows);
    if (img.type() != CV_8UC3) return s;
    for (cv::Point p : {cv::Point(480, 270), cv::Point(1440, 270), cv::Point(480, 810), cv::Point(1440, 810)}) {
        // Points outside a smaller picture are left out; at 960x540 only (480, 270) remains.
        if (p.x >= img.cols || p.y >= img.rows) continue;
        cv::Vec3b v = img.at<cv::Vec3b>(p);
        s += " (" + std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + ")";
    }
    return s;
}

// The JPEG inside a "data:image/...;base64," URI, decoded; empty on failure.
cv::Mat decodeDataUri(std::string_view uri) {
    const std::optional<std::string_view> b64 = FrameGrab::dataUriBase64(uri);
    if (uri.substr(0, 11) != "data:image/" || !b64) return {};
    // fromRawData() does not copy, so the text behind `uri` has to stay alive until fromBase64()
    // has returned; the decoded bytes are a copy of their own.
    QByteArray bytes = QByteArray::fromBase64(QByteArray::fromRawData(b64->data(), int(b64->size())));
    std::vector<uchar> buf(bytes.begin(), bytes.end());
    return cv::imdecode(buf, cv::IMREAD_COLOR);
}

// One OBS serves the whole suite, since it is started in SetUpTestSuite(), while each test opens
// its own client through identified(). Settings stay in OBS from one test to the next, so a test
// that changes what others check must put it back.
class RealObsClient : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id in the name keeps the pictures of runs going on at the same time apart.
        dir_ = new std::string(fs::temp_directory_path() / ("zeku-realobs-img-" + std::to_string(::getpid())));
        fs::create_directories(*dir_);
        // If writing a picture fails, the function returns before obs_ is created, and SetUp()
        // then reports the null pointer for each test.
        ASSERT_TRUE(cv::imwrite(firstImage(), drawQuadrants(kFirst)));
        ASSERT_TRUE(cv::imwrite(secondImage(), drawQuadrants(kSecond)));
        RealObs::Options o;
        o.imageFile = firstImage();
        obs_ = new RealObs(o);
        obs_->start();
    }
    static void TearDownTestSuite() {
        // OBS goes first, so that it no longer uses the pictures when their folder is removed. The
        // error_code form of remove_all() does not throw, and deleting a null pointer is harmless,
        // so this also works after a set-up that stopped halfway.
        delete obs_;
        obs_ = nullptr;
        std::error_code ec;
        if (dir_) fs::remove_all(*dir_, ec);
        delete dir_;
        dir_ = nullptr;
    }
    static std::string firstImage() { return *dir_ + "/first.png"; }
    static std::string secondImage() { return *dir_ + "/second.jpg"; }

    // A fatal failure here skips the test body, so the tests can use obs_ without checking it,
    // even if an earlier test failed to bring OBS back after a kill.
    void SetUp() override {
        ASSERT_NE(obs_, nullptr);
        ASSERT_TRUE(obs_->running()) << obs_->logTail();
    }

    // Uses EXPECT because it returns a value. The client comes back even when identification
    // failed, with the failure already recorded along with OBS's log.
    std::unique_ptr<ObsWsClient> identified() {
        auto c = std::make_unique<ObsWsClient>(obs_->url(), obs_->password(), scaledTimeouts());
        c->connect();
        EXPECT_TRUE(c->waitIdentified()) << obs_->logTail();
        return c;
    }

    // A failed request is recorded as a test failure, so this suits sources that exist; the test
    // of an unknown source sends its request directly.
    cv::Mat screenshot(ObsWsClient& c, const std::string& source) {
        ObsResponse r = c.request("GetSourceScreenshot", screenshotRequest(source));
        EXPECT_TRUE(r.result) << r.code << " " << r.comment;
        EXPECT_TRUE(r.hasImageData);
        return decodeDataUri(r.imageData);
    }

    static RealObs* obs_;
    static std::string* dir_;
};

RealObs* RealObsClient::obs_ = nullptr;
std::string* RealObsClient::dir_ = nullptr;

}  // namespace

TEST_F(RealObsClient, IdentifiesAndListsTheSceneInputs) {
    auto c = identified();
    ASSERT_TRUE(c->isIdentified());
    // OBS takes the MessagePack offer: every exchange here is in binary frames.
    EXPECT_TRUE(c->usesMessagePack());
    ObsResponse r = c->request("GetInputList", nlohmann::ordered_json::object());
    ASSERT_TRUE(r.result) << r.code << " " << r.comment;
    ASSERT_TRUE(r.data.contains("inputs")) << r.data.dump();
    std::set<std::string> names;
    for (const auto& in : r.data["inputs"]) names.insert(in.at("inputName").get<std::string>());
    // Comparing sets leaves the order in which OBS lists its inputs open, while one input too many
    // or too few still fails.
    EXPECT_EQ(names, (std::set<std::string>{"capture", "time"}));
}

TEST_F(RealObsClient, ScreenshotOfTheImageSourceIsAFullSizeJpegOfItsFile) {
    auto c = identified();
    ObsResponse r = c->request("GetSourceScreenshot", screenshotRequest("capture"));
    ASSERT_TRUE(r.result) << r.code << " " << r.comment;
    ASSERT_TRUE(r.hasImageData);
    // The prefix is exactly 22 characters long. The source file is a PNG, so the JPEG is made by
    // OBS for the request, which is why the colours are compared with a tolerance.
    EXPECT_EQ(r.imageData.substr(0, 22), "data:image/jpg;base64,");
    cv::Mat img = decodeDataUri(r.imageData);
    ASSERT_FALSE(img.empty()) << "the data URI does not hold a JPEG";
    EXPECT_EQ(img.cols, 1920);
    EXPECT_EQ(img.rows, 1080);
    EXPECT_TRUE(showsQuadrants(img, kFirst)) << describe(img);
}

TEST_F(RealObsClient, TextSetOnTheTimeInputReadsBack) {
    auto c = identified();
    // Full-width colon: UTF-8 must survive both ways.
    ObsResponse s = c->request("SetInputSettings", setTextRequest("time", "12：34"));
    ASSERT_TRUE(s.result) << s.code << " " << s.comment;

    // A second request, so the text compared is the one OBS stored and not an echo of the first.
    ObsResponse g = c->request("GetInputSettings", {{"inputName", "time"}});
    ASSERT_TRUE(g.result) << g.code << " " << g.comment;
    EXPECT_EQ(g.data.at("inputSettings").at("text").get<std::string>(), "12：34");
}

TEST_F(RealObsClient, ChangingTheImageFileChangesTheNextScreenshots) {
    auto c = identified();
    auto setFile = [&](const std::string& file) {
        nlohmann::ordered_json set;
        set["inputName"] = "capture";
        set["inputSettings"] = {{"file", file}};
        ObsResponse r = c->request("SetInputSettings", set);
        EXPECT_TRUE(r.result) << r.code << " " << r.comment;
    };
    // OBS applies a video source's new settings at its next video frame, so
    // the first screenshot after the request may still show the old file.
    auto waitFor = [&](const Quadrants& q) {
        cv::Mat img;
        if (waitUntil([&] { return showsQuadrants(img = screenshot(*c, "capture"), q); }, 5000)) return std::string();
        return describe(img);
    };
    setFile(secondImage());
    EXPECT_EQ(waitFor(kSecond), "");
    // Besides testing the way back, this restores the picture that the screenshot test expects,
    // whatever order the tests run in.
    setFile(firstImage());
    EXPECT_EQ(waitFor(kFirst), "");
}

TEST_F(RealObsClient, UnknownSourceIsAFailedResponseNotAnError) {
    auto c = identified();
    ObsResponse r = c->request("GetSourceScreenshot", screenshotRequest("no such source"));
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.code, 600);  // ResourceNotFound
    EXPECT_FALSE(r.hasImageData);
    // The link stays usable.
    EXPECT_TRUE(c->request("GetInputList", nlohmann::ordered_json::object()).result);
}

TEST_F(RealObsClient, WrongPasswordConnectsButNeverIdentifies) {
    ObsWsTimeouts t;
    // Limits a wait that is expected to fail, so the test does not depend on the default length.
    t.identifyMs = 3000;
    ObsWsClient c(obs_->url(), obs_->password() + "-wrong", scaledTimeouts(t));
    // The password is judged only after the connection is open, so connect() itself must succeed;
    // the failure shows in waitIdentified().
    ASSERT_NO_THROW(c.connect());
    EXPECT_FALSE(c.waitIdentified());
    EXPECT_FALSE(c.isIdentified());
    // Without identification a request throws, unlike a request OBS has refused, which comes back
    // as a response with result false.
    EXPECT_THROW(c.request("GetInputList", nlohmann::ordered_json::object()), obsws::NotIdentifiedError);
    c.close();
}

// Also checks that restart() brings OBS back with its initial settings.
TEST_F(RealObsClient, KilledOBSFailsTheNextRequestAsNotIdentified) {
    auto c = identified();
    // Leaves a changed text in OBS, which the restart has to replace with the initial one for the
    // last check to hold.
    ASSERT_TRUE(c->request("SetInputSettings", setTextRequest("time", "9:59")).result);
    obs_->kill();
    // The client was identified before the kill, so this checks that it notices the lost link and
    // does not go by its earlier state.
    EXPECT_THROW(c->request("GetInputList", nlohmann::ordered_json::object()), obsws::NotIdentifiedError);
    EXPECT_NO_THROW(c->close());

    obs_->restart();
    // A new client is needed, as the old one was closed above.
    auto again = identified();
    ObsResponse g = again->request("GetInputSettings", {{"inputName", "time"}});
    ASSERT_TRUE(g.result) << g.code << " " << g.comment;
    EXPECT_EQ(g.data.at("inputSettings").at("text").get<std::string>(), obs_->options().initialTimeText);
}

// The options shape the scene collection: without the image source and
// "time", OBS lists exactly the extra inputs.
TEST(RealObsOptions, ExtraInputsReplaceTheDefaultOnes) {
    // This test starts an OBS of its own, because the inputs are fixed by the options before
    // start(). An empty image source name leaves that input out.
    RealObs::Options o;
    o.imageSourceName.clear();
    o.addTimeInput = false;
    o.extraInputs.push_back({"backdrop", "color_source", "color_source_v3", {{"color", 4278190335u}}});
    RealObs obs(o);
    obs.start();
    ObsWsClient c(obs.url(), obs.password(), scaledTimeouts());
    c.connect();
    ASSERT_TRUE(c.waitIdentified()) << obs.logTail();
    ObsResponse r = c.request("GetInputList", nlohmann::ordered_json::object());
    ASSERT_TRUE(r.result);
    // Fatal, because the lines below read element 0.
    ASSERT_EQ(r.data.at("inputs").size(), 1u) << r.data.dump();
    EXPECT_EQ(r.data["inputs"][0].at("inputName"), "backdrop");
    // OBS reports the versioned kind, the third value of the extra input above, not the plain
    // "color_source".
    EXPECT_EQ(r.data["inputs"][0].at("inputKind"), "color_source_v3");
}
