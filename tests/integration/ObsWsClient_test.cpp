// The obs-websocket client against the simulated OBS server over real
// sockets on 127.0.0.1.

#include <gtest/gtest.h>

#include "ObsRequests.h"
#include "RandomBytes.h"
#include "ScaledTimeouts.h"
#include "TestTime.h"
#include "Wait.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include "SimObsServer.h"
#include "TestTime.h"
#include "obsws/Base64.h"
#include "obsws/ObsWsClient.h"
#include "obsws/ObsWsErrors.h"
#include "obsws/websocket/WsProtocol.h"
#include "obsws/websocket/WsServer.h"
#include "obsws/websocket/WsSocket.h"

using nlohmann::ordered_json;

namespace {

const std::string kSource = "capture";
const std::string kPrefix = "data:image/jpg;base64,";

// Limits shorter than the tool's, so that a fault shows as a failure rather
// than a long wait; scaled like every limit in the tests.
ObsWsTimeouts shortTimeouts(int requestMs = 3000) {
    ObsWsTimeouts t;
    t.connectMs = 3000;
    t.identifyMs = 3000;
    t.requestMs = requestMs;
    t.closeMs = 3000;
    return scaledTimeouts(t);
}

// The bytes behind a screenshot response's data URI.
std::string imageBytes(const ObsResponse& r) {
    if (!r.hasImageData || r.imageData.substr(0, kPrefix.size()) != kPrefix) return "<no data URI>";
    const auto bytes = Base64::decode(r.imageData.substr(kPrefix.size()));
    return std::string(bytes.begin(), bytes.end());
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ObsWsClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<SimObsServer>("secret");
        server->setInputs({{"time", "text_ft2_source_v2"}, {kSource, "v4l2_input"}});
        server->setScreenshotSource(kSource, std::string("\xFF\xD8 small picture \xFF\xD9"));
    }

    std::unique_ptr<ObsWsClient> identifiedClient(const std::string& password = "secret",
                                                  ObsWsTimeouts t = shortTimeouts()) {
        auto client = std::make_unique<ObsWsClient>(server->url(), password, t);
        client->connect();
        EXPECT_TRUE(client->waitIdentified());
        return client;
    }

    std::unique_ptr<SimObsServer> server;
};

}  // namespace

TEST_F(ObsWsClientTest, IdentifiesAndAnswersRequests) {
    // No password, an ASCII one and a Japanese one (UTF-8 bytes go into the hash).
    for (const std::string password : {"", "secret", "パスワード"}) {
        SCOPED_TRACE("password " + password);
        server->setPassword(password);
        auto client = identifiedClient(password);
        ASSERT_TRUE(client->isIdentified());
        // The simulated server does not take the MessagePack offer: JSON text.
        EXPECT_FALSE(client->usesMessagePack());

        ObsResponse list = client->request("GetInputList", ordered_json::object());
        EXPECT_TRUE(list.result);
        EXPECT_EQ(list.code, 100);
        ASSERT_TRUE(list.data.contains("inputs"));
        ASSERT_EQ(list.data["inputs"].size(), 2u);
        EXPECT_EQ(list.data["inputs"][0]["inputName"], "time");
        EXPECT_EQ(list.data["inputs"][0]["unversionedInputKind"], "text_ft2_source");

        ObsResponse set = client->request("SetInputSettings", setTextRequest("time", "2:59"));
        EXPECT_TRUE(set.result);
        EXPECT_EQ(server->texts("time").back(), "2:59");
        ObsResponse get = client->request("GetInputSettings", {{"inputName", "time"}});
        EXPECT_EQ(get.data["inputSettings"]["text"], "2:59");

        ObsResponse shot = client->request("GetSourceScreenshot", screenshotRequest(kSource));
        EXPECT_TRUE(shot.result);
        EXPECT_EQ(imageBytes(shot), "\xFF\xD8 small picture \xFF\xD9");

        // Failure statuses are responses, not errors.
        ObsResponse missing = client->request("GetSourceScreenshot", screenshotRequest("no such source"));
        EXPECT_FALSE(missing.result);
        EXPECT_EQ(missing.code, 600);
        EXPECT_FALSE(missing.hasImageData);
        EXPECT_EQ(client->request("SetInputSettings", setTextRequest("nothing", "x")).code, 600);
        ObsResponse unknown = client->request("NoSuchRequest", ordered_json::object());
        EXPECT_FALSE(unknown.result);
        EXPECT_EQ(unknown.code, 204);
        client->close();
    }
}

