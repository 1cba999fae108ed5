// The project's own WebSocket frame codec: encoding, the incremental decoder
// fed in pieces, its protocol faults and their close codes, close payloads
// and the UTF-8 check.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "obsws/websocket/WsClose.h"
#include "obsws/websocket/WsDecoder.h"
#include "obsws/websocket/WsFrame.h"
#include "obsws/websocket/WsUtf8.h"

using namespace WsProtocol;

namespace {

// Takes ints because byte values above 0x7f, such as 0x81, would be a narrowing error in a braced
// list of signed chars. Each value is cut to its low eight bits.
QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list) b.append(char(v));
    return b;
}

// Byte i is (i * 7 + 3) mod 256, so the run starts 3, 10, 17. As 7 is odd, all 256 values come up
// before it repeats, and payload bytes that are shifted or unmasked with the wrong key byte do not
// match.
QByteArray pattern(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = char(i * 7 + 3);
    return b;
}

// Turns an event into one comparable line, which serves both for expected and for decoded events.
// The names are indexed by e.kind, so their order must follow the enumerators of WsEvent::Kind. A
// payload is shown by its full size and its first 40 bytes in hex; an error shows its code and
// text instead.
std::string show(const WsEvent& e) {
    static const char* const kinds[] = {"text", "binary", "ping", "pong", "close", "error"};
    std::string s = kinds[e.kind];
    if (e.kind == WsEvent::Error) return s + " " + std::to_string(e.fault.code) + " " + e.fault.text.toStdString();
    return s + "[" + std::to_string(e.payload.size()) + "] " + e.payload.left(40).toHex().toStdString();
}

// Feeds the pieces in turn and collects every event (as text, for messages on failure).
std::vector<std::string> decode(WsDecoder& decoder, const std::vector<QByteArray>& pieces) {
    std::vector<std::string> events;
    for (const QByteArray& piece : pieces) {
        // The decoder is drained after each piece, before the next is fed, so an event that is
        // complete early is collected early. One decoder serves all the pieces and keeps a
        // half-read frame between them.
        decoder.feed(piece);
        while (auto e = decoder.next()) events.push_back(show(*e));
    }
    return events;
}

// Uses a fresh decoder for each call, so nothing left over from an earlier stream can affect the
// result.
std::vector<std::string> decode(WsDecoder::Sender sender, const QByteArray& stream) {
    WsDecoder decoder(sender);
    return decode(decoder, {stream});
}

// Frames from a client must be masked and frames from a server must not be, so the key depends on
// who sends. A fixed key keeps the wire bytes the same on every run.
std::optional<quint32> maskFor(WsDecoder::Sender sender) {
    return sender == WsDecoder::Sender::Client ? std::optional<quint32>(0x37FA213D) : std::nullopt;
}

}  // namespace

// The examples of RFC 6455 section 5.7, byte for byte, both ways.
TEST(WsFrame, EncodesAndDecodesTheExamplesOfTheRfc) {
    const QByteArray hello = "Hello";
    struct Case {
        const char* name;
        QByteArray wire;
        QByteArray encoded;
    };
    // The first byte is the FIN bit 0x80 plus the opcode: 0x81 is a whole text, 0x01 a text to be
    // continued, 0x80 the final continuation. The key is applied from its highest byte on and
    // starts over after four: 'H' 0x48 ^ 0x37 = 0x7f, and the fifth byte 'o' 0x6f ^ 0x37 = 0x58.
    // The decoding checks below pick rows by index, so the order of the rows matters.
    const Case cases[] = {
        {"unmasked text", bytes({0x81, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f}), WsFrame::encode(OpCodeText, hello)},
        {"masked text", bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}),
         WsFrame::encode(OpCodeText, hello, true, 0x37fa213d)},
        {"first fragment", bytes({0x01, 0x03, 0x48, 0x65, 0x6c}), WsFrame::encode(OpCodeText, "Hel", false)},
        {"last fragment", bytes({0x80, 0x02, 0x6c, 0x6f}), WsFrame::encode(OpCodeContinue, "lo")},
        {"unmasked ping", bytes({0x89, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f}), WsFrame::encode(OpCodePing, hello)},
        {"masked pong", bytes({0x8a, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}),
         WsFrame::encode(OpCodePong, hello, true, 0x37fa213d)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.encoded.toHex(), c.wire.toHex()) << c.name;

    // Sender names the side that wrote the frames, not the side that reads them: the unmasked
    // example is read as coming from a server, the masked one as coming from a client.
    EXPECT_EQ(decode(WsDecoder::Sender::Server, cases[0].wire), std::vector<std::string>{show({WsEvent::Text, hello, {}})});
    EXPECT_EQ(decode(WsDecoder::Sender::Client, cases[1].wire), std::vector<std::string>{show({WsEvent::Text, hello, {}})});
    // The two fragments "Hel" and "lo" must come out as a single text event, with no event for the
    // first one alone.
    EXPECT_EQ(decode(WsDecoder::Sender::Server, cases[2].wire + cases[3].wire),
              std::vector<std::string>{show({WsEvent::Text, hello, {}})});
}

