#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "obsws/websocket/WsClose.h"
#include "obsws/websocket/WsProtocol.h"

// What the decoder yields: a whole message (continuation frames joined), a
// control frame, or the fault that ends the connection.
struct WsEvent {
    enum Kind { Text, Binary, Ping, Pong, Close, Error };
    Kind kind = Error;
    QByteArray payload;  // the message (Text: checked UTF-8) or the control frame's payload
    WsFault fault;       // Error only
};

// Incremental decoder of the frames one peer sends: bytes are fed in chunks
// of any size, and next() yields each event as soon as its last byte is in.
// Nothing is negotiated (no extensions), so any reserved bit is a fault.
// After an Error nothing more is decoded.
class WsDecoder {
public:
    // Who sends the frames: a client's must be masked, a server's must not.
    enum class Sender { Client, Server };

    explicit WsDecoder(Sender sender) : sender_(sender) {}

    // Limits of a data frame's payload and of a whole message (1009 beyond
    // them); at most WsProtocol::kMaxSize.
    void setMaxFrameSize(quint64 bytes);
    void setMaxMessageSize(quint64 bytes);
    quint64 maxFrameSize() const { return maxFrame_; }
    quint64 maxMessageSize() const { return maxMessage_; }

    // Shares `bytes` when nothing fed before is left unread; lets go of
    // them once next() has read them all.
    void feed(const QByteArray& bytes);
    // The next event from the bytes fed so far, or none until more come.
    std::optional<WsEvent> next();

    // A message's storage is used again for a later message once whoever
    // took the message has let go of it, up to this capacity; a larger one
    // goes back to the heap. The payload of a data frame is also made room
    // for at once, from its header, up to this size, rather than grown as
    // it arrives. The program's big messages (screenshots of a few
    // megabytes) then reuse one buffer: a fresh multi-megabyte block each
    // time costs fresh pages, and on Windows a trip to the system for each.
    static constexpr int kKeptCapacity = 16 * 1024 * 1024;

private:
    std::optional<WsEvent> decode();
    std::optional<WsEvent> readHeader();
    std::optional<WsEvent> checkFirstTwoBytes();
    std::optional<WsEvent> checkLength();
    void startMessage(quint64 firstFrameLength);
    void readPayload();
    std::optional<WsEvent> endFrame();
    std::optional<WsEvent> fail(WsProtocol::CloseCode code, const QString& text);

    Sender sender_;
    quint64 maxFrame_ = WsProtocol::kMaxSize;
    quint64 maxMessage_ = WsProtocol::kMaxSize;
    bool failed_ = false;

    QByteArray input_;  // bytes fed and not yet taken, from inputPos_
    int inputPos_ = 0;

    // The frame being read.
    QByteArray header_;
    int headerSize_ = 2;  // known after its first two bytes
    bool headerDone_ = false;
    bool fin_ = false;
    WsProtocol::OpCode op_ = WsProtocol::OpCodeContinue;
    bool masked_ = false;
    quint32 maskKey_ = 0;
    quint64 remaining_ = 0;  // payload bytes still to come
    quint64 taken_ = 0;      // payload bytes read
    QByteArray control_;     // a control frame's payload

    // The message being joined from its frames.
    bool inMessage_ = false;
    WsProtocol::OpCode messageOp_ = WsProtocol::OpCodeText;
    QByteArray message_;
    QByteArray spare_;  // the last message, shared with its taker until it lets go
};