TEST_F(ObsWsClientTest, WrongOrMissingPasswordLeavesTheLinkUnidentified) {
    for (const std::string password : {"wrong", ""}) {
        SCOPED_TRACE("password '" + password + "'");
        ObsWsClient client(server->url(), password, shortTimeouts());
        client.connect();  // the connection itself works
        EXPECT_FALSE(client.waitIdentified());
        EXPECT_FALSE(client.isIdentified());
        try {
            client.request("GetInputList", ordered_json::object());
            ADD_FAILURE() << "no error";
        } catch (const obsws::NotIdentifiedError& e) {
            EXPECT_TRUE(contains(e.what(), "4009")) << e.what();
            EXPECT_EQ(e.kind(), obsws::ErrorKind::WrongPassword);
        }
        client.close();
        client.close();
    }
    EXPECT_EQ(server->requestCount("GetInputList"), 0);
}

TEST_F(ObsWsClientTest, ConnectFailsWhenNothingAcceptsOrTheAddressIsBad) {
    server->setRefuseConnections(true);
    {
        ObsWsClient client(server->url(), "secret", shortTimeouts());
        EXPECT_THROW(client.connect(), obsws::ConnectError);
        EXPECT_FALSE(client.isIdentified());
        EXPECT_THROW(client.request("GetInputList", ordered_json::object()), obsws::NotIdentifiedError);
        client.close();
    }
    for (const std::string url : {"ws://127.0.0.1:12 34", "ws://127.0.0.1:abc", "ws://127.0.0.1:99999",
                                  "http://127.0.0.1:4455", "ws://:4455", "not a url"}) {
        ObsWsClient client(url, "secret", shortTimeouts());
        EXPECT_THROW(client.connect(), obsws::ConnectError) << url;
    }
    // A listener that takes the connection but never answers the handshake.
    {
        // The system completes the connection on the listening socket; the
        // server object is never asked for it, so nothing answers.
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        // Nothing ever answers, so this limit is the behaviour under test and
        // stays as it is whatever the machine.
        ObsWsTimeouts t = shortTimeouts();
        t.connectMs = 300;
        ObsWsClient client("ws://127.0.0.1:" + std::to_string(silent.serverPort()), "secret", t);
        try {
            client.connect();
            ADD_FAILURE() << "no error";
        } catch (const obsws::ConnectError& e) {
            EXPECT_TRUE(contains(e.what(), "300 ms")) << e.what();
        }
        client.close();
    }
    // Listening again, the same port works.
    server->setRefuseConnections(false);
    auto client = identifiedClient();
    EXPECT_TRUE(client->request("GetInputList", ordered_json::object()).result);
}

TEST_F(ObsWsClientTest, LinkDroppedDuringARequestFailsAsNotIdentified) {
    auto client = identifiedClient();
    SimObsFaults faults;
    faults.dropOnRequest = "GetSourceScreenshot";
    server->setFaults(faults);
    EXPECT_THROW(client->request("GetSourceScreenshot", screenshotRequest(kSource)), obsws::NotIdentifiedError);
    EXPECT_FALSE(client->isIdentified());
    try {
        client->request("GetInputList", ordered_json::object());
        ADD_FAILURE() << "no error";
    } catch (const obsws::NotIdentifiedError& e) {
        EXPECT_EQ(e.kind(), obsws::ErrorKind::Closed) << e.what();
    }
    EXPECT_EQ(server->requestCount("GetInputList"), 0);
    // Closing the broken link is immediate; the close wait is only a bound.
    const auto start = std::chrono::steady_clock::now();
    client->close();
    client->close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(shortTimeouts().closeMs));
}