// The length field takes the shortest of its three forms; each decodes back.
TEST(WsFrame, LengthEdgesUseTheShortestForm) {
    struct Case {
        int size;
        QByteArray header;  // after the first byte
    };
    // Sizes up to 125 fit in the length byte itself. 126 takes the marker 0x7e and two bytes,
    // 0x007e; 65535 is the last size to fit there as 0xffff; 65536 takes the marker 0x7f and eight
    // bytes, highest first.
    const Case cases[] = {
        {0, bytes({0x00})},
        {125, bytes({0x7d})},
        {126, bytes({0x7e, 0x00, 0x7e})},
        {65535, bytes({0x7e, 0xff, 0xff})},
        {65536, bytes({0x7f, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        const QByteArray payload = pattern(c.size);
        const QByteArray frame = WsFrame::encode(OpCodeBinary, payload);
        EXPECT_EQ(frame.mid(1, c.header.size()).toHex(), c.header.toHex()) << c.size;
        // The frame is the first byte, the length field and the payload, with nothing else: for
        // 126 bytes, 1 + 3 + 126 = 130.
        EXPECT_EQ(frame.size(), 1 + c.header.size() + c.size) << c.size;
        // Masked: the mask bit, the key, and the payload XORed with it.
        const QByteArray masked = WsFrame::encode(OpCodeBinary, payload, true, 0x01020304);
        // The mask bit shares a byte with the short length or the marker, so 125 turns from 0x7d
        // into 0xfd while the rest of the length field stays as it was.
        EXPECT_EQ(uchar(masked[1]), uchar(c.header[0]) | 0x80) << c.size;
        EXPECT_EQ(masked.size(), frame.size() + 4) << c.size;
        // Decodes each size in both directions, since the mask key moves the start of the payload
        // by four bytes.
        for (auto sender : {WsDecoder::Sender::Server, WsDecoder::Sender::Client}) {
            const QByteArray wire = WsFrame::encode(OpCodeBinary, payload, true, maskFor(sender));
            EXPECT_EQ(decode(sender, wire), std::vector<std::string>{show({WsEvent::Binary, payload, {}})}) << c.size;
        }
    }
}

// A stream of frames of every kind gives the same events however the bytes
// are cut: at every boundary into two pieces, and one byte at a time.
TEST(WsDecoder, SameEventsAtEveryByteBoundary) {
    for (auto sender : {WsDecoder::Sender::Server, WsDecoder::Sender::Client}) {
        const auto frame = [&](OpCode op, const QByteArray& payload, bool fin = true) {
            return WsFrame::encode(op, payload, fin, maskFor(sender));
        };
        // Eight characters of three bytes each, 24 bytes in all. The cuts below at bytes 4 and 13
        // both leave one byte of a character behind (4 = 3 + 1, 13 = 12 + 1), so the UTF-8 check
        // has to carry over from fragment to fragment.
        const QByteArray text = QString::fromUtf8("日本語のテキスト").toUtf8();
        const QByteArray stream = frame(OpCodeText, text.left(4), false)  // cut inside a character
                                  + frame(OpCodePing, "are you there")  // a control frame between fragments
                                  + frame(OpCodeContinue, text.mid(4, 9), false) + frame(OpCodeContinue, text.mid(13)) +
                                  frame(OpCodeBinary, pattern(300)) + frame(OpCodeBinary, {}) + frame(OpCodePong, {}) +
                                  frame(OpCodeClose, WsClose::payload(CloseCodeNormal, "bye"));
        // The ping comes first although the text began before it: a control frame is reported at
        // once, while a message waits for its last fragment. The empty binary message and the
        // empty pong still give an event each.
        const std::vector<std::string> expected = {
            show({WsEvent::Ping, "are you there", {}}), show({WsEvent::Text, text, {}}),
            show({WsEvent::Binary, pattern(300), {}}),  show({WsEvent::Binary, {}, {}}),
            show({WsEvent::Pong, {}, {}}),              show({WsEvent::Close, WsClose::payload(CloseCodeNormal, "bye"), {}})};
        // The cuts at 0 and at stream.size() make one of the pieces empty, so feeding no bytes
        // must not disturb the decoder either.
        for (int cut = 0; cut <= stream.size(); ++cut) {
            WsDecoder decoder(sender);
            ASSERT_EQ(decode(decoder, {stream.left(cut), stream.mid(cut)}), expected) << "cut at " << cut;
        }
        std::vector<QByteArray> singles;
        for (char c : stream) singles.push_back(QByteArray(1, c));
        WsDecoder decoder(sender);
        EXPECT_EQ(decode(decoder, singles), expected);

        // Long frames: cut anywhere in the 64-bit length and the mask key, and
        // inside the payload at an offset that is not a multiple of four.
        const QByteArray big = frame(OpCodeBinary, pattern(65536)) + frame(OpCodeText, "end");
        // The first frame's header is 10 bytes unmasked and 14 masked. Cuts 5 and 9 fall in the
        // length, 13 in the mask key, and 15 is one byte into the masked payload. At 4099 the
        // masked payload has been read up to offset 4085, which leaves a remainder of 1 when
        // divided by four. 65545 is one byte before the end of the unmasked frame, and the last
        // cut holds back only the final byte of "end".
        for (int cut : {1, 2, 5, 9, 10, 13, 14, 15, 4099, 65545, big.size() - 1}) {
            WsDecoder d(sender);
            EXPECT_EQ(decode(d, {big.left(cut), big.mid(cut)}),
                      (std::vector<std::string>{show({WsEvent::Binary, pattern(65536), {}}), show({WsEvent::Text, "end", {}})}))
                << "cut at " << cut;
        }
    }
}

// Each fault ends decoding with the close code to send; nothing after it is
// decoded.
TEST(WsDecoder, ProtocolFaultsGiveTheirCloseCodes) {
    const auto server = WsDecoder::Sender::Server;
    const auto client = WsDecoder::Sender::Client;
    const QByteArray ok = WsFrame::encode(OpCodeText, "ok");
    QByteArray rsv1 = ok;
    // Sets one reserved bit and leaves FIN and the opcode alone: 0x81 becomes 0xc1 here and 0x91
    // for the other frame.
    rsv1[0] = char(rsv1[0] | 0x40);
    QByteArray rsv3 = ok;
    rsv3[0] = char(rsv3[0] | 0x10);
    // A binary frame header with the marker 0x7f and a length whose highest bit is set. It has no
    // payload of its own, so the fault must come from the header.
    const QByteArray hugeLength = bytes({0x82, 0x7f, 0x80, 0, 0, 0, 0, 0, 0, 0});
    struct Case {
        const char* name;
        WsDecoder::Sender sender;
        QByteArray stream;
        CloseCode code;
        // Rows that leave these out run with kMaxSize, so a size limit plays a part only where a
        // row sets one. The message limit row repeats kMaxSize for the frame limit in order to
        // reach the second field.
        quint64 maxFrame = kMaxSize, maxMessage = kMaxSize;
    };
    // The size rows go just one byte over: 101 against 100 for a frame, and 60 + 41 = 101 for a
    // message whose frames are each allowed. In the last row 0xe6 0x97 is a correct start of a
    // three-byte character, so it becomes a fault only when the message ends without the third
    // byte.
    const Case cases[] = {
        {"reserved bit 1", server, rsv1, CloseCodeProtocolError},
        {"reserved bit 3", server, rsv3, CloseCodeProtocolError},
        {"opcode 3", server, bytes({0x83, 0x00}), CloseCodeProtocolError},
        {"opcode 0xB", server, bytes({0x8b, 0x00}), CloseCodeProtocolError},
        {"ping of 126 bytes", server, WsFrame::encode(OpCodePing, pattern(126)), CloseCodeProtocolError},
        {"fragmented ping", server, WsFrame::encode(OpCodePing, "x", false), CloseCodeProtocolError},
        {"fragmented close", server, WsFrame::encode(OpCodeClose, {}, false), CloseCodeProtocolError},
        {"unmasked frame from a client", client, ok, CloseCodeProtocolError},
        {"masked frame from a server", server, WsFrame::encode(OpCodeText, "ok", true, 1), CloseCodeProtocolError},
        {"continuation without a message", server, WsFrame::encode(OpCodeContinue, "x"), CloseCodeProtocolError},
        {"new message inside a fragmented one", server,
         WsFrame::encode(OpCodeText, "a", false) + WsFrame::encode(OpCodeText, "b"), CloseCodeProtocolError},
        {"64-bit length with the top bit", server, hugeLength, CloseCodeProtocolError},
        {"frame over the frame limit", server, WsFrame::encode(OpCodeBinary, pattern(101)), CloseCodeTooMuchData, 100},
        {"frames over the message limit", server,
         WsFrame::encode(OpCodeBinary, pattern(60), false) + WsFrame::encode(OpCodeContinue, pattern(41)),
         CloseCodeTooMuchData, kMaxSize, 100},
        {"text not UTF-8", server, WsFrame::encode(OpCodeText, bytes({'a', 0xc3, 0x28})), CloseCodeWrongDatatype},
        {"text cut inside a character", server,
         WsFrame::encode(OpCodeText, bytes({0xe6, 0x97}), false) + WsFrame::encode(OpCodeContinue, {}),
         CloseCodeWrongDatatype},
    };
    for (const Case& c : cases) {
        WsDecoder decoder(c.sender);
        decoder.setMaxFrameSize(c.maxFrame);
        decoder.setMaxMessageSize(c.maxMessage);
        // A good frame follows the faulty one in the same feed, and another is fed after the fault
        // is reported. Neither may give an event, so the fault has to stop both the bytes already
        // held and those still to come.
        decoder.feed(c.stream + ok);
        // The fault must be the very first event: the part of a message that was read before it is
        // not handed out.
        const std::optional<WsEvent> e = decoder.next();
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->kind, WsEvent::Error) << c.name << ": " << show(*e);
        EXPECT_EQ(e->fault.code, c.code) << c.name << ": " << show(*e);
        EXPECT_FALSE(e->fault.text.isEmpty()) << c.name;
        decoder.feed(ok);
        EXPECT_FALSE(decoder.next()) << c.name << ": decoding went on after the fault";
    }
}

// Exactly at the limits is allowed.
TEST(WsDecoder, FrameAndMessageAtTheLimitsPass) {
    // The counterpart of the limit rows above: the first frame is exactly 60 bytes and the message
    // 60 + 40 = 100, so both limits are inclusive.
    WsDecoder decoder(WsDecoder::Sender::Server);
    decoder.setMaxFrameSize(60);
    decoder.setMaxMessageSize(100);
    const std::vector<std::string> events = decode(
        decoder, {WsFrame::encode(OpCodeBinary, pattern(60), false) + WsFrame::encode(OpCodeContinue, pattern(40))});
    EXPECT_EQ(events, std::vector<std::string>{show({WsEvent::Binary, pattern(60) + pattern(40), {}})});
}

// A message's storage is used again for a later one only once everyone who
// took the message has let go of it: a message still held never changes.
// A message in two frames and one fed in small pieces reuse it too.
TEST(WsDecoder, MessageStorageIsReusedOnlyOnceLetGo) {
    WsDecoder decoder(WsDecoder::Sender::Server);
    // Returns the payload of the last event. QByteArray shares its data when copied, and the local
    // event is gone on return, so the caller's copy is the only hold on the storage outside the
    // decoder. The pointer checks below depend on that.
    auto take = [&decoder](const QByteArray& stream, int pieceSize) {
        std::optional<WsEvent> event;
        for (int at = 0; at < stream.size(); at += pieceSize) {
            decoder.feed(stream.mid(at, pieceSize));
            while (auto e = decoder.next()) event = e;
        }
        return event ? event->payload : QByteArray();
    };
    // b has the size of a, but toUpper changes the letters among its bytes, so writing b into
    // storage still held by first would show. c is smaller, so it fits into storage made for
    // either without growing it.
    const QByteArray a = pattern(300000), b = pattern(300000).toUpper(), c = pattern(250000);
    // Pieces of 1 << 20 bytes are larger than the whole frame, so it is fed in one go.
    QByteArray first = take(WsFrame::encode(OpCodeBinary, a), 1 << 20);
    QByteArray second = take(WsFrame::encode(OpCodeBinary, b), 1 << 20);
    EXPECT_NE(second.constData(), first.constData());
    EXPECT_EQ(first, a);
    // Kept only to compare addresses; it is not read through once second lets go. constData() is
    // used because data() could detach and give a different address.
    const char* const secondStorage = second.constData();
    first = QByteArray();
    second = QByteArray();
    // Both messages have been let go of by now. This one comes in fragments of 100000 and 150000
    // bytes, fed 7000 bytes at a time, and must still land in the storage that second had.
    QByteArray third = take(WsFrame::encode(OpCodeBinary, c.left(100000), false) +
                                WsFrame::encode(OpCodeContinue, c.mid(100000)),
                            7000);
    EXPECT_EQ(third.constData(), secondStorage);
    EXPECT_EQ(third, c);
    third = QByteArray();
    EXPECT_EQ(take(WsFrame::encode(OpCodeText, "short"), 3), QByteArray("short"));
}

// The bytes fed are let go once read, so that the feeder may write its
// buffer again without a copy; a frame cut short keeps them.
TEST(WsDecoder, LetsGoOfTheBytesFedOnceRead) {
    WsDecoder decoder(WsDecoder::Sender::Server);
    QByteArray stream = WsFrame::encode(OpCodeBinary, pattern(1000));
    decoder.feed(stream);
    ASSERT_TRUE(decoder.next());
    EXPECT_FALSE(decoder.next());
    // isDetached() is true only if nobody else shares the data, so the decoder must have dropped
    // its reference by the time next() found nothing more to read.
    EXPECT_TRUE(stream.isDetached());
    // The frame is 1004 bytes: a 4-byte header, as 1000 needs the 16-bit length, and the payload.
    // The first 500 bytes therefore hold 496 of the payload, which must survive until the
    // remaining 504 arrive.
    QByteArray head = stream.left(500);
    decoder.feed(head);
    EXPECT_FALSE(decoder.next());
    decoder.feed(stream.mid(500));
    const std::optional<WsEvent> e = decoder.next();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->payload, pattern(1000));
}

TEST(WsClose, ReadsAndWritesClosePayloads) {
    // Writes the code in two bytes, highest first: 4009 is 0x0fa9 and gives 0x0f, 0xa9. The reason
    // follows with no separator.
    const auto withCode = [](int code, const QByteArray& reason = {}) { return bytes({code >> 8, code & 0xff}) + reason; };
    struct Case {
        const char* name;
        QByteArray payload;
        int code;  // the code read, or the fault's code
        QString reason;
        bool fault;
    };
    // 1005 is the code reported for an empty payload, yet a payload that carries 1005 is a fault.
    // The refused codes 999, 2999 and 5000 lie just outside the ranges taken. A bad code or a lone
    // byte gives 1002, a reason that is not UTF-8 gives 1007.
    const Case cases[] = {
        {"empty: no code, reported as 1005", {}, 1005, {}, false},
        {"code only", withCode(1001), 1001, {}, false},
        {"obs-websocket's code and reason", withCode(4009, "Authentication failed."), 4009,
         QStringLiteral("Authentication failed."), false},
        {"Japanese reason", withCode(1000, QString::fromUtf8("終了").toUtf8()), 1000, QString::fromUtf8("終了"), false},
        {"first library code", withCode(3000), 3000, {}, false},
        {"one byte", bytes({0x03}), 1002, {}, true},
        {"code 999", withCode(999), 1002, {}, true},
        {"code 1005 (never sent)", withCode(1005), 1002, {}, true},
        {"code 1006 (never sent)", withCode(1006), 1002, {}, true},
        {"code 1015", withCode(1015), 1002, {}, true},
        {"code 2999", withCode(2999), 1002, {}, true},
        {"code 5000", withCode(5000), 1002, {}, true},
        {"reason not UTF-8", withCode(1000, bytes({0xff})), 1007, {}, true},
    };
    for (const Case& c : cases) {
        const WsClose::Received r = WsClose::read(c.payload);
        // Has to stop the test on a mismatch, because the next line reads r.fault whenever a fault
        // is expected.
        ASSERT_EQ(r.fault.has_value(), c.fault) << c.name;
        EXPECT_EQ(c.fault ? int(r.fault->code) : int(r.code), c.code) << c.name;
        if (!c.fault) {
            EXPECT_EQ(r.reason, c.reason) << c.name;
        }
    }

    EXPECT_EQ(WsClose::payload(CloseCodeTooMuchData, "big").toHex(), withCode(1009, "big").toHex());
    // A reason too long for a control frame is cut at a character boundary.
    const QString longReason = QString::fromUtf8("あ").repeated(60);  // 180 bytes in UTF-8
    const QByteArray cut = WsClose::payload(CloseCode(4009), longReason);
    // A control frame carries at most 125 bytes, and the code takes two of them, which leaves 123
    // for the reason. At three bytes a character that is exactly 41 of the 60.
    EXPECT_EQ(cut.size(), 2 + 123);
    const WsClose::Received back = WsClose::read(cut);
    ASSERT_FALSE(back.fault);
    EXPECT_EQ(back.code, 4009);
    EXPECT_EQ(back.reason, QString::fromUtf8("あ").repeated(41));
}

TEST(WsUtf8, AcceptsWellFormedTextOnly) {
    struct Case {
        const char* name;
        QByteArray text;
        bool valid;
    };
    // The overlong rows spell a value in more bytes than it needs: 0xc0 0xaf and 0xe0 0x80 0xaf
    // both stand for '/', 0x2f. 0xed 0xa0 0x80 would be the surrogate U+D800, and 0xf4 0x90 0x80
    // 0x80 is U+110000, one past the largest code point. The row with a zero byte gives its
    // length, as the constructor would otherwise stop at the zero.
    const Case cases[] = {
        {"empty", {}, true},
        {"ASCII with a zero byte", QByteArray("a\0b", 3), true},
        {"two, three and four bytes", QString::fromUtf8("é日😀").toUtf8(), true},
        {"largest code point", bytes({0xf4, 0x8f, 0xbf, 0xbf}), true},
        {"overlong slash", bytes({0xc0, 0xaf}), false},
        {"overlong three bytes", bytes({0xe0, 0x80, 0xaf}), false},
        {"overlong four bytes", bytes({0xf0, 0x8f, 0xbf, 0xbf}), false},
        {"surrogate", bytes({0xed, 0xa0, 0x80}), false},
        {"above U+10FFFF", bytes({0xf4, 0x90, 0x80, 0x80}), false},
        {"cut off", bytes({0xe6, 0x97}), false},
        {"lone continuation byte", bytes({0x80}), false},
        {"five-byte lead", bytes({0xf8, 0x88, 0x80, 0x80, 0x80}), false},
        {"lead followed by ASCII", bytes({0xc3, 0x28}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(WsUtf8::isValid(c.text), c.valid) << c.name;
}
