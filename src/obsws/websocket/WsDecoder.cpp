/*
 * Turns the byte stream of one peer into messages, control frames or a final error. feed() stores
 * a chunk and next() runs decode(), which collects a header, moves its payload and closes the
 * frame, keeping its place in members so that a chunk may end anywhere. Data frames gather in
 * message_ and control frames in control_, so a ping between two fragments leaves the message
 * intact. One chunk can hold several events, so next() has to be called until it yields nothing.
 * After a fault failed_ stays set, and neither function does more.
 */
#include "obsws/websocket/WsDecoder.h"

#include <QtEndian>

#include <algorithm>

#include "obsws/websocket/WsFrame.h"
#include "obsws/websocket/WsUtf8.h"

using namespace WsProtocol;

void WsDecoder::setMaxFrameSize(quint64 bytes) { maxFrame_ = std::min(bytes, kMaxSize); }
void WsDecoder::setMaxMessageSize(quint64 bytes) { maxMessage_ = std::min(bytes, kMaxSize); }

void WsDecoder::feed(const QByteArray& bytes) {
    if (failed_) return;
    if (inputPos_ >= input_.size()) {
        input_ = bytes;  // shares the caller's bytes: no copy
    } else {
        // Some bytes are unread: the part already read is cut off first, so that reading can
        // restart at 0 with the new bytes directly behind.
        input_.remove(0, inputPos_);
        input_.append(bytes);
    }
    inputPos_ = 0;
}

std::optional<WsEvent> WsDecoder::next() {
    std::optional<WsEvent> event = decode();
    if (inputPos_ >= input_.size()) {
        // All read: the bytes fed go back to whoever fed them, unshared.
        input_ = QByteArray();
        inputPos_ = 0;
    }
    return event;
}

std::optional<WsEvent> WsDecoder::decode() {
    while (!failed_) {
        if (!headerDone_) {
            if (auto fault = readHeader()) return fault;
            if (!headerDone_) return std::nullopt;
        }
        readPayload();
        // A frame without payload has nothing remaining and goes straight on to endFrame(), with
        // no further input needed.
        if (remaining_ > 0) return std::nullopt;
        headerDone_ = false;
        if (auto event = endFrame()) return event;
    }
    return std::nullopt;
}

std::optional<WsEvent> WsDecoder::readHeader() {
    // headerSize_ starts at 2 and grows inside this loop, once checkFirstTwoBytes() knows how many
    // length and key bytes follow.
    while (header_.size() < headerSize_) {
        if (inputPos_ >= input_.size()) return std::nullopt;
        header_.append(input_[inputPos_++]);
        if (header_.size() == 2)
            if (auto fault = checkFirstTwoBytes()) return fault;
    }
    return checkLength();
}

std::optional<WsEvent> WsDecoder::checkFirstTwoBytes() {
    const uchar first = uchar(header_[0]);
    const uchar second = uchar(header_[1]);
    if (first & 0x70) return fail(CloseCodeProtocolError, QStringLiteral("reserved bits set"));
    fin_ = first & 0x80;
    op_ = OpCode(first & 0x0F);
    switch (op_) {
    case OpCodeContinue:
    case OpCodeText:
    case OpCodeBinary:
    case OpCodeClose:
    case OpCodePing:
    case OpCodePong:
        break;
    default:
        return fail(CloseCodeProtocolError, QStringLiteral("unknown opcode %1").arg(int(op_)));
    }
    masked_ = second & 0x80;
    if (masked_ != (sender_ == Sender::Client))
        return fail(CloseCodeProtocolError,
                    masked_ ? QStringLiteral("masked frame from the server") : QStringLiteral("unmasked frame from the client"));
    const int shortLength = second & 0x7F;
    if (isControl(op_)) {
        if (!fin_) return fail(CloseCodeProtocolError, QStringLiteral("fragmented control frame"));
        // Longer length fields are thus ruled out for control frames, which is why checkLength()
        // can leave them out of the size limits.
        if (shortLength > 125) return fail(CloseCodeProtocolError, QStringLiteral("control frame over 125 bytes"));
    } else if (op_ == OpCodeContinue && !inMessage_) {
        return fail(CloseCodeProtocolError, QStringLiteral("continuation frame without a message"));
    } else if (op_ != OpCodeContinue && inMessage_) {
        return fail(CloseCodeProtocolError, QStringLiteral("new message before the last one ended"));
    }
    // A masked frame of 300 bytes has short length 126, so its header is 2 + 2 + 4 = 8 bytes.
    headerSize_ = 2 + (shortLength == 126 ? 2 : shortLength == 127 ? 8 : 0) + (masked_ ? 4 : 0);
    return std::nullopt;
}