TEST_F(ObsWsClientTest, UnansweredRequestTimesOutAndTheLinkStaysUsable) {
    auto client = identifiedClient("secret", shortTimeouts(300));
    SimObsFaults faults;
    faults.neverAnswer = "GetSourceScreenshot";
    server->setFaults(faults);
    try {
        client->request("GetSourceScreenshot", screenshotRequest(kSource));
        ADD_FAILURE() << "no error";
    } catch (const obsws::TimeoutError& e) {
        EXPECT_EQ(e.kind(), obsws::ErrorKind::NoAnswer);
    }
    EXPECT_TRUE(client->isIdentified());
    EXPECT_TRUE(client->request("GetInputList", ordered_json::object()).data.contains("inputs"));
}

// Cancel wakes a request that OBS leaves unanswered at once, from another
// thread and while that request holds the client's call lock; later requests
// fail the same way without being sent, and the close that follows does not
// wait for a handshake the silent server would never answer. Either wait
// would take its whole limit (60 s and 10 s here, scaled); the bounds are a
// fifth of them.
TEST_F(ObsWsClientTest, CancelWakesTheWaitingRequestAtOnce) {
    const ObsWsTimeouts timeouts = scaledTimeouts({3000, 3000, 60000, 10000});
    auto client = identifiedClient("secret", timeouts);
    SimObsFaults faults;
    faults.neverAnswer = "*";
    server->setFaults(faults);
    std::atomic<long long> wokeAfterMs{-1};
    std::atomic<int> kind{-1};
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread caller([&] {
        try {
            client->request("GetSourceScreenshot", screenshotRequest(kSource));
        } catch (const obsws::Error& e) {
            kind = int(e.kind());
        }
        wokeAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                             cancelledAt)
                          .count();
    });
    ASSERT_TRUE(server->waitForRequests("GetSourceScreenshot", 1, TestTime::ms(10000)));
    cancelledAt = std::chrono::steady_clock::now();
    client->cancel();
    caller.join();
    EXPECT_EQ(kind.load(), int(obsws::ErrorKind::Cancelled));
    EXPECT_LT(wokeAfterMs.load(), TestTime::withoutWaitingFor(timeouts.requestMs));

    try {
        client->request("GetInputList", ordered_json::object());
        ADD_FAILURE() << "no error";
    } catch (const obsws::Error& e) {
        EXPECT_EQ(e.kind(), obsws::ErrorKind::Cancelled);
    }
    EXPECT_EQ(server->requestCount("GetInputList"), 0);
    const auto start = std::chrono::steady_clock::now();
    client->close();
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(TestTime::withoutWaitingFor(timeouts.closeMs)));
    EXPECT_TRUE(waitUntil([&] { return server->connectionCount() == 0; }));
}

TEST_F(ObsWsClientTest, LateResponseOfATimedOutRequestIsNotTakenForTheNextOne) {
    // The limit and the delays scale together, keeping their order.
    auto client = identifiedClient("secret", shortTimeouts(1000));
    SimObsFaults faults;
    faults.answerDelayMs = TestTime::ms(1500);  // arrives while the next request waits
    server->setFaults(faults);
    EXPECT_THROW(client->request("GetSourceScreenshot", screenshotRequest(kSource)), obsws::TimeoutError);
    faults.answerDelayMs = TestTime::ms(700);
    server->setFaults(faults);
    ObsResponse list = client->request("GetInputList", ordered_json::object());
    EXPECT_FALSE(list.hasImageData);
    EXPECT_TRUE(list.data.contains("inputs"));
}

