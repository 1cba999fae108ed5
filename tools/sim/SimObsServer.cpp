/*
 * Runs a simulated OBS WebSocket server on localhost, with a handshake, answers to requests, and
 * faults that the owner can switch on. A worker object living in its own thread owns the sockets
 * and sessions, while the owning object is called from other threads and hands its settings over
 * in members guarded by m_. An incoming frame is decoded, checked for its op and the Identify
 * state, counted, turned into an answer from the shared state, and sent back in the session's
 * encoding. Stored texts and request counts wake cv_, which the wait functions sleep on. Work on
 * the sockets goes through runInServerThread, which blocks until done, so its caller must not hold
 * m_.
 */
#include "SimObsServer.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "obsws/Base64.h"
#include "obsws/ObsAuth.h"
#include "obsws/ObsWsProtocol.h"
#include "obsws/websocket/WsProtocol.h"
#include "obsws/websocket/WsServer.h"
#include "obsws/websocket/WsSocket.h"

using nlohmann::json;
using obsws::CloseCode;
using obsws::OpCode;
using obsws::RequestStatus;

namespace {

// bounded(256) yields 0 to 255, so each byte takes any value, zero included. With padding, 32
// bytes become 44 Base64 characters.
std::string randomBase64(int bytes) {
    std::string raw(std::size_t(bytes), '\0');
    for (char& c : raw) c = char(QRandomGenerator::global()->bounded(256));
    return Base64::encode(raw);
}

// Writes compact text. A string that is not valid UTF-8 has its bad bytes replaced; dump would
// otherwise throw, and strings taken from a client are echoed through here.
std::string dumpJson(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// "text_ft2_source_v2" -> "text_ft2_source", as OBS reports unversioned kinds.
std::string unversionedKind(const std::string& kind) {
    const auto pos = kind.rfind("_v");
    // At least one character must follow "_v", so a kind that merely ends in "_v" comes back
    // whole.
    if (pos == std::string::npos || pos + 2 >= kind.size()) return kind;
    // Only digits up to the very end count as a version: for "a_v2_b" the '_' after the 2 returns
    // the kind unchanged.
    for (std::size_t i = pos + 2; i < kind.size(); ++i)
        if (kind[i] < '0' || kind[i] > '9') return kind;
    return kind.substr(0, pos);
}

// A RequestResponse in the member order OBS writes (alphabetical, "d" before
// "op"). `responseData` is JSON text, or empty for none.
std::string responseText(const std::string& type, const std::string& id, RequestStatus code,
                         const std::string& comment, const std::string& responseData) {
    // `result` is derived from the code, so the two members cannot disagree.
    json status = {{"code", int(code)}, {"result", code == RequestStatus::Success}};
    if (!comment.empty()) status["comment"] = comment;
    std::string out;
    out.reserve(responseData.size() + 200);
    // The envelope is put together by hand so that a large `responseData`, such as a screenshot,
    // is appended once and not parsed and dumped again. Whatever is passed in must already be
    // valid JSON, as nothing checks it here.
    out += "{\"d\":{\"requestId\":" + dumpJson(id) + ",\"requestStatus\":" + dumpJson(status) +
           ",\"requestType\":" + dumpJson(type);
    // With no data the member is left out altogether, not written as null.
    if (!responseData.empty()) {
        out += ",\"responseData\":";
        out += responseData;
    }
    out += "},\"op\":7}";
    return out;
}

// The outcome of a request before it is encoded. A default-built one means success without data,
// which is why handlers can end with `return {}`.
struct Answer {
    Answer() = default;
    Answer(RequestStatus c, std::string text, std::string data)
        : code(c), comment(std::move(text)), responseData(std::move(data)) {}
    RequestStatus code = RequestStatus::Success;
    std::string comment;
    std::string responseData;  // JSON text or empty
    // Kept apart from responseData so that the MessagePack path can pack it directly, without
    // parsing a long JSON text first.
    std::string imageData;     // a screenshot's data URI, as written in JSON text
};

// The same RequestResponse in MessagePack.
QByteArray responsePacked(const std::string& type, const std::string& id, const Answer& a) {
    json status = {{"code", int(a.code)}, {"result", a.code == RequestStatus::Success}};
    if (!a.comment.empty()) status["comment"] = a.comment;
    json d = {{"requestId", id}, {"requestStatus", status}, {"requestType", type}};
    // The image goes in first and as a plain string; responseData is looked at only when there is
    // no image.
    if (!a.imageData.empty())
        d["responseData"] = {{"imageData", a.imageData}};
    else if (!a.responseData.empty())
        d["responseData"] = json::parse(a.responseData);
    // Packing starts from a json value, so handlers can go on producing JSON text and stay unaware
    // of the session's encoding.
    const std::vector<std::uint8_t> bytes = json::to_msgpack({{"d", std::move(d)}, {"op", int(OpCode::RequestResponse)}});
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

}  // namespace

// Lives in the server thread; owns the listening server and the connections.
class SimObsWorker : public QObject {
public:
    // The owner is borrowed. Its destructor runs shutdown and waits for the thread, so the pointer
    // holds while slots run here.
    explicit SimObsWorker(SimObsServer* owner) : owner_(owner) {}

    // Can be called again after stopListening, and does nothing when already listening. It throws
    // on failure, so the callers catch inside the function they pass to runInServerThread.
    void listen(int port) {
        if (!server_) {
            // Created on the first call and not in the constructor, because by then the code runs
            // in the server thread and the server object belongs to it.
            server_ = new WsServer(QStringLiteral("SimObs"), WsServer::NonSecureMode, this);
            QObject::connect(server_, &WsServer::newConnection, this, [this] { acceptAll(); });
        }
        // The launcher's demo reads this line for the port taken
        // (src/launcher/DemoServer.cpp): keep its start as it is.
        if (!server_->isListening() && !server_->listen(QHostAddress::LocalHost, quint16(port)))
            throw std::runtime_error("simulated OBS cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                                     server_->errorString().toStdString());
    }
    // Gives 0 until listen has made the server object.
    int port() const { return server_ ? server_->serverPort() : 0; }
    // Reads what every connection holds now (WsSocket::readPending); the
    // ones that ended go as usual, through their disconnected signal.
    void readPending() {
        // The pointers are copied first, because reading can end a connection, and forget then
        // erases its entry from the map that would be iterated.
        std::vector<WsSocket*> open;
        for (const auto& entry : sessions_) open.push_back(entry.first);
        // Reading one socket may have ended another one in the list, so each is looked up again
        // before its pointer is used.
        for (WsSocket* s : open)
            if (sessions_.count(s)) s->readPending();
    }
    // Sessions are left alone: clients already connected keep being answered.
    void stopListening() {
        if (server_) server_->close();
    }
    void shutdown() {
        stopListening();
        for (auto& entry : sessions_) {
            // Signals are cut before abort. Otherwise the disconnected signal would reach forget,
            // which erases from sessions_ in the middle of this loop.
            entry.first->disconnect(this);
            entry.first->abort();
            entry.first->deleteLater();
        }
        sessions_.clear();
        // Taken last, after the sockets are gone; forget no longer runs for them, so the count is
        // set to zero in one step.
        std::lock_guard<std::mutex> lk(owner_->m_);
        owner_->connections_ = 0;
    }

private:
    // What the server remembers about one connection. It is used only in the server thread and
    // therefore needs no lock.
    struct Session {
        // Set once the whole Identify message has passed its checks. Until then requests close the
        // connection and StreamStateChanged events skip it.
        bool identified = false;
        bool msgpack = false;      // speaks MessagePack in binary frames
        std::string expectedAuth;  // empty when no password was set at Hello
    };

    // Whether the client's handshake offered the MessagePack subprotocol.
    static bool offersMessagePack(const WsSocket* s) {
        // The header is a comma-separated list that may have blanks after the commas, hence the
        // split and the trim.
        for (const QByteArray& p : s->request().rawHeader("Sec-WebSocket-Protocol").split(','))
            if (p.trimmed() == obsws::kMsgpackSubprotocol) return true;
        return false;
    }

    static void sendJson(WsSocket* s, bool msgpack, const json& m) {
        if (!msgpack) {
            s->sendTextMessage(QString::fromStdString(dumpJson(m)));
            return;
        }
        // The QByteArray constructor copies the bytes, so the vector may end with this call.
        const std::vector<std::uint8_t> bytes = json::to_msgpack(m);
        s->sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    }

    void acceptAll() {
        // One signal may stand for several waiting connections, so the loop runs until none is
        // left.
        while (WsSocket* s = server_->nextPendingConnection()) {
            // The worker becomes the parent, so the socket's lifetime no longer hangs on the
            // listening server.
            s->setParent(this);
            Session session;
            std::string password;
            bool helloGarbage;
            {
                // Password, Hello fault and encoding are read in one go. A later change by the
                // owner reaches new connections and not this one.
                std::lock_guard<std::mutex> lk(owner_->m_);
                password = owner_->password_;
                helloGarbage = owner_->faults_.helloGarbage;
                // MessagePack needs both sides: the owner's setting and the client's offer. The
                // choice then holds for the whole session.
                session.msgpack = owner_->messagePack_ && offersMessagePack(s);
                ++owner_->connections_;
            }
            json hello = {{"obsWebSocketVersion", "5.1.0"}, {"rpcVersion", obsws::kRpcVersion}};
            if (!password.empty()) {
                // Challenge and salt are drawn anew for each connection, so an authentication
                // string from one session does not fit the next.
                const std::string challenge = randomBase64(32);
                const std::string salt = randomBase64(32);
                session.expectedAuth = ObsAuth::authString(password, salt, challenge);
                hello["authentication"] = {{"challenge", challenge}, {"salt", salt}};
            }
            // Stored before the signals are connected and Hello goes out, because onMessage
            // ignores a socket that has no session.
            sessions_[s] = session;
            QObject::connect(s, &WsSocket::textMessageReceived, this,
                             [this, s](const QString& text) { onText(s, text); });
            QObject::connect(s, &WsSocket::binaryMessageReceived, this,
                             [this, s](const QByteArray& bytes) { onBinary(s, bytes); });
            QObject::connect(s, &WsSocket::disconnected, this, [this, s] { forget(s); });
            // The broken Hello keeps the frame type the client expects, so that the decoding fails
            // and not the framing. In the binary one the byte 0xC1 comes first, which MessagePack
            // leaves unused.
            if (!helloGarbage)
                sendJson(s, session.msgpack, {{"d", hello}, {"op", int(OpCode::Hello)}});
            else if (session.msgpack)
                s->sendBinaryMessage(QByteArray("\xC1this is not a Hello"));
            else
                s->sendTextMessage(QStringLiteral("this is not a Hello {"));
        }
    }

    void forget(WsSocket* s) {
        // Nothing erased means the socket was already dealt with. Returning here keeps
        // connections_ from being lowered twice for one connection.
        if (sessions_.erase(s) == 0) return;
        {
            std::lock_guard<std::mutex> lk(owner_->m_);
            --owner_->connections_;
        }
        // The socket is still emitting the signal that led here, so it is deleted later, from the
        // event loop.
        s->deleteLater();
    }

    static void closeWith(WsSocket* s, CloseCode code, const char* reason) {
        // The socket's close takes the WebSocket layer's own enum, so the OBS code crosses over as
        // its number.
        s->close(WsProtocol::CloseCode(int(code)), QString::fromUtf8(reason));
    }

    void onText(WsSocket* s, const QString& text) {
        json msg;
        try {
            msg = json::parse(text.toStdString());
        } catch (const json::exception&) {
            // A frame that cannot be decoded ends the session, since without a request id there is
            // nothing to answer to.
            closeWith(s, CloseCode::MessageDecodeError, "Unable to decode the message.");
            return;
        }
        onMessage(s, msg);
    }

    // The frame type decides how the input is decoded; the reply still follows the encoding agreed
    // at Hello.
    void onBinary(WsSocket* s, const QByteArray& bytes) {
        json msg;
        try {
            msg = json::from_msgpack(bytes.begin(), bytes.end());
        } catch (const json::exception&) {
            closeWith(s, CloseCode::MessageDecodeError, "Unable to decode the message.");
            return;
        }
        onMessage(s, msg);
    }

    // Both encodings meet here. Identify is handled first, since it is the one op allowed before
    // the session is identified; a broken rule closes the connection with the matching code.
    void onMessage(WsSocket* s, const json& msg) {
        auto found = sessions_.find(s);
        if (found == sessions_.end()) return;
        // A reference into the map, so setting `identified` below changes the stored session.
        Session& session = found->second;
        if (!msg.is_object() || !msg.contains("op") || !msg["op"].is_number_integer()) {
            closeWith(s, CloseCode::UnknownOpCode, "The op is missing or not a number.");
            return;
        }
        // A missing `d` becomes an empty object, so that the checks further down report the
        // missing field by its own close code.
        const json d = msg.value("d", json::object());
        const auto op = OpCode(msg["op"].get<int>());
        if (op == OpCode::Identify) {
            if (session.identified) {
                closeWith(s, CloseCode::AlreadyIdentified, "You are already identified.");
                return;
            }
            if (!d.contains("rpcVersion") || !d["rpcVersion"].is_number_integer()) {
                closeWith(s, CloseCode::MissingDataField, "Your payload is missing rpcVersion.");
                return;
            }
            if (d["rpcVersion"].get<int>() != obsws::kRpcVersion) {
                closeWith(s, CloseCode::UnsupportedRpcVersion, "Requested an unsupported rpcVersion.");
                return;
            }
            // Empty means Hello asked for no authentication; an `authentication` member sent
            // anyway is then not looked at.
            if (!session.expectedAuth.empty()) {
                const auto auth = d.find("authentication");
                if (auth == d.end() || !auth->is_string() || auth->get<std::string>() != session.expectedAuth) {
                    closeWith(s, CloseCode::AuthenticationFailed, "Authentication failed.");
                    return;
                }
            }
            // The tool asks for every non-fatal request check, and sets no
            // other identification parameter.
            const auto checks = d.find("ignoreNonFatalRequestChecks");
            if (checks == d.end() || !checks->is_boolean()) {
                closeWith(s, CloseCode::InvalidDataFieldType,
                          "Your `ignoreNonFatalRequestChecks` is missing or not a boolean.");
                return;
            }
            if (checks->get<bool>() || d.contains("eventSubscriptions")) {
                closeWith(s, CloseCode::InvalidDataFieldValue,
                          "This server expects `ignoreNonFatalRequestChecks` false and no `eventSubscriptions`.");
                return;
            }
            // Set after the last check, so a rejected Identify leaves the session unidentified.
            session.identified = true;
            json identified = {{"d", {{"negotiatedRpcVersion", obsws::kRpcVersion}}},
                               {"op", int(OpCode::Identified)}};
            sendJson(s, session.msgpack, identified);
            return;
        }
        if (!session.identified) {
            closeWith(s, CloseCode::NotIdentified, "You must send an Identify message first.");
            return;
        }
        if (op == OpCode::Request) {
            onRequest(s, d, session.msgpack);
        } else if (op == OpCode::Reidentify) {
            // Acknowledged without reading its data, because the session has no setting that a
            // Reidentify could change.
            sendJson(s, session.msgpack,
                     {{"d", {{"negotiatedRpcVersion", obsws::kRpcVersion}}}, {"op", int(OpCode::Identified)}});
        } else {
            closeWith(s, CloseCode::UnknownOpCode, "Unknown op.");
        }
    }

    // Takes a request through counting, faults, answering and sending. The order matters: it is
    // counted before a fault can swallow it, and its effect on the shared state happens before any
    // delay.
    void onRequest(WsSocket* s, const json& d, bool msgpack) {
        // A malformed request is answered as OBS answers it, never with an
        // exception out of the server thread: without a request identifier
        // the session closes (OBS cannot answer it), a request type that is
        // missing or not text gets status 203.
        const auto idField = d.is_object() ? d.find("requestId") : d.end();
        if (!d.is_object() || idField == d.end() || !idField->is_string()) {
            closeWith(s, CloseCode::MissingDataField, "Your payload data is missing a `requestId`.");
            return;
        }
        const std::string id = idField->get<std::string>();
        const auto typeField = d.find("requestType");
        const bool typed = typeField != d.end() && typeField->is_string();
        // A request without a usable type goes on with an empty one, so it is still counted, under
        // the empty string.
        const std::string type = typed ? typeField->get<std::string>() : std::string();
        const auto dataField = d.find("requestData");
        const json data = dataField != d.end() ? *dataField : json::object();
        SimObsFaults faults;
        {
            std::lock_guard<std::mutex> lk(owner_->m_);
            // Counted even if the request is then dropped or left unanswered, so a test can wait
            // for its arrival in those cases too.
            ++owner_->requestCounts_[type];
            // One copy serves the whole request; a change of faults halfway through cannot mix two
            // settings in one answer.
            faults = owner_->faults_;
        }
        owner_->cv_.notify_all();

        // The check for empty is needed: an untyped request has an empty type, which would
        // otherwise match a fault that is not set.
        if (!faults.dropOnRequest.empty() && faults.dropOnRequest == type) {
            s->abort();
            return;
        }
        // "*" silences every request, a type name just that one. The connection stays open, so the
        // client has to notice by its own timeout.
        if (faults.neverAnswer == "*" || (!faults.neverAnswer.empty() && faults.neverAnswer == type)) return;

        // The answer in the session's encoding: JSON text, or MessagePack
        // bytes (garbage: the byte MessagePack never uses, then text).
        QString message;
        QByteArray packed;
        // With this fault answer() is not called, so a SetInputSettings or StartStream changes
        // nothing in the simulated state.
        if (faults.answerGarbage) {
            if (msgpack)
                packed = QByteArray("\xC1this is not MessagePack");
            else
                message = QStringLiteral("this is not JSON {");
        } else {
            // The type is checked before the data, so a request wrong in both is reported for its
            // type. Handlers can rely on `data` being an object.
            Answer a = !typed ? Answer{RequestStatus::MissingRequestType, "Your request is missing a `requestType`.", {}}
                       : !data.is_object()
                           ? Answer{RequestStatus::InvalidRequestFieldType, "Your `requestData` is not an object.", {}}
                           : answer(type, data, faults);
            if (msgpack) {
                packed = responsePacked(type, id, a);
            } else {
                // The URI is pasted between quotes without escaping. That works because exactData
                // has pinned the format to "jpg" and Base64 has no quotes, and it lets the
                // backslashes of escapeSlashes reach the wire as they are.
                if (!a.imageData.empty()) a.responseData = "{\"imageData\":\"" + a.imageData + "\"}";
                message = QString::fromStdString(responseText(type, id, a.code, a.comment, a.responseData));
            }
        }
        const bool event = faults.eventBeforeResponse;
        // Captures copies, because with a delay it runs after this function has returned.
        auto send = [s, message, packed, event, msgpack] {
            // Puts an unrelated event ahead of the response, so that a client which takes the next
            // message for its answer shows up.
            if (event) {
                json e = {{"d",
                           {{"eventData", {{"sceneName", "Scene"}}},
                            {"eventIntent", 4},
                            {"eventType", "CurrentProgramSceneChanged"}}},
                          {"op", int(OpCode::Event)}};
                sendJson(s, msgpack, e);
            }
            if (msgpack)
                s->sendBinaryMessage(packed);
            else
                s->sendTextMessage(message);
        };
        // The answer is already computed here; a delay holds back the message and not the change
        // of state, and further requests are handled meanwhile.
        if (faults.answerDelayMs > 0)
            QTimer::singleShot(faults.answerDelayMs, s, send);  // dropped if the socket goes first
        else
            send();
    }

    // What a request's data must hold: a member of that name, and either any
    // text (`value` null) or exactly `value` (same type and value).
    struct Field {
        const char* name;
        // An object here checks the type only, as with json::object() for `inputSettings`; its
        // members need a check of their own. Numbers are compared as integers.
        json value;
    };

    // Checks the request data against exactly the members the tool sends;
    // a mismatch gets the failure status that OBS gives for it (300 missing,
    // 401 wrong type, 400 wrong value), and a member beyond them 400, so
    // that a changed request shows in the tests.
    static bool exactData(const json& data, std::initializer_list<Field> fields, Answer& error) {
        // Required fields come first, in the order listed, and the first mismatch decides the
        // error. `error` is written only on failure.
        for (const Field& f : fields) {
            const auto it = data.find(f.name);
            if (it == data.end()) {
                error = {RequestStatus::MissingRequestField,
                         std::string("Your request is missing the `") + f.name + "` field.", {}};
                return false;
            }
            // The expected value selects the type test: null and text ask for a string, an object
            // for an object, and what remains for an integer. A width of 320.0 therefore fails as
            // a wrong type.
            const bool typeOk = f.value.is_null() ? it->is_string()
                                : f.value.is_string() ? it->is_string()
                                : f.value.is_object() ? it->is_object()
                                                      : it->is_number_integer();
            if (!typeOk) {
                error = {RequestStatus::InvalidRequestFieldType,
                         std::string("The field value of `") + f.name + "` has the wrong type.", {}};
                return false;
            }
            // For example an `imageWidth` of 640 where 320 is expected passes the type test and is
            // refused here.
            if (!f.value.is_null() && !f.value.is_object() && *it != f.value) {
                error = {RequestStatus::InvalidRequestField,
                         std::string("The field value of `") + f.name + "` is not " + dumpJson(f.value) + ".", {}};
                return false;
            }
        }
        // With an empty field list this loop refuses any member at all, which is how GetInputList
        // and the stream requests demand empty data.
        for (const auto& member : data.items()) {
            bool known = false;
            for (const Field& f : fields) known = known || member.key() == f.name;
            if (!known) {
                error = {RequestStatus::InvalidRequestField,
                         "The field `" + member.key() + "` is not part of this request.", {}};
                return false;
            }
        }
        return true;
    }

    // Checks the exact shape of the requests that have a fixed one, then passes each type to its
    // handler. It is called without m_ held, as the handlers take the lock themselves.
    Answer answer(const std::string& type, const json& data, const SimObsFaults& faults) {
        Answer error;
        if (type == "GetInputList" && !exactData(data, {}, error)) return error;
        // The set-up's two screenshots: a small preview and the source at its own size.
        if (type == "GetSourceScreenshot" && exactData(data,
                                                       {{"sourceName", nullptr},
                                                        {"imageFormat", "jpg"},
                                                        {"imageWidth", 320},
                                                        {"imageHeight", 180},
                                                        {"imageCompressionQuality", 70}},
                                                       error))
            return screenshot(data, faults, cv::Size(320, 180));
        // Without a size the provider's bytes go out as they are; the quality of 50 identifies the
        // shape and does not lead to encoding again.
        if (type == "GetSourceScreenshot" &&
            exactData(data, {{"sourceName", nullptr}, {"imageFormat", "jpg"}, {"imageCompressionQuality", 50}}, error))
            return screenshot(data, faults);
        // The last shape, and the one whose error is reported. A quality of 70 without a size
        // fails all three and is answered with the missing `imageWidth` of this one. A match goes
        // on to the dispatch below.
        if (type == "GetSourceScreenshot" && !exactData(data,
                                                        {{"sourceName", nullptr},
                                                         {"imageFormat", "jpg"},
                                                         {"imageWidth", 1920},
                                                         {"imageHeight", 1080},
                                                         {"imageCompressionQuality", 100}},
                                                        error))
            return error;
        if (type == "SetInputSettings") {
            // The order of the two checks matters: `data` is const, and indexing a const json by a
            // missing key is undefined, so the outer check must first prove that `inputSettings`
            // is there.
            if (!exactData(data, {{"inputName", nullptr}, {"inputSettings", json::object()}}, error) ||
                !exactData(data["inputSettings"], {{"text", nullptr}}, error))
                return error;
        }
        if ((type == "GetStreamStatus" || type == "StartStream" || type == "StopStream") && !exactData(data, {}, error))
            return error;
        if (type == "GetStreamStatus") return streamStatus();
        if (type == "StartStream" || type == "StopStream") return startOrStop(type == "StartStream");
        if (type == "GetInputList") return inputList();
        if (type == "GetSourceScreenshot") return screenshot(data, faults);
        if (type == "SetInputSettings") return setInputSettings(data);
        if (type == "GetInputSettings") return getInputSettings(data);
        if (type == "GetVideoSettings") return videoSettings();
        if (type == "GetCurrentProgramScene") {
            std::lock_guard<std::mutex> lk(owner_->m_);
            return {RequestStatus::Success, {},
                    dumpJson({{"currentProgramSceneName", owner_->sceneName_}, {"sceneName", owner_->sceneName_}})};
        }
        if (type == "GetInputKindList") {
            std::lock_guard<std::mutex> lk(owner_->m_);
            return {RequestStatus::Success, {}, dumpJson({{"inputKinds", owner_->inputKinds_}})};
        }
        if (type == "GetSceneItemList" || type == "GetGroupSceneItemList") return sceneItemList(data);
        if (type == "CreateInput") return createInput(data);
        if (type == "CreateSceneItem") return createSceneItem(data);
        if (type == "SetSceneItemTransform") return setSceneItemTransform(data);
        return {RequestStatus::UnknownRequestType, "Your request type is not valid.", {}};
    }

    Answer streamStatus() {
        std::lock_guard<std::mutex> lk(owner_->m_);
        // Measured on the steady clock, so setting the system time does not make the duration
        // jump. A stopped stream reports 0.
        const long long ms =
            owner_->streaming_ ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - owner_->streamSince_)
                                     .count()
                               : 0;
        char timecode[32];
        // Splits the milliseconds by division and remainder: 3725042 ms gives 1 hour, 62 % 60 = 2
        // minutes, 3725 % 60 = 5 seconds and 42 ms, thus "01:02:05.042".
        std::snprintf(timecode, sizeof timecode, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60,
                      ms / 1000 % 60, ms % 1000);
        return {RequestStatus::Success,
                {},
                dumpJson({{"outputActive", owner_->streaming_},
                          {"outputBytes", 0},
                          {"outputCongestion", 0.0},
                          {"outputDuration", ms},
                          {"outputReconnecting", false},
                          {"outputSkippedFrames", 0},
                          {"outputTimecode", timecode},
                          {"outputTotalFrames", 0}})};
    }

    // StartStream on a stream that runs, and StopStream on none, fail as in
    // OBS (500 output running, 501 output not running).
    Answer startOrStop(bool start) {
        {
            std::lock_guard<std::mutex> lk(owner_->m_);
            // One comparison covers both refusals, since the wanted state is already there:
            // starting while on gives 500, stopping while off 501. Test and change share one lock.
            if (owner_->streaming_ == start)
                return {RequestStatus(start ? 500 : 501), start ? "The stream output is already running."
                                                                : "The stream output is not running.", {}};
            owner_->streaming_ = start;
            owner_->streamSince_ = std::chrono::steady_clock::now();
        }
        // Sent after the lock is released, so that socket work does not happen under m_. The event
        // thus goes out before the response to the request that caused it.
        streamStateChanged(start);
        return {RequestStatus::Success, {}, {}};
    }

public:
    // The StreamStateChanged event to every identified session.
    void streamStateChanged(bool active) {
        const json e = {{"d",
                         {{"eventData",
                           {{"outputActive", active},
                            {"outputState", active ? "OBS_WEBSOCKET_OUTPUT_STARTED" : "OBS_WEBSOCKET_OUTPUT_STOPPED"}}},
                          {"eventIntent", 64},
                          {"eventType", "StreamStateChanged"}}},
                        {"op", int(OpCode::Event)}};
        for (auto& [socket, session] : sessions_)
            if (session.identified) sendJson(socket, session.msgpack, e);
    }

private:
    Answer videoSettings() {
        std::lock_guard<std::mutex> lk(owner_->m_);
        // Canvas and output share one size, so no scaling between them is reported; the frame rate
        // is fixed at 30/1.
        return {RequestStatus::Success, {},
                dumpJson({{"baseWidth", owner_->canvasWidth_},
                          {"baseHeight", owner_->canvasHeight_},
                          {"outputWidth", owner_->canvasWidth_},
                          {"outputHeight", owner_->canvasHeight_},
                          {"fpsNumerator", 30},
                          {"fpsDenominator", 1}})};
    }

    // Checks the scene a request names; the simulated OBS has one. Under m_.
    bool knownScene(const json& data, Answer& error) {
        // A missing name and an unknown one give different errors: 300 from stringField, 600 from
        // the comparison.
        std::string scene;
        if (!stringField(data, "sceneName", scene, error)) return false;
        if (scene != owner_->sceneName_) {
            error = {RequestStatus::ResourceNotFound, "No scene was found by the name of `" + scene + "`.", {}};
            return false;
        }
        return true;
    }

    Answer sceneItemList(const json& data) {
        Answer error;
        std::lock_guard<std::mutex> lk(owner_->m_);
        if (!knownScene(data, error)) return error;
        json items = json::array();
        int index = 0;
        for (const SimObsSceneItem& item : owner_->scene_) {
            // Stays empty when no input has that name, which setScene permits, as it does not
            // check the names it is given.
            std::string kind;
            for (const SimObsInput& in : owner_->inputs_)
                if (in.name == item.sourceName) kind = in.kind;
            // The index follows the order of scene_, counting from 0, while the id stays with the
            // item.
            items.push_back({{"inputKind", kind},
                             {"isGroup", false},
                             {"sceneItemEnabled", true},
                             {"sceneItemId", item.id},
                             {"sceneItemIndex", index++},
                             {"sceneItemTransform", item.transform},
                             {"sourceName", item.sourceName},
                             {"sourceType", "OBS_SOURCE_TYPE_INPUT"}});
        }
        return {RequestStatus::Success, {}, dumpJson({{"sceneItems", items}})};
    }

    // Adds `name` to the scene; returns the new item's id. Under m_.
    int addItem(const std::string& name) {
        // The counter is shared with setScene, which does not reset it, so an id from an earlier
        // scene is not handed out again.
        const int id = owner_->nextItemId_++;
        owner_->scene_.push_back({id, name, json::object()});
        return id;
    }

    // Makes an input and shows it in the scene. The checks all come before the first change, under
    // one lock, so a refused request leaves nothing half made.
    Answer createInput(const json& data) {
        Answer error;
        std::string name, kind;
        std::lock_guard<std::mutex> lk(owner_->m_);
        if (!knownScene(data, error) || !stringField(data, "inputName", name, error) ||
            !stringField(data, "inputKind", kind, error))
            return error;
        // Unknown members are refused here by name, because exactData has no notion of an optional
        // field. `sceneItemEnabled` is accepted but not stored.
        for (const auto& member : data.items())
            if (member.key() != "sceneName" && member.key() != "inputName" && member.key() != "inputKind" &&
                member.key() != "inputSettings" && member.key() != "sceneItemEnabled")
                return {RequestStatus::InvalidRequestField,
                        "The field `" + member.key() + "` is not part of this request.", {}};
        const auto settings = data.find("inputSettings");
        if (settings != data.end() && !settings->is_object())
            return {RequestStatus::InvalidRequestFieldType, "The field value of `inputSettings` has the wrong type.", {}};
        SimObsInput found;
        // Here finding the input is the failure; the error that findInput writes for a free name
        // is ignored. The scene's own name counts as taken too.
        if (findInput(name, found, error) || name == owner_->sceneName_)
            return {RequestStatus::ResourceAlreadyExists, "A source already exists by that input name.", {}};
        if (std::find(owner_->inputKinds_.begin(), owner_->inputKinds_.end(), kind) == owner_->inputKinds_.end())
            return {RequestStatus::InvalidResourceType, "Your specified input kind is not supported by OBS.", {}};
        owner_->inputs_.push_back({name, kind});
        // Replaces what may be stored under this name from before, so a new input starts with just
        // the settings of the request.
        owner_->settings_[name] = settings != data.end() ? *settings : json::object();
        const int id = addItem(name);
        // The id is made from the scene item's number, for example "sim-7" for item 7.
        return {RequestStatus::Success, {}, dumpJson({{"inputUuid", "sim-" + std::to_string(id)}, {"sceneItemId", id}})};
    }

    Answer createSceneItem(const json& data) {
        Answer error;
        std::string name;
        std::lock_guard<std::mutex> lk(owner_->m_);
        if (!knownScene(data, error) || !stringField(data, "sourceName", name, error)) return error;
        SimObsInput found;
        // The source must exist, but it may already be in the scene: each call adds another item
        // with an id of its own.
        if (!findInput(name, found, error)) return error;
        return {RequestStatus::Success, {}, dumpJson({{"sceneItemId", addItem(name)}})};
    }

    Answer setSceneItemTransform(const json& data) {
        Answer error;
        std::lock_guard<std::mutex> lk(owner_->m_);
        if (!knownScene(data, error)) return error;
        const auto id = data.find("sceneItemId");
        const auto transform = data.find("sceneItemTransform");
        // A wrong type is answered like a missing field, with 300, for both members.
        if (id == data.end() || !id->is_number_integer())
            return {RequestStatus::MissingRequestField, "Your request is missing the `sceneItemId` field.", {}};
        if (transform == data.end() || !transform->is_object())
            return {RequestStatus::MissingRequestField, "Your request is missing the `sceneItemTransform` field.", {}};
        for (SimObsSceneItem& item : owner_->scene_) {
            if (item.id != id->get<int>()) continue;
            // Merges and does not replace: a patch with just `positionX` leaves the other members
            // as they were, and a null member is removed.
            item.transform.merge_patch(*transform);
            return {};
        }
        return {RequestStatus::ResourceNotFound, "No scene items were found in the specified scene by that ID.", {}};
    }

    Answer inputList() {
        json inputs = json::array();
        std::lock_guard<std::mutex> lk(owner_->m_);
        // Both kinds are listed: the stored one with its version and the one derived from it
        // without.
        for (const SimObsInput& in : owner_->inputs_)
            inputs.push_back(
                {{"inputKind", in.kind}, {"inputName", in.name}, {"unversionedInputKind", unversionedKind(in.kind)}});
        return {RequestStatus::Success, {}, dumpJson({{"inputs", inputs}})};
    }

    // Reads a required text member. One of another type counts as missing here (300), where
    // exactData would answer 401; `out` is left untouched on failure.
    static bool stringField(const json& data, const char* name, std::string& out, Answer& error) {
        const auto it = data.find(name);
        if (it == data.end() || !it->is_string()) {
            error = {RequestStatus::MissingRequestField, std::string("Your request is missing the `") + name +
                                                             "` field.", {}};
            return false;
        }
        out = it->get<std::string>();
        return true;
    }

    Answer screenshot(const json& data, const SimObsFaults& faults, cv::Size scaledTo = cv::Size()) {
        Answer error;
        std::string source, format;
        if (!stringField(data, "sourceName", source, error) || !stringField(data, "imageFormat", format, error))
            return error;
        // The provider is copied under the lock and called after it is released, so a slow one
        // does not hold up other threads and it may itself call the server's setters.
        SimObsServer::JpegProvider provider;
        {
            std::lock_guard<std::mutex> lk(owner_->m_);
            const auto it = owner_->screenshots_.find(source);
            if (it != owner_->screenshots_.end()) provider = it->second;
        }
        // Comes before the failure fault, so an unknown source gets its 600 even with that fault
        // set.
        if (!provider)
            return {RequestStatus::ResourceNotFound, "No source was found by the name of `" + source + "`.", {}};
        if (faults.screenshotFailure)
            return {RequestStatus::RequestProcessingFailed, "Failed to render screenshot.", {}};

        // With the not-JPEG fault the provider is not called, and the text goes through Base64
        // like a real picture.
        std::string bytes = faults.screenshotNotJpeg ? std::string("plain text, not a JPEG file") : provider(source);
        if (!scaledTo.empty() && !faults.screenshotNotJpeg) {
            // Wraps the bytes as one row without copying them, so `bytes` must stay unchanged
            // until imdecode has run.
            const cv::Mat file(1, int(bytes.size()), CV_8U, bytes.data());
            cv::Mat picture = cv::imdecode(file, cv::IMREAD_COLOR), small;
            if (picture.empty()) return {RequestStatus::RequestProcessingFailed, "Failed to render screenshot.", {}};
            // Scales to exactly the size asked for, so a picture of another aspect ratio is
            // stretched. INTER_AREA averages the source pixels, which suits shrinking.
            cv::resize(picture, small, scaledTo, 0, 0, cv::INTER_AREA);
            std::vector<uchar> out;
            cv::imencode(".jpg", small, out, {cv::IMWRITE_JPEG_QUALITY, 70});
            bytes.assign(out.begin(), out.end());
        }
        std::string b64 = Base64::encode(bytes);
        // '*' is not in the Base64 alphabet, so one character in the middle breaks the decoding
        // while the length stays right.
        if (faults.screenshotBadBase64 && !b64.empty()) b64[b64.size() / 2] = '*';
        // JSON allows "\/" for a slash, so the text still means the same; a reader that takes the
        // Base64 straight from the raw message has to undo it.
        if (faults.escapeSlashes) {
            std::string escaped;
            // About one Base64 character in 64 is a slash, so a 32nd more leaves room for twice
            // that.
            escaped.reserve(b64.size() + b64.size() / 32);
            for (char c : b64) {
                if (c == '/') escaped += '\\';
                escaped += c;
            }
            b64.swap(escaped);
        }
        Answer a;
        // The prefix "data:image/jpg;base64," is 22 characters, so 64 more avoid a second
        // allocation of a large string.
        a.imageData.reserve(b64.size() + 64);
        a.imageData += "data:image/" + format + ";base64,";
        a.imageData += b64;
        return a;
    }

    // Finds the input; returns false with a 600 answer when it does not exist.
    bool findInput(const std::string& name, SimObsInput& found, Answer& error) {
        // Under m_: it takes no lock of its own, because its callers already hold one. The caller
        // gets a copy, not a reference into the list.
        for (const SimObsInput& in : owner_->inputs_) {
            if (in.name == name) {
                found = in;
                return true;
            }
        }
        error = {RequestStatus::ResourceNotFound, "No source was found by the name of `" + name + "`.", {}};
        return false;
    }

    // Merges the settings, records the text, and then wakes waiters and calls the hook. The last
    // two happen after the lock is released and before the answer is sent.
    Answer setInputSettings(const json& data) {
        Answer error;
        std::string name;
        if (!stringField(data, "inputName", name, error)) return error;
        const auto settings = data.find("inputSettings");
        if (settings == data.end() || !settings->is_object())
            return {RequestStatus::MissingRequestField, "Your request is missing the `inputSettings` field.", {}};

        SimObsServer::TextHook hook;
        bool hasText = false;
        std::string text;
        {
            std::lock_guard<std::mutex> lk(owner_->m_);
            SimObsInput input;
            if (!findInput(name, input, error)) return error;
            json& stored = owner_->settings_[name];
            // A first access through operator[] yields null, which becomes an empty object before
            // the merge.
            if (!stored.is_object()) stored = json::object();
            stored.merge_patch(*settings);
            const auto t = settings->find("text");
            if (t != settings->end() && t->is_string()) {
                hasText = true;
                text = t->get<std::string>();
                // The history grows with each text and is not replaced, so texts() and waitForText
                // also see those already overwritten.
                owner_->texts_[name].push_back(text);
                hook = owner_->textHook_;
            }
        }
        owner_->cv_.notify_all();
        // Called from the server thread without m_, so the hook may call the server's own
        // functions. The client's answer waits until it returns.
        if (hasText && hook) hook(name, text);
        return {};
    }

    Answer getInputSettings(const json& data) {
        Answer error;
        std::string name;
        if (!stringField(data, "inputName", name, error)) return error;
        std::lock_guard<std::mutex> lk(owner_->m_);
        SimObsInput input;
        if (!findInput(name, input, error)) return error;
        const auto it = owner_->settings_.find(name);
        // An input known by name but without stored settings answers with an empty object, not
        // with an error.
        const json settings = it != owner_->settings_.end() ? it->second : json::object();
        return {RequestStatus::Success, {}, dumpJson({{"inputKind", input.kind}, {"inputSettings", settings}})};
    }

    SimObsServer* const owner_;
    // A child of the worker, null until the first listen.
    WsServer* server_ = nullptr;
    // The connections now open. Other threads may not read it; they see its size through
    // connections_, which is kept in step under m_.
    std::map<WsSocket*, Session> sessions_;
};

// Returns once the server listens, so port_ is set when the caller gets the object; throws if it
// cannot listen.
SimObsServer::SimObsServer(std::string password, int port) : password_(std::move(password)) {
    thread_.setObjectName(QStringLiteral("SimObsServer"));
    // Made without a parent, because Qt does not move an object that has one to another thread.
    // The finished signal sees to its deletion.
    worker_ = new SimObsWorker(this);
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    std::string error;
    // The call blocks until the function is done, so capturing the local `error` by reference is
    // sound. The exception is carried over as text, since it must not leave a function run by the
    // other thread's event loop.
    runInServerThread([this, &error, port] {
        try {
            worker_->listen(port);
            // Keeps the port really taken, which setRefuseConnections(false) needs to listen on
            // the same one again.
            port_ = worker_->port();
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    // A constructor that throws does not get its destructor run, so the thread is ended here;
    // destroying a QThread that still runs aborts the program.
    if (!error.empty()) {
        thread_.quit();
        thread_.wait();
        throw std::runtime_error(error);
    }
}

SimObsServer::~SimObsServer() {
    // The sockets belong to the server thread, so they are closed there, while its event loop
    // still runs.
    runInServerThread([this] { worker_->shutdown(); });
    thread_.quit();
    thread_.wait();
    // The server thread's last touch of these members (a request's count and
    // its wake of cv_) came before shutdown, which ends by taking m_.
    // QThread::wait orders all of it before this point through Qt's own
    // locking, which ThreadSanitizer cannot see; taking m_ once more states
    // that order in a lock it sees, before cv_ and the rest are destroyed.
    std::lock_guard<std::mutex> lk(m_);
}

// Runs `fn` in the server thread and returns when it is done. A blocking call from that thread to
// itself would deadlock, so it then runs directly. The caller must not hold m_, which `fn` or work
// queued before it may need.
void SimObsServer::runInServerThread(const std::function<void()>& fn) {
    if (QThread::currentThread() == &thread_)
        fn();
    else
        QMetaObject::invokeMethod(worker_, fn, Qt::BlockingQueuedConnection);
}

// Read when a connection is accepted, so sessions already open keep the authentication they were
// given.
void SimObsServer::setPassword(const std::string& password) {
    std::lock_guard<std::mutex> lk(m_);
    password_ = password;
}

// Like the password, this counts for connections accepted from now on.
void SimObsServer::setMessagePack(bool take) {
    std::lock_guard<std::mutex> lk(m_);
    messagePack_ = take;
}

// Replaces the list alone: stored settings, texts and scene items under the old names stay.
void SimObsServer::setInputs(std::vector<SimObsInput> inputs) {
    std::lock_guard<std::mutex> lk(m_);
    inputs_ = std::move(inputs);
}

void SimObsServer::setScreenshotSource(const std::string& sourceName, std::string jpegBytes) {
    // Shared, because screenshot copies the provider under m_ for each request; this way it copies
    // a pointer and not the picture.
    auto bytes = std::make_shared<const std::string>(std::move(jpegBytes));
    setScreenshotSource(sourceName, JpegProvider([bytes](const std::string&) { return *bytes; }));
}

void SimObsServer::setScreenshotSource(const std::string& sourceName, JpegProvider provider) {
    std::lock_guard<std::mutex> lk(m_);
    screenshots_[sourceName] = std::move(provider);
}

// Later screenshots of this source get status 600. One under way holds its own copy of the
// provider and finishes.
void SimObsServer::removeScreenshotSource(const std::string& sourceName) {
    std::lock_guard<std::mutex> lk(m_);
    screenshots_.erase(sourceName);
}

void SimObsServer::setStreaming(bool on) {
    {
        // The lock ends before the blocking call below, since the server thread may need m_ to
        // finish what it is doing.
        std::lock_guard<std::mutex> lk(m_);
        // No change means no event, and the start time of a running stream is kept.
        if (streaming_ == on) return;
        streaming_ = on;
        streamSince_ = std::chrono::steady_clock::now();
    }
    runInServerThread([this, on] { worker_->streamStateChanged(on); });
}

bool SimObsServer::streaming() const {
    std::lock_guard<std::mutex> lk(m_);
    return streaming_;
}

void SimObsServer::setScene(const std::string& sceneName, const std::vector<std::string>& shown) {
    std::lock_guard<std::mutex> lk(m_);
    sceneName_ = sceneName;
    scene_.clear();
    // Ids go on from the counter and transforms start empty: with the counter at 4, two names
    // become items 4 and 5.
    for (const std::string& name : shown) scene_.push_back({nextItemId_++, name, nlohmann::json::object()});
}

std::vector<SimObsSceneItem> SimObsServer::sceneItems() const {
    std::lock_guard<std::mutex> lk(m_);
    return scene_;
}

std::string SimObsServer::sceneName() const {
    std::lock_guard<std::mutex> lk(m_);
    return sceneName_;
}

void SimObsServer::setCanvas(int width, int height) {
    std::lock_guard<std::mutex> lk(m_);
    canvasWidth_ = width;
    canvasHeight_ = height;
}

// The same list answers GetInputKindList and decides which kinds CreateInput accepts.
void SimObsServer::setInputKinds(std::vector<std::string> kinds) {
    std::lock_guard<std::mutex> lk(m_);
    inputKinds_ = std::move(kinds);
}

void SimObsServer::setStoredSettings(const std::string& inputName, nlohmann::json settings) {
    std::lock_guard<std::mutex> lk(m_);
    // Replaces the settings whole, unlike a client's SetInputSettings, which merges into them. No
    // check is made that the input exists.
    settings_[inputName] = std::move(settings);
}

std::vector<SimObsInput> SimObsServer::inputs() const {
    std::lock_guard<std::mutex> lk(m_);
    return inputs_;
}

void SimObsServer::setFaults(const SimObsFaults& faults) {
    std::lock_guard<std::mutex> lk(m_);
    // Takes effect with the next request or connection; an answer already waiting for its delay
    // goes out as it was made.
    faults_ = faults;
}

SimObsFaults SimObsServer::faults() const {
    std::lock_guard<std::mutex> lk(m_);
    return faults_;
}

// Stops or resumes listening on the port first taken. Open connections are not cut. Resuming
// throws if the port cannot be had again.
void SimObsServer::setRefuseConnections(bool refuse) {
    std::string error;
    runInServerThread([this, refuse, &error] {
        try {
            if (refuse)
                worker_->stopListening();
            else
                worker_->listen(port_);
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    if (!error.empty()) throw std::runtime_error(error);
}

void SimObsServer::setTextHook(TextHook hook) {
    std::lock_guard<std::mutex> lk(m_);
    textHook_ = std::move(hook);
}

// Oldest first, repeats included; empty for a name that has received no text.
std::vector<std::string> SimObsServer::texts(const std::string& inputName) const {
    std::lock_guard<std::mutex> lk(m_);
    const auto it = texts_.find(inputName);
    return it != texts_.end() ? it->second : std::vector<std::string>{};
}

nlohmann::json SimObsServer::inputSettings(const std::string& inputName) const {
    std::lock_guard<std::mutex> lk(m_);
    const auto it = settings_.find(inputName);
    return it != settings_.end() ? it->second : nlohmann::json::object();
}

// Looks through the whole history, so a text that came before the call counts too. `match` runs
// with m_ held and must not call back into the server. False means the time ran out without a
// match.
bool SimObsServer::waitForText(const std::string& inputName, const std::function<bool(const std::string&)>& match,
                               int timeoutMs) const {
    std::unique_lock<std::mutex> lk(m_);
    return cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] {
        const auto it = texts_.find(inputName);
        if (it == texts_.end()) return false;
        for (const std::string& t : it->second)
            if (match(t)) return true;
        return false;
    });
}

int SimObsServer::requestCount(const std::string& requestType) const {
    std::lock_guard<std::mutex> lk(m_);
    const auto it = requestCounts_.find(requestType);
    return it != requestCounts_.end() ? it->second : 0;
}

// `count` is the total so far and not the number still to come: after 3 requests, pass 4 to wait
// for one more. Calling it from the server thread would block the very thread that counts.
bool SimObsServer::waitForRequests(const std::string& requestType, int count, int timeoutMs) const {
    std::unique_lock<std::mutex> lk(m_);
    return cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] {
        const auto it = requestCounts_.find(requestType);
        return it != requestCounts_.end() && it->second >= count;
    });
}

int SimObsServer::connectionCount() const {
    // The sockets are asked first: a connection's end that the event loop
    // was not told of (a peer's reset under Wine) is seen now.
    const_cast<SimObsServer*>(this)->runInServerThread([this] { worker_->readPending(); });
    // Locked only after the blocking call, because a connection found to have ended goes through
    // forget, which takes m_ to lower the count.
    std::lock_guard<std::mutex> lk(m_);
    return connections_;
}
