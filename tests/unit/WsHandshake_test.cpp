// The opening handshake of the project's own WebSocket code: the client's
// request, the check of the server's answer, and the server's reading of a
// request.

#include <gtest/gtest.h>

#include <QNetworkRequest>
#include <QUrl>

#include "obsws/websocket/WsHandshake.h"

namespace {

// The sample key of RFC 6455. The accept value in goodFields() belongs to this key, so the two can
// only be changed together.
const QByteArray kKey = "dGhlIHNhbXBsZSBub25jZQ==";

// Builds a whole response head. Each field in fields must bring its own line end; the one added
// here is the empty line that closes the head.
QByteArray answer(const QByteArray& fields, const QByteArray& status = "HTTP/1.1 101 Switching Protocols") {
    return status + "\r\n" + fields + "\r\n";
}

QByteArray goodFields() {
    return "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n";
}

// The request as the client made it, which checkAnswer() needs to know what was offered. An empty
// argument sets no header at all, so nothing was offered.
QNetworkRequest offering(const QByteArray& protocols) {
    QNetworkRequest r(QUrl("ws://127.0.0.1:4455"));
    if (!protocols.isEmpty()) r.setRawHeader("Sec-WebSocket-Protocol", protocols);
    return r;
}

}  // namespace

// RFC 6455 section 1.3; the same value as
//   printf '%s' "$key"258EAFA5-E914-47DA-95CA-C5AB0DC85B11 | openssl dgst -sha1 -binary | base64
TEST(WsHandshake, AcceptKeyOfTheRfcExample) {
    EXPECT_EQ(WsHandshake::acceptKey(kKey), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WsHandshake, NewKeysAreSixteenRandomBytes) {
    const QByteArray a = WsHandshake::newKey(), b = WsHandshake::newKey();
    // 16 bytes in base64 are six groups of four characters, padding included, hence 24. Two random
    // keys of this size being equal by chance is not a practical concern.
    EXPECT_EQ(QByteArray::fromBase64(a).size(), 16);
    EXPECT_EQ(a.size(), 24);
    EXPECT_NE(a, b);
}

TEST(WsHandshake, ClientRequestCarriesTheUpgradeAndTheRawHeaders) {
    QNetworkRequest request(QUrl("ws://127.0.0.1:4455/path/x?a=1&b=%20"));
    request.setRawHeader("Sec-WebSocket-Protocol", "obswebsocket.msgpack");
    // Compares the whole text, so the order of the fields is fixed too: the handshake's own come
    // first, the raw headers of the request after them. The query and its %20 must go out still
    // encoded.
    EXPECT_EQ(WsHandshake::clientRequest(request, kKey),
              "GET /path/x?a=1&b=%20 HTTP/1.1\r\n"
              "Host: 127.0.0.1:4455\r\n"
              "Upgrade: websocket\r\n"
              "Connection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
              "Sec-WebSocket-Version: 13\r\n"
              "Sec-WebSocket-Protocol: obswebsocket.msgpack\r\n"
              "\r\n");
    // With no path the target becomes "/", with no port the Host field names none, and an IPv6
    // address keeps its brackets.
    EXPECT_TRUE(WsHandshake::clientRequest(QNetworkRequest(QUrl("ws://[::1]")), kKey)
                    .startsWith("GET / HTTP/1.1\r\nHost: [::1]\r\n"));
    // A line break in a header would let a value write fields of its own.
    QNetworkRequest injected(QUrl("ws://127.0.0.1:4455"));
    injected.setRawHeader("X-Note", "a\r\nSec-WebSocket-Extensions: evil");
    // The whole request is refused by an empty result; the header is neither dropped nor repaired.
    EXPECT_TRUE(WsHandshake::clientRequest(injected, kKey).isEmpty());
}

TEST(WsHandshake, ChecksTheServersAnswer) {
    struct Case {
        const char* name;
        QByteArray head;
        QByteArray offered;  // Sec-WebSocket-Protocol of the request
        bool valid;
    };
    // Most refused rows change one thing in the good answer. Field names and the websocket token
    // are compared without regard to case, and Connection is searched as a list. The offering()
    // request never asks for an extension, so an answer that names one is refused, and a
    // subprotocol must be among those offered.
    const Case cases[] = {
        {"the RFC's answer", answer(goodFields()), {}, true},
        {"field names in any case, Connection as a list",
         answer("upgrade: WebSocket\r\nconnection: keep-alive, upgrade\r\nsec-websocket-accept: "
                "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"),
         {}, true},
        {"an offered subprotocol", answer(goodFields() + "Sec-WebSocket-Protocol: obswebsocket.msgpack\r\n"),
         "obswebsocket.json, obswebsocket.msgpack", true},
        {"status 200", answer(goodFields(), "HTTP/1.1 200 OK"), {}, false},
        {"status 400", answer("Sec-WebSocket-Version: 13\r\n", "HTTP/1.1 400 Bad Request"), {}, false},
        {"HTTP/1.0", answer(goodFields(), "HTTP/1.0 101 Switching Protocols"), {}, false},
        {"no Upgrade", answer("Connection: Upgrade\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), {}, false},
        {"no Connection: Upgrade",
         answer("Upgrade: websocket\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), {}, false},
        {"wrong accept key",
         answer("Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n"),
         {}, false},
        {"an extension not offered", answer(goodFields() + "Sec-WebSocket-Extensions: permessage-deflate\r\n"), {},
         false},
        {"a subprotocol not offered", answer(goodFields() + "Sec-WebSocket-Protocol: chat\r\n"),
         "obswebsocket.msgpack", false},
        {"a line without a colon", answer(goodFields() + "garbage\r\n"), {}, false},
    };
    for (const Case& c : cases) {
        // checkAnswer() returns a description of the problem, so an empty string means the answer
        // is taken.
        const QString problem = WsHandshake::checkAnswer(c.head, kKey, offering(c.offered));
        EXPECT_EQ(problem.isEmpty(), c.valid) << c.name << ": " << problem.toStdString();
    }
}

// The server takes the client's own request, and the client takes the
// server's answer: the two halves fit each other.
TEST(WsHandshake, ServerAnswersTheClientsRequest) {
    QNetworkRequest request(QUrl("ws://localhost:4455/obs?x=1"));
    request.setRawHeader("Sec-WebSocket-Protocol", "obswebsocket.msgpack");
    const QByteArray key = WsHandshake::newKey();
    const QByteArray text = WsHandshake::clientRequest(request, key);
    // The length counts the closing empty line, so here it equals the whole text. With the last
    // byte missing the head is incomplete, which is reported as -1 and means that more must be
    // read.
    ASSERT_EQ(WsHandshake::headLength(text), text.size());
    ASSERT_EQ(WsHandshake::headLength(text.chopped(1)), -1);

    const WsHandshake::ServerAnswer a = WsHandshake::answerRequest(text, QStringLiteral("SimObs"));
    ASSERT_TRUE(a.accepted) << a.problem.toStdString();
    EXPECT_TRUE(a.response.startsWith("HTTP/1.1 101 Switching Protocols\r\n"));
    EXPECT_TRUE(a.response.contains("\r\nServer: SimObs\r\n"));
    EXPECT_FALSE(a.response.contains("Sec-WebSocket-Protocol"));  // no subprotocol is chosen
    // The request text holds only the target and the Host field, so the server has to put the URL
    // together again from these two.
    EXPECT_EQ(a.request.url(), QUrl("ws://localhost:4455/obs?x=1"));
    EXPECT_EQ(a.request.rawHeader("Sec-WebSocket-Protocol"), "obswebsocket.msgpack");
    EXPECT_EQ(a.request.rawHeader("Sec-WebSocket-Key"), key);
    // The client offered a subprotocol and the answer names none; that still passes, as only a
    // subprotocol that was not offered is refused.
    EXPECT_EQ(WsHandshake::checkAnswer(a.response, key, request), QString());
}

// A head is judged by its first kMaxHeadBytes only, so one that arrives in
// a single read is taken or refused as it would be in pieces.
TEST(WsHandshake, HeadTooLongIsRefusedHoweverItArrives) {
    const int max = WsHandshake::kMaxHeadBytes;
    const QByteArray start = "HTTP/1.1 101 Switching Protocols\r\nX: ";
    // Fills up with 'x' so that the head is exactly headBytes long, the four bytes of the final
    // line ends included.
    const auto padded = [&](int headBytes) { return start + QByteArray(headBytes - start.size() - 4, 'x') + "\r\n\r\n"; };
    EXPECT_EQ(WsHandshake::headLength(padded(max)), max);
    // Bytes after the head, such as first frames sent along with it, count neither towards its
    // length nor towards the limit.
    EXPECT_EQ(WsHandshake::headLength(padded(max) + "frames"), max);
    EXPECT_EQ(WsHandshake::headLength(padded(max + 1)), WsHandshake::kHeadTooLong);
    // With max - 1 bytes read, one more could still complete a head of the allowed size, so the
    // result is "incomplete". At max bytes without an end no allowed head is possible, and it is
    // refused without waiting for the rest.
    EXPECT_EQ(WsHandshake::headLength(padded(max + 1).left(max - 1)), -1);
    EXPECT_EQ(WsHandshake::headLength(padded(max + 1).left(max)), WsHandshake::kHeadTooLong);
}

TEST(WsHandshake, ServerRefusesRequestsThatAreNoWebSocketHandshake) {
    const QByteArray fields = "Host: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    struct Case {
        const char* name;
        QByteArray head;
        bool accepted;
    };
    // The first row shows that the shared fields are acceptable, so a refusal below comes from
    // what its row changes. fields.mid(9) drops "Host: h" and its line end, 7 + 2 characters. The
    // short key is 20 base64 characters without padding, which decode to 15 bytes instead of 16.
    const Case cases[] = {
        {"a valid request", "GET / HTTP/1.1\r\n" + fields + "Sec-WebSocket-Version: 13\r\n\r\n", true},
        {"POST", "POST / HTTP/1.1\r\n" + fields + "Sec-WebSocket-Version: 13\r\n\r\n", false},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n" + fields + "Sec-WebSocket-Version: 13\r\n\r\n", false},
        {"no target", "GET HTTP/1.1\r\n" + fields + "Sec-WebSocket-Version: 13\r\n\r\n", false},
        {"version 8", "GET / HTTP/1.1\r\n" + fields + "Sec-WebSocket-Version: 8\r\n\r\n", false},
        {"no version", "GET / HTTP/1.1\r\n" + fields + "\r\n", false},
        {"no Host", "GET / HTTP/1.1\r\n" + fields.mid(9) + "Sec-WebSocket-Version: 13\r\n\r\n", false},
        {"key of 15 bytes",
         "GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25j\r\nSec-WebSocket-Version: 13\r\n\r\n",
         false},
        {"no Connection: Upgrade",
         "GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
         false},
        {"plain HTTP", "GET /index.html HTTP/1.1\r\nHost: h\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        const WsHandshake::ServerAnswer a = WsHandshake::answerRequest(c.head, {});
        EXPECT_EQ(a.accepted, c.accepted) << c.name << ": " << a.problem.toStdString();
        // A refusal still carries a response to send: status 400 with the version the server
        // speaks, so that a client with another version can tell. The problem text is filled in as
        // well.
        if (!c.accepted) {
            EXPECT_TRUE(a.response.startsWith("HTTP/1.1 400 ")) << c.name;
            EXPECT_TRUE(a.response.contains("\r\nSec-WebSocket-Version: 13\r\n")) << c.name;
            EXPECT_FALSE(a.problem.isEmpty()) << c.name;
        }
    }
}