TEST_F(ObsWsClientTest, UnreadableAnswerIsAProtocolError) {
    auto client = identifiedClient();
    SimObsFaults faults;
    faults.answerGarbage = true;
    server->setFaults(faults);
    try {
        client->request("GetInputList", ordered_json::object());
        ADD_FAILURE() << "no error";
    } catch (const obsws::ProtocolError& e) {
        EXPECT_TRUE(contains(e.what(), "this is not JSON")) << e.what();
    }
    // The link itself is still there.
    server->setFaults({});
    EXPECT_TRUE(client->isIdentified());
    EXPECT_TRUE(client->request("GetInputList", ordered_json::object()).result);
}

TEST_F(ObsWsClientTest, EventsBetweenResponsesAreIgnored) {
    auto client = identifiedClient();
    SimObsFaults faults;
    faults.eventBeforeResponse = true;
    server->setFaults(faults);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(imageBytes(client->request("GetSourceScreenshot", screenshotRequest(kSource))),
                  "\xFF\xD8 small picture \xFF\xD9");
        EXPECT_TRUE(client->request("GetInputList", ordered_json::object()).data.contains("inputs"));
    }
}

TEST_F(ObsWsClientTest, MultiMegabyteScreenshotsRoundTrip) {
    const std::string picture = randomBytes(std::size_t(6) << 20, 1);
    server->setScreenshotSource(kSource, picture);
    auto client = identifiedClient();
    // Plain, and with "\/" escapes that the parser must undo in place.
    for (bool escape : {false, true}) {
        SimObsFaults faults;
        faults.escapeSlashes = escape;
        server->setFaults(faults);
        ObsResponse r = client->request("GetSourceScreenshot", screenshotRequest(kSource));
        ASSERT_TRUE(r.result);
        EXPECT_TRUE(imageBytes(r) == picture) << "escape " << escape;
    }
}

// A server that takes the MessagePack offer: the same exchanges in binary
// frames, including a multi-megabyte screenshot, UTF-8 both ways, events in
// between and an unreadable answer.
TEST_F(ObsWsClientTest, MessagePackLinkCarriesTheSameExchanges) {
    const std::string picture = randomBytes(std::size_t(6) << 20, 2);
    server->setScreenshotSource(kSource, picture);
    server->setMessagePack(true);
    server->setPassword("パスワード");
    auto client = identifiedClient("パスワード");
    ASSERT_TRUE(client->isIdentified());
    EXPECT_TRUE(client->usesMessagePack());

    SimObsFaults faults;
    faults.eventBeforeResponse = true;
    server->setFaults(faults);
    ObsResponse r = client->request("GetSourceScreenshot", screenshotRequest(kSource));
    ASSERT_TRUE(r.result);
    EXPECT_TRUE(imageBytes(r) == picture);
    ObsResponse list = client->request("GetInputList", ordered_json::object());
    ASSERT_TRUE(list.data.contains("inputs"));
    EXPECT_EQ(list.data["inputs"].size(), 2u);
    EXPECT_TRUE(client->request("SetInputSettings", setTextRequest("time", "04：59")).result);
    EXPECT_EQ(server->texts("time"), std::vector<std::string>{"04：59"});
    ObsResponse missing = client->request("GetSourceScreenshot", screenshotRequest("nope"));
    EXPECT_FALSE(missing.result);
    EXPECT_EQ(missing.code, 600);

    faults.answerGarbage = true;
    server->setFaults(faults);
    EXPECT_THROW(client->request("GetInputList", ordered_json::object()), obsws::ProtocolError);
    server->setFaults({});
    EXPECT_TRUE(client->request("GetInputList", ordered_json::object()).result);
}

TEST_F(ObsWsClientTest, MessageOverTheSizeLimitClosesTheLink) {
    // 49 MiB of picture is more than 65 MiB of base64, beyond the 64 MiB limit.
    server->setScreenshotSource(kSource, std::string(std::size_t(49) << 20, '\x5A'));
    auto client = identifiedClient("secret", shortTimeouts(20000));
    try {
        client->request("GetSourceScreenshot", screenshotRequest(kSource));
        ADD_FAILURE() << "no error";
    } catch (const obsws::NotIdentifiedError& e) {
        EXPECT_TRUE(contains(e.what(), "1009")) << e.what();
        EXPECT_EQ(e.kind(), obsws::ErrorKind::MessageTooLarge);
    }
    EXPECT_FALSE(client->isIdentified());
    client->close();
}

