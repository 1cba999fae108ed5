#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QThread>
#include <nlohmann/json.hpp>

#include "texts/DemoServerTexts.h"

// An input that the simulated OBS knows.
struct SimObsInput {
    std::string name;
    std::string kind = "text_ft2_source_v2";
};

// Misbehaviour the simulated OBS can be switched to (see SimObsServer::setFaults).
struct SimObsFaults {
    std::string dropOnRequest;        // abort the connection when a request of this type arrives
    std::string neverAnswer;          // leave requests of this type unanswered ("*": every type)
    int answerDelayMs = 0;            // answer every request this much later
    bool answerGarbage = false;       // answer every request with text that is not JSON
    bool eventBeforeResponse = false; // send an event (op 5) before every response
    bool screenshotFailure = false;   // GetSourceScreenshot answers status 702, result false
    bool screenshotBadBase64 = false; // imageData holds a character outside base64
    bool screenshotNotJpeg = false;   // imageData holds valid base64 of bytes that are no JPEG
    bool escapeSlashes = false;       // write "/" in imageData as "\/" (valid JSON, needs unescaping; text only)
    bool helloGarbage = false;        // greet with a Hello that cannot be read (not JSON, or not MessagePack)
};

// A scene of the simulated OBS and what it shows.
struct SimObsSceneItem {
    int id = 0;
    std::string sourceName;
    nlohmann::json transform = nlohmann::json::object();  // as SetSceneItemTransform left it
};

class SimObsWorker;

// A small stand-in for OBS Studio's obs-websocket 5 server on 127.0.0.1 at a
// port chosen by the system. It runs in a thread of its own, so that code on
// the creating thread may block on a synchronous client. It speaks the part
// of the protocol the tool uses: Hello (with authentication when a password
// is set), Identify (closes 4009 on a wrong password), requests before
// Identify close 4007; GetInputList, GetSourceScreenshot, SetInputSettings and
// GetInputSettings; for the OBS set-up GetVideoSettings,
// GetCurrentProgramScene, GetSceneItemList, GetGroupSceneItemList,
// GetInputKindList, CreateInput, CreateSceneItem and SetSceneItemTransform
// (one program scene, "シーン" unless set); OBS's stream output:
// GetStreamStatus, StartStream and StopStream (each change also sent as a
// StreamStateChanged event); any other request type is answered with status
// 204. GetSourceScreenshot takes the tool's form and the set-up's two (a
// 320 x 180 preview, the source at its own size).
// Requests are checked against exactly the data the tool sends (the image
// format "jpg", 1920 x 1080, quality 100; SetInputSettings with only {"text"};
// GetInputList with no data; Identify with ignoreNonFatalRequestChecks false):
// a request that differs gets the failure status OBS gives for that kind of
// fault (300, 400, 401), a request without a text requestType 203, and one
// without a requestId closes the session (4003), so a changed request shows.
// Every public method is thread-safe.
class SimObsServer {
public:
    // Returns the JPEG file bytes of the source's current picture.
    using JpegProvider = std::function<std::string(const std::string& sourceName)>;
    using TextHook = std::function<void(const std::string& inputName, const std::string& text)>;

    // Listens on 127.0.0.1:`port` (0: a port chosen by the system). Throws
    // std::runtime_error when the port cannot be had.
    explicit SimObsServer(std::string password = {}, int port = 0);
    ~SimObsServer();  // closes every connection and joins the thread
    SimObsServer(const SimObsServer&) = delete;
    SimObsServer& operator=(const SimObsServer&) = delete;

