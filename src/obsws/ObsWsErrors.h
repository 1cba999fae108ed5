#pragma once

#include <string>

#include "other/Failure.h"

// Errors of the obs-websocket client: Failures whose kind says what happened
// to the link. Callers tell NotIdentifiedError apart from the others: it means
// the link never completed (or lost) identification, and its kind names the
// cause when the client knows it.
class ObsWsError : public Failure {
public:
    ObsWsError(FailureKind kind, const std::string& technical, int code = 0)
        : Failure(kind, technical, std::string(), code) {}
};

// No connection could be made: refused, nothing listening, no WebSocket
// server (ObsUnreachable), a port text that is no port (ObsPortInvalid), no
// answer in time (ObsNoAnswer).
class ObsConnectError : public ObsWsError {
public:
    explicit ObsConnectError(const std::string& technical, FailureKind kind = FailureKind::ObsUnreachable)
        : ObsWsError(kind, technical) {}
};

// A request on a link that is not identified, or whose socket has closed. The
// kind is the cause: ObsWrongPassword, ObsClosed, ObsNoAnswer,
// ObsMessageTooLarge, or ObsNotIdentified when it is not known. code() is
// the WebSocket close code when the socket closed (the peer's, the one this
// side failed the connection with, 1005 for a close without a code, 1006
// for a TCP connection lost without one), 0 otherwise.
class ObsNotIdentifiedError : public ObsWsError {
public:
    explicit ObsNotIdentifiedError(const std::string& technical, FailureKind cause = FailureKind::ObsNotIdentified,
                                   int closeCode = 0)
        : ObsWsError(cause, technical, closeCode) {}
};

// A request that got no response in time.
class ObsTimeoutError : public ObsWsError {
public:
    explicit ObsTimeoutError(const std::string& technical) : ObsWsError(FailureKind::ObsNoAnswer, technical) {}
};

// A response that could not be understood.
class ObsProtocolError : public ObsWsError {
public:
    explicit ObsProtocolError(const std::string& technical) : ObsWsError(FailureKind::ObsProtocol, technical) {}
};