TEST_F(ObsWsClientTest, ClosesIdempotentlyAndRefusesRequestsAfterwards) {
    ObsWsClient never(server->url(), "secret", shortTimeouts());
    never.close();  // never connected
    EXPECT_FALSE(never.waitIdentified());

    auto client = identifiedClient();
    const auto start = std::chrono::steady_clock::now();
    client->close();
    client->close();
    // Done by the closing handshake, not by running into the close wait's bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(shortTimeouts().closeMs));
    EXPECT_FALSE(client->isIdentified());
    EXPECT_THROW(client->request("GetInputList", ordered_json::object()), obsws::NotIdentifiedError);

    // The server is gone before the client: closing and destroying still work.
    auto other = identifiedClient();
    server.reset();
    other->close();
    other.reset();
}

TEST_F(ObsWsClientTest, RequestsFromOtherThreadsAreSerialised) {
    auto client = identifiedClient();
    SimObsFaults faults;
    faults.eventBeforeResponse = true;
    server->setFaults(faults);
    std::atomic<int> wrong{0};
    std::atomic<int> errors{0};
    auto work = [&](int id) {
        for (int i = 0; i < 20; ++i) {
            try {
                const std::string text = std::to_string(id) + ":" + std::to_string(i);
                ObsResponse set = client->request("SetInputSettings", setTextRequest("time", text));
                ObsResponse get = client->request("GetInputSettings", {{"inputName", "time"}});
                if (!set.result || !get.data.contains("inputSettings")) ++wrong;
                ObsResponse shot = client->request("GetSourceScreenshot", screenshotRequest(kSource));
                if (!shot.hasImageData) ++wrong;
            } catch (const std::exception&) {
                ++errors;
            }
        }
    };
    std::thread a(work, 1);
    std::thread b(work, 2);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(server->texts("time").size(), 40u);
}

TEST_F(ObsWsClientTest, SimulatedServerFaultsAndObservers) {
    std::vector<std::string> hooked;
    std::mutex hookedMutex;
    server->setTextHook([&](const std::string& input, const std::string& text) {
        std::lock_guard<std::mutex> lk(hookedMutex);
        hooked.push_back(input + "=" + text);
    });
    auto client = identifiedClient();
    client->request("SetInputSettings", setTextRequest("time", "1:05"));
    EXPECT_TRUE(server->waitForText("time", [](const std::string& t) { return t == "1:05"; }, TestTime::ms(3000)));
    {
        std::lock_guard<std::mutex> lk(hookedMutex);
        EXPECT_EQ(hooked, std::vector<std::string>{"time=1:05"});
    }

    SimObsFaults faults;
    faults.screenshotFailure = true;
    server->setFaults(faults);
    ObsResponse failed = client->request("GetSourceScreenshot", screenshotRequest(kSource));
    EXPECT_FALSE(failed.result);
    EXPECT_FALSE(failed.hasImageData);

    faults = {};
    faults.screenshotBadBase64 = true;
    server->setFaults(faults);
    ObsResponse bad = client->request("GetSourceScreenshot", screenshotRequest(kSource));
    EXPECT_TRUE(bad.result);
    EXPECT_THROW(Base64::decode(bad.imageData.substr(kPrefix.size())), Base64Error);

    faults = {};
    faults.screenshotNotJpeg = true;
    server->setFaults(faults);
    const std::string notJpeg = imageBytes(client->request("GetSourceScreenshot", screenshotRequest(kSource)));
    EXPECT_FALSE(notJpeg.empty());
    EXPECT_NE(notJpeg.substr(0, 2), "\xFF\xD8");

    // A provider is asked for the current picture at each screenshot.
    std::atomic<int> calls{0};
    server->setScreenshotSource(kSource, [&calls](const std::string&) {
        return "picture " + std::to_string(++calls);
    });
    server->setFaults({});
    EXPECT_EQ(imageBytes(client->request("GetSourceScreenshot", screenshotRequest(kSource))), "picture 1");
    EXPECT_EQ(imageBytes(client->request("GetSourceScreenshot", screenshotRequest(kSource))), "picture 2");
    EXPECT_EQ(server->requestCount("GetSourceScreenshot"), 5);
    client.reset();
    server->setTextHook({});
}

