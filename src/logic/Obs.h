#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "obsws/ObsWsClient.h"
#include "obsws/ObsWsErrors.h"
#include "program/Failure.h"

// The tool's link to OBS Studio: three requests over an obs-websocket client.
class Obs {
public:
    // Every failure of the link is a Failure of a link kind whose link() says
    // Failed, or Unidentified for a link that is not identified (the
    // client's error, with its kind, close code and technical text).
    //
    // Opens the link to ws://127.0.0.1:<port>. Throws a link failure when no
    // connection can be made (of kind ObsPortInvalid when the port text is
    // not ASCII digits forming a port 1..65535). An unidentified link is not
    // an error here: its first request throws an Unidentified failure.
    Obs(const std::string& port, const std::string& password, ObsWsTimeouts timeouts = {});
    // The same link prepared but not opened: makeRequest() opens it, and
    // cancel() from another thread wakes it while it connects or waits for
    // identification. Throws a link failure (ObsPortInvalid) for a port text
    // that is no port.
    struct Unopened {};
    Obs(const std::string& port, const std::string& password, ObsWsTimeouts timeouts, Unopened);
    ~Obs();

    // Opens the link and waits (bounded) for its identification.
    void makeRequest();
    // The response when OBS reports success, otherwise nothing (and OBS's
    // status code in `failedCode` when given).
    std::optional<ObsResponse> getScreenshot(const std::string& sourceName, int* failedCode = nullptr);
    void setText(const std::string& inputName, const std::string& text);
    // The "inputs" list as it came; throws a link failure (ObsProtocol) when absent.
    nlohmann::json getInputList();
    // Whether OBS's stream output is active, and for how long (GetStreamStatus);
    // nothing when OBS answers with a failure or without the fields.
    struct StreamStatus {
        bool active = false;
        long long durationMs = 0;
    };
    std::optional<StreamStatus> getStreamStatus();
    // Any other request of the protocol, for the OBS set-up: the response as
    // it came, whatever its status; the link's errors as the three above.
    ObsResponse call(const std::string& requestType, const nlohmann::ordered_json& requestData);
    void breakRequest();
    // Any thread, any time: wakes the request in flight at once and makes
    // every later request fail fast (a link failure of kind Cancelled), so that
    // Stop never waits on OBS. breakRequest still closes the link after it.
    void cancel();
    // Whether OBS took the MessagePack offer on this link.
    bool usesMessagePack() const { return ws && ws->usesMessagePack(); }

    // Parses the port text; returns 0 when it is not a port 1..65535 in ASCII digits.
    static int parsePort(const std::string& text);

    // The tool's failure for an error of the client: its what() and close
    // code, the kind that stands for the client's, and Unidentified when the
    // link is not identified.
    static FailureKind failureKind(obsws::ErrorKind kind);
    static Failure failureOf(const obsws::Error& e);
    // A failure of the link that the tool finds itself (a port text that is
    // no port, an answer without what it must hold).
    static Failure linkFailure(FailureKind kind, const std::string& technical);

private:
    std::unique_ptr<ObsWsClient> ws;
};