    int port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }
    std::string url() const { return "ws://127.0.0.1:" + portText(); }

    // Applies to connections made afterwards; empty means no authentication.
    void setPassword(const std::string& password);
    // Whether connections made afterwards take a client's offer of the
    // "obswebsocket.msgpack" subprotocol and speak MessagePack in binary
    // frames, as OBS does (off: JSON text only). Qt 5's server cannot name the
    // subprotocol in its handshake answer; the frame type of the Hello tells.
    void setMessagePack(bool take);
    // The inputs GetInputList lists and SetInputSettings accepts.
    void setInputs(std::vector<SimObsInput> inputs);
    // Sources GetSourceScreenshot knows: fixed JPEG bytes, or a provider
    // called (in the server thread) for each screenshot.
    void setScreenshotSource(const std::string& sourceName, std::string jpegBytes);
    void setScreenshotSource(const std::string& sourceName, JpegProvider provider);
    void removeScreenshotSource(const std::string& sourceName);

    // The program scene's name and the inputs it shows, in order (every
    // name must be an input). New scenes replace the old.
    void setScene(const std::string& sceneName, const std::vector<std::string>& shown);
    std::vector<SimObsSceneItem> sceneItems() const;
    std::string sceneName() const;
    // The base canvas GetVideoSettings reports (1920 x 1080 unless set).
    void setCanvas(int width, int height);
    // The input kinds GetInputKindList lists (a Linux OBS's unless set).
    void setInputKinds(std::vector<std::string> kinds);
    // An input's settings as GetInputSettings returns them.
    void setStoredSettings(const std::string& inputName, nlohmann::json settings);
    // The inputs as they are now (CreateInput adds to them).
    std::vector<SimObsInput> inputs() const;

    void setFaults(const SimObsFaults& faults);
    SimObsFaults faults() const;
    // Stops listening (new connections are refused) or listens again on the same port.
    void setRefuseConnections(bool refuse);

    // Called in the server thread for every "text" written by SetInputSettings.
    void setTextHook(TextHook hook);
    // Every "text" written to the input, oldest first.
    std::vector<std::string> texts(const std::string& inputName) const;
    // The input's settings as GetInputSettings returns them (an object).
    nlohmann::json inputSettings(const std::string& inputName) const;
    // Waits (bounded) until some text written to the input satisfies `match`.
    bool waitForText(const std::string& inputName, const std::function<bool(const std::string&)>& match,
                     int timeoutMs) const;

    // Requests received per type (counted before any fault applies).
    int requestCount(const std::string& requestType) const;
    bool waitForRequests(const std::string& requestType, int count, int timeoutMs) const;
    // WebSocket connections currently open.
    int connectionCount() const;

    // OBS's stream output, as GetStreamStatus reports it: on (its duration
    // counted from now) or off. Each change is sent to every identified
    // client as a StreamStateChanged event. StartStream and StopStream
    // requests do the same.
    void setStreaming(bool on);
    bool streaming() const;

private:
    friend class SimObsWorker;
    // Runs `fn` in the server thread and waits for it.
    void runInServerThread(const std::function<void()>& fn);

    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::string password_;
    bool messagePack_ = false;
    std::vector<SimObsInput> inputs_;
    std::map<std::string, JpegProvider> screenshots_;
    SimObsFaults faults_;
    TextHook textHook_;
    std::map<std::string, std::vector<std::string>> texts_;
    std::map<std::string, nlohmann::json> settings_;  // input name -> settings object
    std::map<std::string, int> requestCounts_;
    std::string sceneName_ = UserTexts::DemoServer::sceneName;
    std::vector<SimObsSceneItem> scene_;
    int nextItemId_ = 1;
    int canvasWidth_ = 1920;
    int canvasHeight_ = 1080;
    std::vector<std::string> inputKinds_ = {"image_source",  "color_source_v3",    "slideshow",  "browser_source",
                                            "ffmpeg_source", "text_ft2_source_v2", "v4l2_input", "xshm_input",
                                            "pulse_input_capture"};
    int connections_ = 0;
    bool streaming_ = false;
    std::chrono::steady_clock::time_point streamSince_;

    int port_ = 0;
    QThread thread_;
    SimObsWorker* worker_ = nullptr;  // lives in thread_, deleted there when it finishes
};