// The simulated server closes a session that sends a request before Identify
// with 4007, as OBS does (the client itself never does that).
TEST_F(ObsWsClientTest, SimulatedServerClosesOnRequestBeforeIdentify) {
    WsSocket raw;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&raw, &WsSocket::textMessageReceived, &raw, [&raw](const QString&) {
        raw.sendTextMessage(
            R"({"op":6,"d":{"requestType":"GetInputList","requestId":"1","requestData":{}}})");
    });
    QObject::connect(&raw, &WsSocket::disconnected, &loop, &QEventLoop::quit);
    raw.open(QUrl(QString::fromStdString(server->url())));
    guard.start(TestTime::ms(5000));
    loop.exec();
    EXPECT_EQ(int(raw.closeCode()), 4007);
    EXPECT_EQ(server->requestCount("GetInputList"), 0);
}

// The simulated server checks the exact data the tool sends and answers any
// other with the failure status OBS gives for that fault, so that a changed
// request shows in the tests.
TEST_F(ObsWsClientTest, SimulatedServerAnswersChangedRequestDataWithAFailureStatus) {
    auto client = identifiedClient();
    auto screenshotWith = [](const char* member, const ordered_json& value) {
        ordered_json d = screenshotRequest(kSource);
        if (value.is_null())
            d.erase(member);
        else
            d[member] = value;
        return d;
    };
    struct Case {
        const char* name;
        const char* type;
        ordered_json data;
        int code;
    };
    const Case cases[] = {
        {"the tool's screenshot", "GetSourceScreenshot", screenshotRequest(kSource), 100},
        {"png", "GetSourceScreenshot", screenshotWith("imageFormat", "png"), 400},
        {"width 1280", "GetSourceScreenshot", screenshotWith("imageWidth", 1280), 400},
        {"height as text", "GetSourceScreenshot", screenshotWith("imageHeight", "1080"), 401},
        {"width as a float", "GetSourceScreenshot", screenshotWith("imageWidth", 1920.0), 401},
        {"quality 90", "GetSourceScreenshot", screenshotWith("imageCompressionQuality", 90), 400},
        {"no quality", "GetSourceScreenshot", screenshotWith("imageCompressionQuality", nullptr), 300},
        {"no source", "GetSourceScreenshot", screenshotWith("sourceName", nullptr), 300},
        {"an extra member", "GetSourceScreenshot", screenshotWith("imageCompressionLevel", 1), 400},
        {"the tool's text", "SetInputSettings", setTextRequest("time", "4:59"), 100},
        {"no inputSettings", "SetInputSettings", {{"inputName", "time"}}, 300},
        {"inputSettings not an object", "SetInputSettings", {{"inputName", "time"}, {"inputSettings", "x"}}, 401},
        {"text not a string", "SetInputSettings", {{"inputName", "time"}, {"inputSettings", {{"text", 5}}}}, 401},
        {"a setting beside text", "SetInputSettings",
         {{"inputName", "time"}, {"inputSettings", {{"text", "1"}, {"font", "x"}}}}, 400},
        {"an overlay member", "SetInputSettings",
         {{"inputName", "time"}, {"inputSettings", {{"text", "1"}}}, {"overlay", true}}, 400},
        {"the tool's input list", "GetInputList", ordered_json::object(), 100},
        {"an input kind filter", "GetInputList", {{"inputKind", "v4l2_input"}}, 400},
    };
    for (const auto& c : cases) {
        const ObsResponse r = client->request(c.type, c.data);
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.comment;
        EXPECT_EQ(r.result, c.code == 100) << c.name;
    }
    EXPECT_EQ(server->texts("time"), std::vector<std::string>{"4:59"});
    client->close();
}

