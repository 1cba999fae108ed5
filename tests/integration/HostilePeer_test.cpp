// The obs-websocket client over the project's WebSocket transport against a
// scripted server on loopback that answers the handshake, says Hello, takes
// the Identify and then, once a request is in flight, misbehaves in one way
// per row: frames RFC 6455 forbids, lengths no message can have, closes with
// and without a code, a lost TCP connection, a peer that goes silent or
// stalls mid-frame, a peer that floods pings and never reads, legal but
// awkward input, answers that cannot be read (one in a run of good ones,
// every one, the Hello or the Identified), and handshake answers that must
// be refused. Every row runs
// with JSON text and with MessagePack. The peer never answers the client's
// close frame and never ends the TCP connection on its own (unless the row
// says so), so a fault must reach the waiting request through the transport
// itself, not through the end of TCP.

#include <gtest/gtest.h>

#include "Programs.h"
#include "ScaledTimeouts.h"
#include "TestTime.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtimes' count of live heap bytes (GCC installs no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <nlohmann/json.hpp>

#include "obsws/ObsWsClient.h"
#include "obsws/ObsWsErrors.h"
#include "obsws/ObsWsProtocol.h"
#include "obsws/websocket/WsDecoder.h"

using nlohmann::json;

namespace {

// What the peer knows when it misbehaves.
struct Exchange {
    bool msgpack = false;
    std::string requestId;
};

// One server frame, unmasked unless a key is given; `first` overrides the
// first byte (FIN, reserved bits, opcode).
QByteArray frame(int first, const QByteArray& payload, std::optional<quint32> maskKey = std::nullopt) {
    QByteArray f;
    f.append(char(first));
    const char maskBit = maskKey ? char(0x80) : char(0);
    const quint64 n = quint64(payload.size());
    if (n <= 125) {
        f.append(char(maskBit | char(n)));
    } else if (n <= 0xFFFF) {
        f.append(char(maskBit | 126));
        uchar b[2];
        qToBigEndian(quint16(n), b);
        f.append(reinterpret_cast<char*>(b), 2);
    } else {
        f.append(char(maskBit | 127));
        uchar b[8];
        qToBigEndian(n, b);
        f.append(reinterpret_cast<char*>(b), 8);
    }
    QByteArray body = payload;
    if (maskKey) {
        uchar k[4];
        qToBigEndian(*maskKey, k);
        f.append(reinterpret_cast<char*>(k), 4);
        for (int i = 0; i < body.size(); ++i) body[i] = char(body[i] ^ char(k[i % 4]));
    }
    return f + body;
}

// A header announcing a 64-bit payload length, with no payload behind it.
QByteArray longHeader(quint64 length) {
    QByteArray f("\x82\x7F", 2);
    uchar b[8];
    qToBigEndian(length, b);
    return f + QByteArray(reinterpret_cast<char*>(b), 8);
}

QByteArray closePayload(quint16 code, const QByteArray& reason = {}) {
    uchar b[2];
    qToBigEndian(code, b);
    return QByteArray(reinterpret_cast<char*>(b), 2) + reason;
}

// A message in the link's encoding, and the frame type it travels in.
QByteArray encode(const json& m, bool msgpack) {
    if (!msgpack) return QByteArray::fromStdString(m.dump());
    const std::vector<std::uint8_t> packed = json::to_msgpack(m);
    return QByteArray(reinterpret_cast<const char*>(packed.data()), int(packed.size()));
}
int dataOpcode(bool msgpack) { return msgpack ? 0x2 : 0x1; }

const std::string kInputName = "認識ソース";  // multi-byte UTF-8, to be cut between frames

// The response to the request in flight: GetInputList with one input.
QByteArray response(const Exchange& x) {
    json d = {{"requestType", "GetInputList"},
              {"requestId", x.requestId},
              {"requestStatus", {{"result", true}, {"code", 100}}},
              {"responseData", {{"inputs", json::array({{{"inputName", kInputName}}})}}}};
    return encode(json{{"op", 7}, {"d", d}}, x.msgpack);
}

// The response, whole, in one final frame.
QByteArray responseFrame(const Exchange& x) { return frame(0x80 | dataOpcode(x.msgpack), response(x)); }

// The response made unreadable inside, in the link's encoding: a literal
// that is no JSON literal, or the byte MessagePack never uses.
QByteArray unreadableFrame(const Exchange& x) {
    QByteArray r = response(x);
    if (x.msgpack)
        r[r.indexOf('\xC3')] = '\xC1';  // the first true, the status's result
    else
        r.replace("\"result\":true", "\"result\":tru");
    return frame(0x80 | dataOpcode(x.msgpack), r);
}

// A response that names the first request and is unreadable after the
// identifier: what can be read of it says it answers another request.
QByteArray unreadableForTheFirst(const Exchange& x) {
    const Exchange first{x.msgpack, "1"};
    QByteArray r = response(first);
    if (x.msgpack)
        r += '\xC0';  // a value after the message
    else
        r.replace("[{", "[1,,{");
    return frame(0x80 | dataOpcode(x.msgpack), r);
}

// The kept input on which the JSON reader once relied on structure it had
// not checked: an 867-byte malformed response naming request "1", as JSON
// text on either link (the client reads every text frame as JSON).
const QByteArray& keptFinding() {
    static const QByteArray bytes = [] {
        QFile f(QString::fromStdString(sourcePath("fuzz/regressions/messages/unordered-field-lookup.bin")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return bytes;
}
QByteArray keptFuzzFinding(const Exchange&) { return frame(0x81, keptFinding()); }

// One request of a run and its answer: whether the client can read it.
struct Step {
    bool readable;
    std::function<QByteArray(const Exchange&)> answer;
};
const Step kGood{true, responseFrame};

// The response cut in two frames inside the input's name (in the middle of
// a character, for JSON), with `between` sent between them.
QByteArray responseInTwo(const Exchange& x, const QByteArray& between) {
    const QByteArray r = response(x);
    const int cut = r.indexOf(QByteArray::fromStdString(kInputName)) + 1;
    return frame(dataOpcode(x.msgpack), r.left(cut)) + between + frame(0x80, r.mid(cut));
}

enum class Handshake { Answer, AnswerWithHello, WrongAccept, Http200, Extension, Subprotocol, UnreadableHello,
                       UnreadableIdentified };
enum class Then {
    Listen,     // keep reading what the client sends, never answer its close
    DropTcp,    // end the TCP connection at once, without a close frame
    FloodPings  // send pings without end and read nothing
};
enum class Outcome {
    Answered,
    ConnectFails,
    LinkClosed,
    TimedOut,
    NotIdentified,  // the identification fails at once, and so does every request
    EachAsItsStep,  // a run of requests, each answered or failed as its step says
};

struct Row {
    const char* name;
    Outcome outcome;
    int closeCode = 0;  // LinkClosed: the code the error names (and the client sends, for its own faults)
    std::function<QByteArray(const Exchange&)> misbehave = {};
    Handshake handshake = Handshake::Answer;
    Then then = Then::Listen;
    bool byteByByte = false;    // every byte of the misbehaviour in a TCP write of its own
    bool clientCloses = false;  // the client fails the connection: its close frame must carry closeCode
    std::vector<Step> run = {};  // EachAsItsStep: the answer to each request in turn
};

// The scripted server: one connection, in a thread of its own, driven by
// Qt's blocking socket calls.
class ScriptedPeer {
public:
    ScriptedPeer(const Row& row, bool msgpack) : row_(row), msgpack_(msgpack) {
        std::promise<quint16> port;
        portFuture_ = port.get_future();
        thread_ = std::thread([this, p = std::move(port)]() mutable { run(p); });
        port_ = portFuture_.get();
    }
    ~ScriptedPeer() {
        stop_ = true;
        thread_.join();
    }
    quint16 port() const { return port_; }
    // The close code in the client's close frame: -1 none yet, 1005 one without a code.
    int clientCloseCode() const { return clientClose_; }
    bool sawRequest() const { return sawRequest_; }

private:
    void run(std::promise<quint16>& port) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        while (!stop_ && !server.waitForNewConnection(20)) {
        }
        if (stop_) return;
        QTcpSocket* s = server.nextPendingConnection();
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        session(s);
        s->abort();
    }

    void send(QTcpSocket* s, const QByteArray& bytes) {
        s->write(bytes);
        while (s->bytesToWrite() > 0 && s->state() == QAbstractSocket::ConnectedState && !stop_)
            s->waitForBytesWritten(20);
    }

    // The next data message the client sends, or none when the peer stops.
    std::optional<QByteArray> nextMessage(QTcpSocket* s) {
        while (!stop_) {
            if (std::optional<WsEvent> e = decoder_.next()) {
                if (e->kind == WsEvent::Text || e->kind == WsEvent::Binary) return e->payload;
                if (e->kind == WsEvent::Close) noteClose(e->payload);
                continue;
            }
            if (s->state() != QAbstractSocket::ConnectedState) return std::nullopt;
            if (s->waitForReadyRead(20)) decoder_.feed(s->readAll());
        }
        return std::nullopt;
    }

    void noteClose(const QByteArray& payload) {
        if (clientClose_ < 0) clientClose_ = payload.size() >= 2 ? qFromBigEndian<quint16>(payload.constData()) : 1005;
    }

    json decode(const QByteArray& m) const {
        if (!msgpack_) return json::parse(m.toStdString());
        return json::from_msgpack(std::string(m.constData(), std::size_t(m.size())));
    }

    void session(QTcpSocket* s) {
        QByteArray head;
        while (!stop_ && !head.contains("\r\n\r\n")) {
            if (s->waitForReadyRead(20)) head += s->readAll();
            if (s->state() != QAbstractSocket::ConnectedState) return;
        }
        if (stop_) return;
        const int end = head.indexOf("\r\n\r\n") + 4;
        decoder_.feed(head.mid(end));
        QByteArray key;
        for (const QByteArray& line : head.left(end).split('\n'))
            if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(line.indexOf(':') + 1).trimmed();
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();

        QByteArray answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
        switch (row_.handshake) {
        case Handshake::Http200:
            answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
            break;
        case Handshake::WrongAccept:
            answer += "Sec-WebSocket-Accept: " + QCryptographicHash::hash(key, QCryptographicHash::Sha1).toBase64() + "\r\n";
            break;
        case Handshake::Extension:
            answer += "Sec-WebSocket-Accept: " + accept + "\r\nSec-WebSocket-Extensions: permessage-deflate\r\n";
            break;
        case Handshake::Subprotocol:
            answer += "Sec-WebSocket-Accept: " + accept + "\r\nSec-WebSocket-Protocol: chat\r\n";
            break;
        default:
            answer += "Sec-WebSocket-Accept: " + accept + "\r\n";
            break;
        }
        if (msgpack_ && row_.handshake != Handshake::Subprotocol)
            answer += QByteArray("Sec-WebSocket-Protocol: ") + obsws::kMsgpackSubprotocol + "\r\n";
        answer += "\r\n";
        const QByteArray hello = frame(
            0x80 | dataOpcode(msgpack_),
            encode(json{{"op", 0}, {"d", {{"obsWebSocketVersion", "5.5.0"}, {"rpcVersion", 1}}}}, msgpack_));
        if (row_.handshake == Handshake::AnswerWithHello) {
            send(s, answer + hello);
        } else if (row_.handshake == Handshake::UnreadableHello) {
            send(s, answer + frame(0x80 | dataOpcode(msgpack_), msgpack_ ? QByteArray("\xC1 no Hello") : "{\"op\":0,\"d\":"));
            listen(s);
            return;
        } else {
            send(s, answer);
            if (row_.handshake != Handshake::Answer && row_.handshake != Handshake::UnreadableIdentified) {
                listen(s);
                return;
            }
            send(s, hello);
        }
        if (!nextMessage(s)) return;  // the Identify
        if (row_.handshake == Handshake::UnreadableIdentified) {
            send(s, frame(0x80 | dataOpcode(msgpack_),
                          encode(json{{"op", 2}, {"d", {{"negotiatedRpcVersion", "one"}}}}, msgpack_)));
            listen(s);
            return;
        }
        send(s, frame(0x80 | dataOpcode(msgpack_), encode(json{{"op", 2}, {"d", {{"negotiatedRpcVersion", 1}}}}, msgpack_)));
        for (const Step& step : row_.run) {
            const std::optional<QByteArray> request = nextMessage(s);
            if (!request) return;
            send(s, step.answer(Exchange{msgpack_, decode(*request)["d"]["requestId"].get<std::string>()}));
        }
        if (!row_.run.empty()) {
            listen(s);
            return;
        }
        const std::optional<QByteArray> request = nextMessage(s);
        if (!request) return;
        Exchange x{msgpack_, decode(*request)["d"]["requestId"].get<std::string>()};
        sawRequest_ = true;

        const QByteArray bytes = row_.misbehave ? row_.misbehave(x) : QByteArray();
        if (row_.byteByByte) {
            for (int i = 0; i < bytes.size() && !stop_; ++i) send(s, bytes.mid(i, 1));
        } else {
            send(s, bytes);
        }
        switch (row_.then) {
        case Then::DropTcp:
            s->abort();
            return;
        case Then::FloodPings:
            flood(s);
            return;
        case Then::Listen:
            listen(s);
            return;
        }
    }

    void listen(QTcpSocket* s) {
        while (!stop_ && s->state() == QAbstractSocket::ConnectedState) {
            if (s->waitForReadyRead(20)) decoder_.feed(s->readAll());
            while (std::optional<WsEvent> e = decoder_.next())
                if (e->kind == WsEvent::Close) noteClose(e->payload);
        }
    }

    // Pings as fast as the client takes them, and nothing read: the pongs
    // pile up on the client's side.
    void flood(QTcpSocket* s) {
        s->setReadBufferSize(1);
        QByteArray pings;
        for (int i = 0; i < 2000; ++i) pings += frame(0x89, QByteArray(125, char('a' + i % 26)));
        while (!stop_ && s->state() == QAbstractSocket::ConnectedState) {
            s->write(pings);
            while (s->bytesToWrite() > 0 && s->state() == QAbstractSocket::ConnectedState && !stop_)
                s->waitForBytesWritten(20);
        }
    }

    const Row row_;
    const bool msgpack_;
    std::atomic<bool> stop_{false};
    std::atomic<int> clientClose_{-1};
    std::atomic<bool> sawRequest_{false};
    WsDecoder decoder_{WsDecoder::Sender::Client};
    std::future<quint16> portFuture_;
    quint16 port_ = 0;
    std::thread thread_;
};

// The bytes the process holds on its heap: what a buffer that grows without
// bound would show. The sanitizers' allocators keep freed memory resident
// for a while (quarantine), so the resident size tells nothing there; their
// own count of live bytes does.
qint64 heapBytes() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#else
    return 0;  // not measured on this system (the Windows build under Wine)
#endif
}

const Row kRows[] = {
    // Frames no server may send: the client fails the connection with the code.
    {"length 2^63", Outcome::LinkClosed, 1002, [](const Exchange&) { return longHeader(1ULL << 63); }, {}, {}, false, true},
    {"length 2^64-1", Outcome::LinkClosed, 1002, [](const Exchange&) { return longHeader(~0ULL); }, {}, {}, false, true},
    {"length 200 MB", Outcome::LinkClosed, 1009,
     [](const Exchange&) { return longHeader(200'000'000) + QByteArray(1 << 20, 'x'); }, {}, {}, false, true},
    {"masked server frame", Outcome::LinkClosed, 1002,
     [](const Exchange& x) { return frame(0x80 | dataOpcode(x.msgpack), response(x), 0x12345678u); }, {}, {}, false, true},
    {"reserved bit 1", Outcome::LinkClosed, 1002,
     [](const Exchange& x) { return frame(0xC0 | dataOpcode(x.msgpack), response(x)); }, {}, {}, false, true},
    {"reserved bits 2 and 3", Outcome::LinkClosed, 1002,
     [](const Exchange& x) { return frame(0xB0 | dataOpcode(x.msgpack), response(x)); }, {}, {}, false, true},
    {"unknown data opcode 3", Outcome::LinkClosed, 1002, [](const Exchange& x) { return frame(0x83, response(x)); },
     {}, {}, false, true},
    {"unknown control opcode 0xB", Outcome::LinkClosed, 1002, [](const Exchange&) { return frame(0x8B, "?"); }, {}, {},
     false, true},
    {"fragmented ping", Outcome::LinkClosed, 1002, [](const Exchange&) { return frame(0x09, "a") + frame(0x80, "b"); },
     {}, {}, false, true},
    {"ping of 126 bytes", Outcome::LinkClosed, 1002, [](const Exchange&) { return frame(0x89, QByteArray(126, 'p')); },
     {}, {}, false, true},
    {"continuation with no message", Outcome::LinkClosed, 1002, [](const Exchange& x) { return frame(0x80, response(x)); },
     {}, {}, false, true},
    {"new message inside a fragmented one", Outcome::LinkClosed, 1002,
     [](const Exchange& x) { return frame(0x01, "{") + responseFrame(x); }, {}, {}, false, true},
    {"invalid UTF-8 in a text message", Outcome::LinkClosed, 1007,
     [](const Exchange&) { return frame(0x81, "{\"op\":7,\"d\":\"\xC3\x28\"}"); }, {}, {}, false, true},
    {"close of one byte", Outcome::LinkClosed, 1002, [](const Exchange&) { return frame(0x88, "\x03"); }, {}, {}, false,
     true},
    {"close code 1005 on the wire", Outcome::LinkClosed, 1002, [](const Exchange&) { return frame(0x88, closePayload(1005)); },
     {}, {}, false, true},
    {"close reason not UTF-8", Outcome::LinkClosed, 1007,
     [](const Exchange&) { return frame(0x88, closePayload(1000, "\xFF\xFE")); }, {}, {}, false, true},
    {"pings flooded, pongs never read", Outcome::LinkClosed, 1008, {}, {}, Then::FloodPings, false, false},

    // The server ends the link: the code it gave, 1005 for none, 1006 when TCP is simply lost.
    {"close with code 1001", Outcome::LinkClosed, 1001,
     [](const Exchange&) { return frame(0x88, closePayload(1001, "going")); }},
    {"close with no code", Outcome::LinkClosed, 1005, [](const Exchange&) { return frame(0x88, {}); }},
    {"TCP lost", Outcome::LinkClosed, 1006, {}, {}, Then::DropTcp},
    {"TCP lost mid-frame", Outcome::LinkClosed, 1006,
     [](const Exchange& x) { return responseFrame(x).left(5); }, {}, Then::DropTcp},

    // Silence: the request's own time limit, the link still open.
    {"no answer", Outcome::TimedOut},
    {"stall mid-frame", Outcome::TimedOut, 0, [](const Exchange& x) { return responseFrame(x).left(6); }},

    // Legal but awkward: the response arrives whole.
    {"ping between continuation frames", Outcome::Answered, 0,
     [](const Exchange& x) { return responseInTwo(x, frame(0x89, "between")); }},
    {"one byte per TCP write", Outcome::Answered, 0,
     [](const Exchange& x) { return frame(0x89, "p") + responseInTwo(x, {}); }, {}, {}, true},
    {"200000 empty continuations", Outcome::Answered, 0,
     [](const Exchange& x) {
         QByteArray empties;
         empties.reserve(400000);
         for (int i = 0; i < 200000; ++i) empties += QByteArray("\x00\x00", 2);
         return responseInTwo(x, empties);
     }},
    {"101 answer and Hello in one write", Outcome::Answered, 0,
     [](const Exchange& x) { return responseFrame(x); }, Handshake::AnswerWithHello},

    // Answers that cannot be read fail their request at once, whatever they
    // say they answer, and the link goes on: the requests after them are
    // answered.
    {"unreadable answer mid-run", Outcome::EachAsItsStep, 0, {}, {}, {}, false, false,
     {kGood, {false, unreadableFrame}, kGood, kGood}},
    {"the kept fuzz finding mid-run", Outcome::EachAsItsStep, 0, {}, {}, {}, false, false,
     {kGood, {false, keptFuzzFinding}, kGood}},
    {"every answer unreadable", Outcome::EachAsItsStep, 0, {}, {}, {}, false, false,
     {{false, unreadableFrame}, {false, unreadableForTheFirst}, {false, unreadableForTheFirst},
      {false, keptFuzzFinding}}},
    // A Hello or Identified that cannot be read: no identification can
    // follow, so the client gives the link up at once with 1007.
    {"unreadable Hello", Outcome::NotIdentified, 1007, {}, Handshake::UnreadableHello, {}, false, true},
    {"unreadable Identified", Outcome::NotIdentified, 1007, {}, Handshake::UnreadableIdentified, {}, false, true},

    // Handshake answers that open no link.
    {"wrong Sec-WebSocket-Accept", Outcome::ConnectFails, 0, {}, Handshake::WrongAccept},
    {"HTTP 200", Outcome::ConnectFails, 0, {}, Handshake::Http200},
    {"extension never offered", Outcome::ConnectFails, 0, {}, Handshake::Extension},
    {"subprotocol never offered", Outcome::ConnectFails, 0, {}, Handshake::Subprotocol},
};

const char* outcomeName(Outcome o) {
    switch (o) {
    case Outcome::Answered:
        return "answered";
    case Outcome::ConnectFails:
        return "connect fails";
    case Outcome::LinkClosed:
        return "link closed";
    case Outcome::TimedOut:
        return "timed out";
    case Outcome::NotIdentified:
        return "not identified";
    case Outcome::EachAsItsStep:
        return "each its own";
    }
    return "?";
}

class HostilePeerTest : public ::testing::TestWithParam<bool> {};

TEST_P(HostilePeerTest, EveryRowEndsAsItsOutcomeSaysInBoundedTimeAndMemory) {
    const bool msgpack = GetParam();
    ASSERT_EQ(keptFinding().size(), 867);
    ObsWsTimeouts limits;
    limits.connectMs = 2000;
    limits.identifyMs = 2000;
    limits.requestMs = 2000;
    limits.closeMs = 1000;
    limits = scaledTimeouts(limits);
    // A fault must reach the waiting request within a second: half the
    // request's own limit, so that one that waited for it fails here.
    const auto faultBound = std::chrono::milliseconds(TestTime::ms(1000));
    constexpr qint64 kMemoryBound = 64LL * 1024 * 1024;

    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.name) + (msgpack ? " (MessagePack)" : " (JSON)"));
        const qint64 before = heapBytes();
        ScriptedPeer peer(row, msgpack);
        ObsWsClient client("ws://127.0.0.1:" + std::to_string(peer.port()), "", limits);