std::optional<WsEvent> WsDecoder::checkLength() {
    const int shortLength = uchar(header_[1]) & 0x7F;
    const char* rest = header_.constData() + 2;
    quint64 length = quint64(shortLength);
    if (shortLength == 126) {
        length = qFromBigEndian<quint16>(rest);
        rest += 2;
    } else if (shortLength == 127) {
        length = qFromBigEndian<quint64>(rest);
        rest += 8;
        if (length >> 63) return fail(CloseCodeProtocolError, QStringLiteral("frame length with the top bit set"));
    }
    if (masked_) maskKey_ = qFromBigEndian<quint32>(rest);
    if (!isControl(op_)) {
        if (length > maxFrame_)
            return fail(CloseCodeTooMuchData, QStringLiteral("frame of %1 bytes, over the limit of %2").arg(length).arg(maxFrame_));
        // Checked before any room is made for the payload. The length is below 2^63 and the size
        // is an int, so the sum cannot wrap.
        if (quint64(message_.size()) + length > maxMessage_)
            return fail(CloseCodeTooMuchData, QStringLiteral("message over the limit of %1 bytes").arg(maxMessage_));
    }
    if (!isControl(op_) && op_ != OpCodeContinue) startMessage(length);
    header_.clear();
    headerSize_ = 2;
    headerDone_ = true;
    remaining_ = length;
    taken_ = 0;
    control_.clear();
    return std::nullopt;
}

// The storage of a new message: the last message's once its taker has let
// go of it, with room made for the first frame (bounded: the header alone
// is only a claim).
void WsDecoder::startMessage(quint64 firstFrameLength) {
    // spare_ is detached only when nobody else shares its buffer, so a message still held by its
    // taker is never overwritten.
    if (message_.isEmpty() && spare_.isDetached() && spare_.capacity() > 0) {
        message_ = std::move(spare_);
        spare_ = QByteArray();
        message_.reserve(message_.capacity());  // marks the capacity as wanted: resize(0) keeps it
        message_.resize(0);
    }
    // A header that claims 100 MB reserves only 16 MB here; the rest grows as bytes really arrive.
    const int ahead = int(std::min<quint64>(firstFrameLength, quint64(kKeptCapacity)));
    if (message_.capacity() < ahead) message_.reserve(ahead);
}

void WsDecoder::readPayload() {
    const quint64 available = quint64(input_.size() - inputPos_);
    const int n = int(std::min(remaining_, available));
    if (n == 0) return;
    QByteArray& target = isControl(op_) ? control_ : message_;
    const int start = target.size();
    target.append(input_.constData() + inputPos_, n);
    // taken_ keeps the key in step across chunks: after 5 bytes, the next one uses key byte 5 % 4
    // = 1.
    if (masked_) WsFrame::mask(target.data() + start, n, maskKey_, taken_);
    inputPos_ += n;
    remaining_ -= quint64(n);
    taken_ += quint64(n);
}

std::optional<WsEvent> WsDecoder::endFrame() {
    switch (op_) {
    case OpCodePing:
        return WsEvent{WsEvent::Ping, control_, {}};
    case OpCodePong:
        return WsEvent{WsEvent::Pong, control_, {}};
    case OpCodeClose:
        return WsEvent{WsEvent::Close, control_, {}};
    default:
        break;
    }
    // Continuation frames carry opcode 0, so the type of the message is kept from its first frame.
    if (!inMessage_) messageOp_ = op_;
    inMessage_ = !fin_;
    if (inMessage_) return std::nullopt;
    // Checked on the joined message, because a fragment may end in the middle of a character.
    if (messageOp_ == OpCodeText && !WsUtf8::isValid(message_))
        return fail(CloseCodeWrongDatatype, QStringLiteral("text message that is not UTF-8"));
    WsEvent event{messageOp_ == OpCodeText ? WsEvent::Text : WsEvent::Binary, message_, {}};
    // The event and spare_ share one buffer until the taker drops its copy. message_ must let go
    // as well, or startMessage() would never find spare_ detached.
    spare_ = message_.capacity() <= kKeptCapacity ? message_ : QByteArray();
    message_ = QByteArray();
    return event;
}

std::optional<WsEvent> WsDecoder::fail(CloseCode code, const QString& text) {
    failed_ = true;
    input_.clear();
    inputPos_ = 0;
    message_.clear();
    spare_.clear();
    return WsEvent{WsEvent::Error, {}, WsFault{code, text}};
}
