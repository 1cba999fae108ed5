#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "obsws/ObsWsClient.h"
#include "obsws/ObsWsErrors.h"
#include "program/Failure.h"

// The link's failures, as the tool reports them: Obs turns every error of the
// client (obsws::Error) into one of these, of the same class and with the
// kind the client's kind stands for. Callers tell ObsNotIdentifiedError
// apart from the others: the link never completed (or lost) identification.
class ObsWsError : public Failure {
public:
    ObsWsError(FailureKind kind, const std::string& technical, int code = 0)
        : Failure(kind, technical, std::string(), code) {}
};

// No connection could be made (ObsUnreachable, ObsPortInvalid, ObsNoAnswer).
class ObsConnectError : public ObsWsError {
public:
    explicit ObsConnectError(const std::string& technical, FailureKind kind = FailureKind::ObsUnreachable)
        : ObsWsError(kind, technical) {}
};

// A request on a link that is not identified, or whose socket has closed: the
// kind is the cause (ObsWrongPassword, ObsClosed, ObsNoAnswer,
// ObsMessageTooLarge, or ObsNotIdentified when it is not known), code() the
// WebSocket close code when the socket closed, 0 otherwise.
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

// The tool's link to OBS Studio: three requests over an obs-websocket client.
class Obs {
public:
    // Opens the link to ws://127.0.0.1:<port>. Throws ObsConnectError when no
    // connection can be made (of kind ObsPortInvalid when the port text is
    // not ASCII digits forming a port 1..65535). An unidentified link is not an error here: its first
    // request throws ObsNotIdentifiedError.
    Obs(const std::string& port, const std::string& password, ObsWsTimeouts timeouts = {});
    // The same link prepared but not opened: makeRequest() opens it, and
    // cancel() from another thread wakes it while it connects or waits for
    // identification. Throws ObsConnectError for a port text that is no port.
    struct Unopened {};
    Obs(const std::string& port, const std::string& password, ObsWsTimeouts timeouts, Unopened);
    ~Obs();

    // Opens the link and waits (bounded) for its identification.
    void makeRequest();
    // The response when OBS reports success, otherwise nothing (and OBS's
    // status code in `failedCode` when given).
    std::optional<ObsResponse> getScreenshot(const std::string& sourceName, int* failedCode = nullptr);
    void setText(const std::string& inputName, const std::string& text);
    // The "inputs" list as it came; throws ObsProtocolError when absent.
    nlohmann::json getInputList();
    void breakRequest();
    // Any thread, any time: wakes the request in flight at once and makes
    // every later request fail fast (ObsWsError of kind Cancelled), so that
    // Stop never waits on OBS. breakRequest still closes the link after it.
    void cancel();
    // Whether OBS took the MessagePack offer on this link.
    bool usesMessagePack() const { return ws && ws->usesMessagePack(); }

    // Parses the port text; returns 0 when it is not a port 1..65535 in ASCII digits.
    static int parsePort(const std::string& text);

    // The tool's failure for an error of the client: the same class, what()
    // and code, and the kind that stands for the client's.
    static FailureKind failureKind(obsws::ErrorKind kind);
    [[noreturn]] static void throwAsFailure(const obsws::Error& e);

private:
    std::unique_ptr<ObsWsClient> ws;
};
