/*
 * Sends requests to OBS on the local machine and turns the client's errors into the tool's
 * Failure. Requests go through linkCall, which maps an obsws::Error with failureOf, while faults
 * found here, such as a bad port text, are raised through linkFailure. The constructor only
 * prepares the client, so makeRequest has to run before the first request unless the opening
 * constructor has already done it.
 */
#include "logic/Obs.h"

#include <algorithm>

#include "logic/ScreenLayout.h"

namespace {

// Runs a call of the client; its errors leave as the tool's failures.
template <typename F>
decltype(auto) linkCall(F&& call) {
    // Only obsws::Error is translated; another exception, such as one from the JSON library,
    // passes through unchanged.
    try {
        return call();
    } catch (const obsws::Error& e) {
        throw Obs::failureOf(e);
    }
}

}  // namespace

Obs::Obs(const std::string& port, const std::string& password, ObsWsTimeouts timeouts)
    : Obs(port, password, timeouts, Unopened{}) {
    // The delegated constructor has finished by now, so if this throws, the destructor still runs
    // and releases the client.
    makeRequest();
}

Obs::Obs(const std::string& port, const std::string& password, ObsWsTimeouts timeouts, Unopened) {
    // Only a port on the loopback host: no text typed into the box can send
    // the password to another host or path.
    int p = parsePort(port);
    if (p == 0)
        throw linkFailure(FailureKind::ObsPortInvalid, "port \"" + port + "\" is not a port number from 1 to 65535");
    // The address is built from the parsed number, not the typed text, so "04455" connects to port
    // 4455.
    ws = std::make_unique<ObsWsClient>("ws://127.0.0.1:" + std::to_string(p), password, timeouts);
}

Obs::~Obs() = default;

int Obs::parsePort(const std::string& text) {
    // Five digits at most keep v at 99999 or below, so the sum cannot overflow an int.
    if (text.empty() || text.size() > 5) return 0;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        // "4455" grows as 4, 44, 445, 4455; "70000" gets through the loop and is refused by the
        // range check below.
        v = v * 10 + (c - '0');
    }
    return v >= 1 && v <= 65535 ? v : 0;
}

FailureKind Obs::failureKind(obsws::ErrorKind kind) {
    switch (kind) {
    case obsws::ErrorKind::Unreachable:
        return FailureKind::ObsUnreachable;
    case obsws::ErrorKind::NoAnswer:
        return FailureKind::ObsNoAnswer;
    case obsws::ErrorKind::WrongPassword:
        return FailureKind::ObsWrongPassword;
    case obsws::ErrorKind::Closed:
        return FailureKind::ObsClosed;
    case obsws::ErrorKind::MessageTooLarge:
        return FailureKind::ObsMessageTooLarge;
    case obsws::ErrorKind::NotIdentified:
        return FailureKind::ObsNotIdentified;
    case obsws::ErrorKind::Protocol:
        return FailureKind::ObsProtocol;
    case obsws::ErrorKind::Cancelled:
        return FailureKind::Cancelled;
    }
    // Reached only by a value that no case names; the switch has no default, so compilers can warn
    // when a new kind is left out.
    return FailureKind::Internal;
}

Failure Obs::failureOf(const obsws::Error& e) {
    return Failure(failureKind(e.kind()), e.what(), std::string(), e.code(), std::string(),
                   e.unidentified() ? LinkFailure::Unidentified : LinkFailure::Failed);
}

Failure Obs::linkFailure(FailureKind kind, const std::string& technical) {
    return Failure(kind, technical, std::string(), 0, std::string(), LinkFailure::Failed);
}

void Obs::makeRequest() {
    linkCall([&] { ws->connect(); });
    // An unidentified link shows itself at its first request.
    linkCall([&] { return ws->waitIdentified(); });
}

std::optional<ObsResponse> Obs::getScreenshot(const std::string& sourceName, int* failedCode) {
    nlohmann::ordered_json data;
    data["sourceName"] = sourceName;
    data["imageFormat"] = "jpg";
    // OBS scales the picture to this size, so the frame has the layout's dimensions whatever the
    // source's own resolution.
    data["imageWidth"] = ScreenLayout::frameWidth;
    data["imageHeight"] = ScreenLayout::frameHeight;
    data["imageCompressionQuality"] = 100;
    ObsResponse r = linkCall([&] { return ws->request("GetSourceScreenshot", data); });
    // A refusal by OBS is an ordinary result here, not an exception; failedCode is written only in
    // this case and keeps its old value on success.
    if (!r.result) {
        if (failedCode) *failedCode = r.code;
        return std::nullopt;
    }
    return r;
}

void Obs::setText(const std::string& inputName, const std::string& text) {
    nlohmann::ordered_json data;
    data["inputName"] = inputName;
    // Only the text is sent, and OBS lays it over the input's present settings, so its font and
    // colour stay.
    data["inputSettings"] = nlohmann::ordered_json{{"text", text}};
    linkCall([&] { return ws->request("SetInputSettings", data); });
}

nlohmann::json Obs::getInputList() {
    ObsResponse r = linkCall([&] { return ws->request("GetInputList", nlohmann::ordered_json::object()); });
    // The status is not tested by itself: a refusal that carries no list also ends as ObsProtocol.
    if (!r.hasData || !r.data.is_object() || !r.data.contains("inputs"))
        throw linkFailure(FailureKind::ObsProtocol, "GetInputList: the response has no \"inputs\"");
    return r.data["inputs"];
}

std::optional<Obs::StreamStatus> Obs::getStreamStatus() {
    ObsResponse r = linkCall([&] { return ws->request("GetStreamStatus", nlohmann::ordered_json::object()); });
    if (!r.result || !r.hasData || !r.data.is_object()) return std::nullopt;
    const auto active = r.data.find("outputActive");
    if (active == r.data.end() || !active->is_boolean()) return std::nullopt;
    StreamStatus s;
    s.active = active->get<bool>();
    const auto duration = r.data.find("outputDuration");
    // The duration is optional, unlike outputActive: when absent or not a number it stays 0, and a
    // negative one is raised to 0.
    if (duration != r.data.end() && duration->is_number()) s.durationMs = std::max<long long>(0, duration->get<long long>());
    return s;
}

ObsResponse Obs::call(const std::string& requestType, const nlohmann::ordered_json& requestData) {
    return linkCall([&] { return ws->request(requestType, requestData); });
}

void Obs::breakRequest() {
    linkCall([&] { ws->close(); });
}

void Obs::cancel() { ws->cancel(); }
