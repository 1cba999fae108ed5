#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// One response of the obs-websocket server to a request.
// `data` holds responseData, except that a top-level "imageData" string is
// kept out of the DOM: its text is in `imageData` (a view into `buffer`).
struct ObsResponse {
    bool result = false;
    int code = 0;
    std::string comment;
    nlohmann::json data;  // null when the response had no responseData
    bool hasData = false;
    std::shared_ptr<const void> buffer;  // owns the bytes `message` and `imageData` point into
    std::string_view message;            // the whole message as received (JSON text or MessagePack)
    std::string_view imageData;          // empty when absent
    bool hasImageData = false;
};

struct ObsWsTimeouts {
    int connectMs = 5000;    // TCP + WebSocket handshake
    int identifyMs = 5000;   // Hello -> Identified
    int requestMs = 10000;   // each request
    int closeMs = 3000;      // closing handshake, then the socket is aborted
};

class ObsWsClientImpl;

// Synchronous obs-websocket 5 client. The socket lives in an I/O thread owned
// by this object; every public method may be called from any thread and
// calls are serialised. A QCoreApplication must exist.
class ObsWsClient {
public:
    // `url` such as ws://127.0.0.1:4455. Nothing is sent until connectAndIdentify.
    ObsWsClient(std::string url, std::string password, ObsWsTimeouts timeouts = {});
    ~ObsWsClient();  // closes the link and joins the I/O thread
    ObsWsClient(const ObsWsClient&) = delete;
    ObsWsClient& operator=(const ObsWsClient&) = delete;

    // Opens the WebSocket; throws obsws::ConnectError when no connection can be made.
    void connect();
    // Waits (bounded) until Identified arrives. Returns whether it did.
    bool waitIdentified();
    bool isIdentified() const;
    // Whether the server took the MessagePack offer on the current link (its
    // Hello came in a binary frame); false before a Hello.
    bool usesMessagePack() const;

    // Sends a request and waits for its response (matched by requestId;
    // events and late responses to earlier requests are skipped).
    // Throws obsws::NotIdentifiedError when the link is not identified or closes
    // meanwhile, its kind naming the cause when known (4009: WrongPassword;
    // a message over 64 MiB closes the socket with 1009: MessageTooLarge;
    // the server closed or went, or broke the protocol: Closed; no
    // Identified in time: NoAnswer; a Hello or Identified that cannot be
    // read closes the socket with 1007 at once: Protocol) and its code() the WebSocket close
    // code when the socket closed; a request in flight fails as soon as the
    // socket is over. obsws::TimeoutError when no response comes in time (the
    // link stays usable), obsws::ProtocolError for a response that cannot be
    // read, at once: as only one request is in flight, an unreadable message
    // while it waits is taken as its answer; the link stays open, and the
    // next request is answered as usual.
    ObsResponse request(const std::string& requestType, const nlohmann::ordered_json& requestData);

    // Closes the link and waits (bounded) until it is closed. Safe on a broken
    // link and when called twice. After cancel() the handshake is bounded
    // to 100 ms, and when cancel() interrupted a request that OBS had not
    // answered, the socket is dropped without waiting at all.
    void close();

    // Callable from any thread at any time, without waiting for the call in
    // progress: wakes a waiting connect, identification or request at once
    // (the request throws obsws::Error of kind Cancelled) and makes every later
    // request fail the same way without being sent. close() still works.
    void cancel();

private:
    std::unique_ptr<ObsWsClientImpl> impl_;
};