        auto t0 = std::chrono::steady_clock::now();
        if (row.outcome == Outcome::ConnectFails) {
            try {
                client.connect();
                ADD_FAILURE() << "the handshake answer was taken";
            } catch (const obsws::ConnectError& e) {
                EXPECT_EQ(e.kind(), obsws::ErrorKind::Unreachable) << e.what();
            }
        } else if (row.outcome == Outcome::NotIdentified) {
            ASSERT_NO_THROW(client.connect());
            t0 = std::chrono::steady_clock::now();
            EXPECT_FALSE(client.waitIdentified());
            for (int i = 0; i < 2; ++i) {
                try {
                    client.request("GetInputList", json::object());
                    ADD_FAILURE() << "answered";
                } catch (const obsws::NotIdentifiedError& e) {
                    EXPECT_EQ(e.kind(), obsws::ErrorKind::Protocol) << e.what();
                    EXPECT_EQ(e.code(), row.closeCode) << e.what();
                }
            }
        } else if (row.outcome == Outcome::EachAsItsStep) {
            ASSERT_NO_THROW(client.connect());
            ASSERT_TRUE(client.waitIdentified());
            for (std::size_t i = 0; i < row.run.size(); ++i) {
                SCOPED_TRACE("request " + std::to_string(i + 1));
                const auto start = std::chrono::steady_clock::now();
                try {
                    const ObsResponse r = client.request("GetInputList", json::object());
                    EXPECT_TRUE(row.run[i].readable) << "answered";
                    EXPECT_EQ(r.data.value("inputs", json::array()).dump(),
                              json::array({{{"inputName", kInputName}}}).dump());
                } catch (const obsws::ProtocolError& e) {
                    EXPECT_FALSE(row.run[i].readable) << e.what();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "unexpected error: " << e.what();
                }
                // Each within the bound, none near its own time limit.
                EXPECT_LT(std::chrono::steady_clock::now() - start, faultBound);
            }
            EXPECT_TRUE(client.isIdentified());
        } else {
            ASSERT_NO_THROW(client.connect());
            ASSERT_TRUE(client.waitIdentified());
            EXPECT_EQ(client.usesMessagePack(), msgpack);
            t0 = std::chrono::steady_clock::now();
            try {
                const ObsResponse r = client.request("GetInputList", json::object());
                EXPECT_EQ(row.outcome, Outcome::Answered) << "answered";
                EXPECT_TRUE(r.result);
                EXPECT_EQ(r.data.value("inputs", json::array()).dump(), json::array({{{"inputName", kInputName}}}).dump());
            } catch (const obsws::NotIdentifiedError& e) {
                EXPECT_EQ(row.outcome, Outcome::LinkClosed) << e.what();
                EXPECT_EQ(e.code(), row.closeCode) << e.what();
                EXPECT_EQ(e.kind(),
                          row.closeCode == 1009 ? obsws::ErrorKind::MessageTooLarge : obsws::ErrorKind::Closed)
                    << e.what();
                EXPECT_NE(std::string(e.what()).find("close code " + std::to_string(row.closeCode)), std::string::npos)
                    << e.what();
            } catch (const obsws::TimeoutError& e) {
                EXPECT_EQ(row.outcome, Outcome::TimedOut) << e.what();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "unexpected error: " << e.what();
            }
        }
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        const qint64 grown = heapBytes() - before;
        if (row.outcome == Outcome::TimedOut) {
            EXPECT_GE(took.count(), limits.requestMs);
            EXPECT_LT(took, std::chrono::milliseconds(limits.requestMs) + faultBound);
        } else if (row.outcome != Outcome::EachAsItsStep) {  // a run: each request has the bound
            EXPECT_LT(took, faultBound);
        }
        EXPECT_LT(grown, kMemoryBound) << grown << " bytes more on the heap";
        if (row.clientCloses) {
            // The client's close frame names the fault, though the peer never answers it.
            const auto end = std::chrono::steady_clock::now() + faultBound;
            while (peer.clientCloseCode() < 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(peer.clientCloseCode(), row.closeCode);
        }
        std::printf("  %-40s %-13s %-9s close %4d  %5lld ms  %+6lld KiB\n", row.name, outcomeName(row.outcome),
                    msgpack ? "msgpack" : "json", row.closeCode, static_cast<long long>(took.count()),
                    static_cast<long long>(grown / 1024));
        // The link is given up before the peer goes: close() must not wait
        // long on a peer that never answers.
        const auto closeStart = std::chrono::steady_clock::now();
        client.close();
        EXPECT_LT(std::chrono::steady_clock::now() - closeStart,
                  std::chrono::milliseconds(limits.closeMs) + faultBound);
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, HostilePeerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "MessagePack" : "Json"; });

}  // namespace