namespace {

// What a raw WebSocket session with the simulated server saw: the status
// code of each response by request id, and the close code (0: still open).
struct RawSession {
    std::map<std::string, int> codes;
    int closeCode = 0;
};

// Opens a session, sends `identify` as the Identify data, then each of
// `requests` (each a whole message text), and waits until every request with
// an id is answered or the session closes.
RawSession rawSession(const std::string& url, const std::string& identify, const std::vector<std::string>& requests,
                      std::size_t answers) {
    RawSession seen;
    WsSocket raw;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&raw, &WsSocket::textMessageReceived, &raw, [&](const QString& text) {
        const auto m = nlohmann::json::parse(text.toStdString());
        const int op = m["op"];
        if (op == 0) raw.sendTextMessage(QString::fromStdString(R"({"op":1,"d":)" + identify + "}"));
        if (op == 2)
            for (const auto& r : requests) raw.sendTextMessage(QString::fromStdString(r));
        if (op == 7) seen.codes[m["d"]["requestId"]] = m["d"]["requestStatus"]["code"];
        if (seen.codes.size() == answers && answers > 0) loop.quit();
    });
    QObject::connect(&raw, &WsSocket::disconnected, &loop, [&] {
        seen.closeCode = int(raw.closeCode());
        loop.quit();
    });
    raw.open(QUrl(QString::fromStdString(url)));
    guard.start(TestTime::ms(5000));
    loop.exec();
    return seen;
}

}  // namespace

// Malformed requests are answered, never the end of the server: a request
// type that is not text gets 203, data that is not an object 401, and the
// session goes on; a request without an id closes it (4003), as OBS does.
// Identify must carry ignoreNonFatalRequestChecks false.
TEST_F(ObsWsClientTest, SimulatedServerSurvivesMalformedRequests) {
    server->setPassword("");
    const std::string identify = R"({"rpcVersion":1,"ignoreNonFatalRequestChecks":false})";
    const RawSession s = rawSession(server->url(), identify,
                                    {R"({"op":6,"d":{"requestType":5,"requestId":"a"}})",
                                     R"({"op":6,"d":{"requestId":"b"}})",
                                     R"({"op":6,"d":{"requestType":["GetInputList"],"requestId":"c","requestData":{}}})",
                                     R"({"op":6,"d":{"requestType":"GetInputList","requestId":"d","requestData":[1]}})",
                                     R"({"op":6,"d":{"requestType":"GetInputList","requestId":"e"}})"},
                                    5);
    EXPECT_EQ(s.codes, (std::map<std::string, int>{{"a", 203}, {"b", 203}, {"c", 203}, {"d", 401}, {"e", 100}}));
    EXPECT_EQ(s.closeCode, 0);

    struct Case {
        const char* name;
        std::string identify;
        std::string request;
        int closeCode;
    };
    const Case cases[] = {
        {"request without an id", identify, R"({"op":6,"d":{"requestType":"GetInputList"}})", 4003},
        {"request id not text", identify, R"({"op":6,"d":{"requestType":"GetInputList","requestId":7}})", 4003},
        {"request data not an object", identify, R"({"op":6,"d":"GetInputList"})", 4003},
        {"checks ignored", R"({"rpcVersion":1,"ignoreNonFatalRequestChecks":true})", "", 4005},
        {"checks not said", R"({"rpcVersion":1})", "", 4004},
        {"checks as text", R"({"rpcVersion":1,"ignoreNonFatalRequestChecks":"false"})", "", 4004},
    };
    for (const auto& c : cases) {
        std::vector<std::string> requests;
        if (!c.request.empty()) requests.push_back(c.request);
        EXPECT_EQ(rawSession(server->url(), c.identify, requests, 0).closeCode, c.closeCode) << c.name;
    }
    // The server still serves.
    auto client = identifiedClient("");
    EXPECT_TRUE(client->request("GetInputList", ordered_json::object()).result);
}
