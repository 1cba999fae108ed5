#pragma once

#include <stdexcept>
#include <string>

// Errors of the obs-websocket client. Callers tell NotIdentifiedError apart
// from the others: it means the link never completed (or lost) identification.
class ObsWsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No connection could be made (refused, nothing listening, bad address, timeout).
class ObsConnectError : public ObsWsError {
public:
    using ObsWsError::ObsWsError;
};

// A request on a link that is not identified, or whose socket has closed.
class ObsNotIdentifiedError : public ObsWsError {
public:
    using ObsWsError::ObsWsError;
};

// A request that got no response in time.
class ObsTimeoutError : public ObsWsError {
public:
    using ObsWsError::ObsWsError;
};

// A response that could not be understood.
class ObsProtocolError : public ObsWsError {
public:
    using ObsWsError::ObsWsError;
};
