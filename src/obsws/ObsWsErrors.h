#pragma once

#include <stdexcept>
#include <string>

// Errors of the obs-websocket client. Their kind says what happened to the
// link; the program above the client turns them into its own failures (and
// the user's words). Callers tell an unidentified link (NotIdentifiedError)
// apart from the others by unidentified(): the link never completed (or
// lost) identification, and the kind names the cause when the client knows
// it.
namespace obsws {

enum class ErrorKind {
    Unreachable,      // nothing accepts the connection, or what answers is no WebSocket server
    NoAnswer,         // no answer within the time limit
    WrongPassword,    // the server closed the link with 4009 (authentication failed)
    Closed,           // the server closed the link or went away
    MessageTooLarge,  // a message over the size limit closed the link
    NotIdentified,    // a request on a link that is not identified (cause unknown)
    Protocol,         // a message that cannot be read, or beyond the parser's bounds
    Cancelled,        // cancel() ended the wait
};

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& technical, int code = 0) : Error(kind, technical, code, false) {}
    ErrorKind kind() const { return kind_; }
    // The WebSocket close code of a NotIdentifiedError whose socket closed, 0 otherwise.
    int code() const { return code_; }
    // Whether the link is not identified (a NotIdentifiedError).
    bool unidentified() const { return unidentified_; }

protected:
    Error(ErrorKind kind, const std::string& technical, int code, bool unidentified)
        : std::runtime_error(technical), kind_(kind), code_(code), unidentified_(unidentified) {}

private:
    ErrorKind kind_;
    int code_;
    bool unidentified_;
};

// No connection could be made: refused, nothing listening, no WebSocket
// server, an address that is not valid (Unreachable), no answer in time
// (NoAnswer).
class ConnectError : public Error {
public:
    explicit ConnectError(const std::string& technical, ErrorKind kind = ErrorKind::Unreachable)
        : Error(kind, technical) {}
};

// A request on a link that is not identified, or whose socket has closed. The
// kind is the cause: WrongPassword, Closed, NoAnswer, MessageTooLarge,
// Protocol (the identification's messages could not be read), or
// NotIdentified when it is not known. code() is the WebSocket close code when
// the socket closed (the peer's, the one this side failed the connection
// with, 1005 for a close without a code, 1006 for a TCP connection lost
// without one), 0 otherwise.
class NotIdentifiedError : public Error {
public:
    explicit NotIdentifiedError(const std::string& technical, ErrorKind cause = ErrorKind::NotIdentified,
                                int closeCode = 0)
        : Error(cause, technical, closeCode, true) {}
};

// A request that got no response in time.
class TimeoutError : public Error {
public:
    explicit TimeoutError(const std::string& technical) : Error(ErrorKind::NoAnswer, technical) {}
};

// A message that could not be understood.
class ProtocolError : public Error {
public:
    explicit ProtocolError(const std::string& technical) : Error(ErrorKind::Protocol, technical) {}
};

}  // namespace obsws
