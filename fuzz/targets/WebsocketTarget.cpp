// Any bytes as what a WebSocket peer sends: the frame decoder (as a client
// reads a server's frames and as a server reads a client's), the close
// frame's parser and both handshake parsers (the client's reading of the
// server's answer, the server's reading of a request). The bytes go in
// whole and again in small pieces of sizes drawn from the input itself: the
// events, and where the handshake head ends, must be the same both ways.
//
// Input: byte 0 picks the sender (bit 0) and the size limit (bits 1-5) of
// the decoder, byte 1 seeds the piece sizes, the rest is the stream.
#include "FuzzTargets.h"
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QNetworkRequest>
#include <QUrl>

#include "obsws/websocket/WsClose.h"
#include "obsws/websocket/WsDecoder.h"
#include "obsws/websocket/WsHandshake.h"

namespace {

struct Seen {
    WsEvent::Kind kind;
    QByteArray payload;
    int code;
    bool operator==(const Seen& o) const { return kind == o.kind && payload == o.payload && code == o.code; }
};

// Every event of the stream, fed as the pieces say; reads each close
// payload as the socket would.
std::vector<Seen> decode(WsDecoder::Sender sender, quint64 limit, const QByteArray& stream,
                         const std::vector<int>& pieces) {
    WsDecoder decoder(sender);
    decoder.setMaxFrameSize(limit);
    decoder.setMaxMessageSize(limit);
    std::vector<Seen> seen;
    int at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        const int n = pieces.empty() ? stream.size() : pieces[i % pieces.size()];
        decoder.feed(stream.mid(at, n));
        at += n;
        while (std::optional<WsEvent> e = decoder.next()) {
            seen.push_back({e->kind, e->payload, e->kind == WsEvent::Error ? int(e->fault.code) : 0});
            if (e->kind == WsEvent::Close) {
                const WsClose::Received r = WsClose::read(e->payload);
                seen.push_back({WsEvent::Close, r.reason.toUtf8(), r.fault ? -int(r.fault->code) : int(r.code)});
            }
        }
    }
    return seen;
}

// Where the head ends as the socket finds it, reading piece by piece: the
// end, -1 while none, kHeadTooLong once it gives up.
int headEnd(const QByteArray& stream, const std::vector<int>& pieces) {
    QByteArray buffer;
    int at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        const int n = pieces.empty() ? stream.size() : pieces[i % pieces.size()];
        buffer += stream.mid(at, n);
        at += n;
        const int end = WsHandshake::headLength(buffer);
        if (end != -1) return end;
    }
    return -1;
}

}  // namespace

int FuzzTargets::websocket(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto sender = (data[0] & 1) ? WsDecoder::Sender::Client : WsDecoder::Sender::Server;
    const quint64 limit = quint64(1) << ((data[0] >> 1) & 31);
    unsigned seed = data[1];
    const QByteArray stream(reinterpret_cast<const char*>(data + 2), int(size - 2));

    std::vector<int> pieces;
    for (int i = 0; i < 64; ++i) {
        seed = seed * 1103515245u + 12345u;
        pieces.push_back(1 + int((seed >> 16) % 7));
    }
    if (decode(sender, limit, stream, {}) != decode(sender, limit, stream, pieces)) std::abort();
    if (headEnd(stream, {}) != headEnd(stream, pieces)) std::abort();

    // The close parser on the raw bytes; the handshake parsers on the head.
    WsClose::read(stream.left(125));
    const int end = WsHandshake::headLength(stream);
    const QByteArray head = stream.left(end < 0 ? WsHandshake::kMaxHeadBytes : end);
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:4455")));
    request.setRawHeader("Sec-WebSocket-Protocol", "obswebsocket.msgpack");
    WsHandshake::checkAnswer(head, QByteArrayLiteral("dGhlIHNhbXBsZSBub25jZQ=="), request);
    const WsHandshake::ServerAnswer answer = WsHandshake::answerRequest(head, QStringLiteral("fuzz"));
    if (answer.accepted && !answer.response.startsWith("HTTP/1.1 101 ")) std::abort();
    return 0;
}
