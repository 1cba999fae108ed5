#include "obsws/ObsWsClient.h"

#include <QMetaObject>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "obsws/ObsAuth.h"
#include "obsws/ObsWsErrors.h"
#include "obsws/ObsWsProtocol.h"
#include "obsws/ResponseParser.h"
#include "obsws/websocket/WsProtocol.h"
#include "obsws/websocket/WsServer.h"
#include "obsws/websocket/WsSocket.h"

using obsws::OpCode;

namespace {

// A screenshot of 1920 x 1080 at quality 100 is a few megabytes of base64;
// anything beyond this is not a message of ours.
constexpr qint64 kMaxMessageBytes = 64LL * 1024 * 1024;

// The close handshake's bound once the user has stopped the run (cancel()).
constexpr int kCloseAfterCancelMs = 100;

enum class LinkState { Idle, Connecting, Open, Identified, Closed };

// The message as JSON text; text that is not UTF-8 is replaced, not sent.
std::string jsonText(const nlohmann::ordered_json& m) {
    return m.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string describeClose(const WsSocket* s) {
    std::string text;
    const int code = int(s->closeCode());
    const std::string reason = s->closeReason().toStdString();
    if (s->error() != QAbstractSocket::UnknownSocketError) text = s->errorString().toStdString();
    if (code != int(WsProtocol::CloseCodeNormal) || !reason.empty()) {
        if (!text.empty()) text += "; ";
        text += "close code " + std::to_string(code);
        if (!reason.empty()) text += ": " + reason;
    }
    if (text.empty()) text = "the connection was closed";
    return text;
}

// Why the server's side of the link went away, as far as the close code tells.
obsws::ErrorKind closeCause(const WsSocket* s) {
    switch (int(s->closeCode())) {
    case 4009:  // obs-websocket: authentication failed
        return obsws::ErrorKind::WrongPassword;
    case int(WsProtocol::CloseCodeTooMuchData):  // a message over the size limit
        return obsws::ErrorKind::MessageTooLarge;
    default:
        return obsws::ErrorKind::Closed;
    }
}

}  // namespace

class ObsWsIo;

// Shared state between the callers' threads and the I/O thread.
class ObsWsClientImpl {
public:
    ObsWsClientImpl(std::string url, std::string password, ObsWsTimeouts timeouts);
    ~ObsWsClientImpl();

    void connect();
    bool waitIdentified();
    bool isIdentified() const;
    ObsResponse request(const std::string& requestType, const nlohmann::ordered_json& requestData);
    void close();
    void cancel();

    // Called in the I/O thread. `generation` tells which socket the event
    // came from; events of a socket given up on are ignored.
    void onConnected(quint64 generation);
    void onIdentified(quint64 generation);
    void onResponse(quint64 generation, ObsServerMessage&& msg);
    void onUnreadableMessage(quint64 generation, const std::string& what);
    // Whether a response with this requestId is awaited on this socket.
    bool wantsResponse(quint64 generation, std::string_view requestId);
    void onSocketGone(quint64 generation, const std::string& why, obsws::ErrorKind cause, int closeCode);

    const std::string password_;
    std::atomic<bool> msgpack_{false};  // set by the I/O thread at each Hello

private:
    // Requires m_ held. Gives up the current socket (its late events are ignored).
    void abandonSocketLocked(const std::string& why);
    std::string notIdentifiedReasonLocked() const;
    // The not-identified error of a request that cannot be sent or answered,
    // or the cancelled error after cancel().
    [[noreturn]] void throwNotIdentifiedLocked(const std::string& requestType, const char* what) const;

    const std::string url_;
    const ObsWsTimeouts timeouts_;

    std::mutex callMutex_;  // one public operation at a time

    mutable std::mutex m_;
    std::condition_variable cv_;
    LinkState state_ = LinkState::Idle;
    bool opened_ = false;       // the current socket reached the open state
    std::string problem_;       // why the link closed or could not open
    // Why the link is not identified, when known: WrongPassword, Closed,
    // NoAnswer, MessageTooLarge, Protocol.
    obsws::ErrorKind cause_ = obsws::ErrorKind::NotIdentified;
    int closeCode_ = 0;         // the close code when the socket closed, 0 otherwise
    bool cancelled_ = false;    // cancel() was called: every wait ends, no request is sent
    bool interrupted_ = false;  // cancel() woke a request that OBS had not answered
    quint64 generation_ = 0;    // number of the current socket
    quint64 lastRequestId_ = 0;
    // The one request in flight.
    std::string pendingId_;
    bool pendingDone_ = false;
    std::optional<ObsResponse> pendingResponse_;
    std::string pendingError_;

    QThread thread_;
    ObsWsIo* io_ = nullptr;  // lives in thread_, deleted there when it finishes
};

// Lives in the I/O thread and owns the socket, which Qt requires to be used
// only in the thread that created it.
class ObsWsIo : public QObject {
public:
    explicit ObsWsIo(ObsWsClientImpl* owner) : owner_(owner) {}

    void open(const QUrl& url, quint64 generation) {
        dropSocket();
        generation_ = generation;
        identifySent_ = false;
        owner_->msgpack_ = binary_ = false;
        socket_ = new WsSocket;
        socket_->setParent(this);
        socket_->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
        socket_->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
        WsSocket* s = socket_;
        QObject::connect(s, &WsSocket::connected, this, [this, generation] { owner_->onConnected(generation); });
        QObject::connect(s, &WsSocket::disconnected, this,
                         [this, s, generation] {
                             owner_->onSocketGone(generation, describeClose(s), closeCause(s), int(s->closeCode()));
                         });
        QObject::connect(s, QOverload<QAbstractSocket::SocketError>::of(&WsSocket::error), this,
                         [this, s, generation](QAbstractSocket::SocketError) {
                             // Failures while connecting leave the socket unconnected
                             // without a close handshake to wait for.
                             if (s->state() == QAbstractSocket::UnconnectedState)
                                 owner_->onSocketGone(generation, s->errorString().toStdString(), closeCause(s), 0);
                         });
        QObject::connect(s, &WsSocket::textMessageReceived, this,
                         [this, generation](const QString& text) { onText(generation, text); });
        QObject::connect(s, &WsSocket::binaryMessageReceived, this,
                         [this, generation](const QByteArray& bytes) { onBinary(generation, bytes); });
        // Offer MessagePack: the screenshots then come as bytes and need no
        // trip through UTF-16. A server that does not take the offer answers
        // in JSON text, and the Hello's frame type tells which one it speaks.
        QNetworkRequest request(url);
        request.setRawHeader("Sec-WebSocket-Protocol", obsws::kMsgpackSubprotocol);
        socket_->open(request);
    }

    // Sends a message in the encoding the server chose.
    void send(const nlohmann::ordered_json& message, quint64 generation) {
        if (!socket_ || generation != generation_) return;
        if (!binary_) {
            socket_->sendTextMessage(QString::fromStdString(jsonText(message)));
            return;
        }
        // The texts of our requests come from the window's fields and the
        // settings file, which hold UTF-8 only.
        const std::vector<std::uint8_t> packed = nlohmann::ordered_json::to_msgpack(message);
        socket_->sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(packed.data()), int(packed.size())));
    }

    void close(quint64 generation) {
        if (!socket_ || generation != generation_) return;
        if (socket_->state() == QAbstractSocket::ConnectedState)
            socket_->close(WsProtocol::CloseCodeNormal);
        else
            socket_->abort();
    }

    // Sends the close frame with `code` and drops the socket at once, without
    // waiting for the server's answer: for a server that has stopped
    // answering, or one whose messages cannot be read.
    void closeNow(quint64 generation, WsProtocol::CloseCode code = WsProtocol::CloseCodeGoingAway) {
        if (!socket_ || generation != generation_) return;
        if (socket_->state() == QAbstractSocket::ConnectedState) {
            socket_->close(code);
            socket_->flush();
        }
        dropSocket();
    }

    void dropSocket() {
        if (!socket_) return;
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }

private:
    void onText(quint64 generation, const QString& text) {
        // One conversion, straight into the padded buffer the parser reads
        // and the response keeps.
        auto buffer = ResponseParser::paddedFromUtf16(
            std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
        ObsServerMessage msg;
        try {
            msg = parser_.parse(std::move(buffer), wanted(generation));
        } catch (const obsws::ProtocolError& e) {
            owner_->onUnreadableMessage(generation, e.what());
            return;
        }
        if (msg.op == OpCode::Hello && !identifySent_) owner_->msgpack_ = binary_ = false;
        onMessage(generation, std::move(msg));
    }

    void onBinary(quint64 generation, const QByteArray& bytes) {
        ObsServerMessage msg;
        try {
            // The response keeps a share of Qt's bytes: no copy of the message.
            auto held = std::make_shared<const QByteArray>(bytes);
            msg = ResponseParser::parseMsgpack(std::string_view(held->constData(), std::size_t(held->size())), held,
                                               wanted(generation));
        } catch (const obsws::ProtocolError& e) {
            owner_->onUnreadableMessage(generation, e.what());
            return;
        }
        if (msg.op == OpCode::Hello && !identifySent_) owner_->msgpack_ = binary_ = true;
        onMessage(generation, std::move(msg));
    }

    // Responses that no request waits for are dropped unread.
    ResponseParser::WantedResponse wanted(quint64 generation) {
        return [this, generation](std::string_view id) { return owner_->wantsResponse(generation, id); };
    }

    void onMessage(quint64 generation, ObsServerMessage&& msg) {
        switch (msg.op) {
        case OpCode::Hello:
            if (!identifySent_) sendIdentify(msg);
            break;
        case OpCode::Identified:
            owner_->onIdentified(generation);
            break;
        case OpCode::RequestResponse:
            if (!msg.unwanted) owner_->onResponse(generation, std::move(msg));
            break;
        default:  // events and anything else are not used
            break;
        }
    }

    void sendIdentify(const ObsServerMessage& hello) {
        nlohmann::ordered_json d;
        d["rpcVersion"] = obsws::kRpcVersion;
        if (hello.authRequired)
            d["authentication"] = ObsAuth::authString(owner_->password_, hello.salt, hello.challenge);
        d["ignoreNonFatalRequestChecks"] = false;
        nlohmann::ordered_json m;
        m["op"] = int(OpCode::Identify);
        m["d"] = std::move(d);
        send(m, generation_);
        identifySent_ = true;
    }

    ObsWsClientImpl* const owner_;
    WsSocket* socket_ = nullptr;
    quint64 generation_ = 0;
    bool identifySent_ = false;
    bool binary_ = false;  // the server speaks MessagePack on this socket
    ResponseParser parser_;
};

ObsWsClientImpl::ObsWsClientImpl(std::string url, std::string password, ObsWsTimeouts timeouts)
    : password_(std::move(password)), url_(std::move(url)), timeouts_(timeouts) {
    thread_.setObjectName(QStringLiteral("ObsWsClient I/O"));
    io_ = new ObsWsIo(this);
    io_->moveToThread(&thread_);
    // The I/O object (and the socket, its child) is deleted in its own thread
    // when the thread's event loop ends.
    QObject::connect(&thread_, &QThread::finished, io_, &QObject::deleteLater);
    thread_.start();
}

ObsWsClientImpl::~ObsWsClientImpl() {
    try {
        close();
    } catch (...) {
    }
    thread_.quit();
    thread_.wait();
    // The I/O thread's last callbacks took m_; QThread::wait orders them
    // before this point through Qt's own locking, which ThreadSanitizer
    // cannot see. Taking m_ once more states that order in a lock it sees.
    std::lock_guard<std::mutex> lk(m_);
}

void ObsWsClientImpl::connect() {
    std::lock_guard<std::mutex> call(callMutex_);
    const QUrl url(QString::fromStdString(url_), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("ws") && url.scheme() != QLatin1String("wss")) ||
        url.host().isEmpty())
        throw obsws::ConnectError("OBS WebSocket address \"" + url_ + "\" is not valid");

    quint64 generation;
    {
        std::lock_guard<std::mutex> lk(m_);
        if (state_ == LinkState::Open || state_ == LinkState::Identified) return;
        if (cancelled_) throw obsws::Error(obsws::ErrorKind::Cancelled, "OBS connect cancelled");
        state_ = LinkState::Connecting;
        opened_ = false;
        problem_.clear();
        cause_ = obsws::ErrorKind::NotIdentified;
        closeCode_ = 0;
        generation = ++generation_;
    }
    ObsWsIo* io = io_;
    QMetaObject::invokeMethod(io, [io, url, generation] { io->open(url, generation); }, Qt::QueuedConnection);

    std::unique_lock<std::mutex> lk(m_);
    const bool settled = cv_.wait_for(lk, std::chrono::milliseconds(timeouts_.connectMs),
                                      [&] { return state_ != LinkState::Connecting || cancelled_; });
    if (!settled || state_ == LinkState::Connecting) {
        abandonSocketLocked(cancelled_ ? "connect cancelled"
                                       : "no connection within " + std::to_string(timeouts_.connectMs) + " ms");
        if (cancelled_) throw obsws::Error(obsws::ErrorKind::Cancelled, "OBS connect cancelled");
        throw obsws::ConnectError("cannot connect to " + url_ + ": " + problem_, obsws::ErrorKind::NoAnswer);
    }
    // A link that opened counts as connected even if the server has closed it
    // again meanwhile (say after a failed authentication): that shows at the
    // first request.
    if (!opened_) throw obsws::ConnectError("cannot connect to " + url_ + ": " + problem_);
}

bool ObsWsClientImpl::waitIdentified() {
    std::lock_guard<std::mutex> call(callMutex_);
    std::unique_lock<std::mutex> lk(m_);
    if (state_ == LinkState::Idle) return false;
    const bool settled =
        cv_.wait_for(lk, std::chrono::milliseconds(timeouts_.identifyMs),
                     [&] { return state_ == LinkState::Identified || state_ == LinkState::Closed || cancelled_; });
    if (!settled && state_ == LinkState::Open) cause_ = obsws::ErrorKind::NoAnswer;
    return state_ == LinkState::Identified;
}

bool ObsWsClientImpl::isIdentified() const {
    std::lock_guard<std::mutex> lk(m_);
    return state_ == LinkState::Identified;
}

std::string ObsWsClientImpl::notIdentifiedReasonLocked() const {
    switch (state_) {
    case LinkState::Idle:
        return "the link was never opened";
    case LinkState::Closed:
        return "the link is closed (" + problem_ + ")";
    default:
        return "OBS has not confirmed the identification";
    }
}

ObsResponse ObsWsClientImpl::request(const std::string& requestType, const nlohmann::ordered_json& requestData) {
    std::lock_guard<std::mutex> call(callMutex_);
    std::string id;
    quint64 generation;
    {
        std::lock_guard<std::mutex> lk(m_);
        if (cancelled_ || state_ != LinkState::Identified) throwNotIdentifiedLocked(requestType, "not sent");
        id = std::to_string(++lastRequestId_);
        generation = generation_;
        pendingId_ = id;
        pendingDone_ = false;
        pendingResponse_.reset();
        pendingError_.clear();
    }

    nlohmann::ordered_json d;
    d["requestType"] = requestType;
    d["requestId"] = id;
    d["requestData"] = requestData;
    nlohmann::ordered_json m;
    m["op"] = int(OpCode::Request);
    m["d"] = std::move(d);
    ObsWsIo* io = io_;
    QMetaObject::invokeMethod(io, [io, m, generation] { io->send(m, generation); }, Qt::QueuedConnection);

    std::unique_lock<std::mutex> lk(m_);
    cv_.wait_for(lk, std::chrono::milliseconds(timeouts_.requestMs),
                 [&] { return pendingDone_ || state_ != LinkState::Identified || cancelled_; });
    const bool done = pendingDone_;
    std::optional<ObsResponse> response = std::move(pendingResponse_);
    const std::string error = pendingError_;
    pendingId_.clear();
    pendingDone_ = false;
    pendingResponse_.reset();
    if (done) {
        if (!response) throw obsws::ProtocolError("OBS request " + requestType + ": " + error);
        return std::move(*response);
    }
    if (cancelled_ || state_ != LinkState::Identified) throwNotIdentifiedLocked(requestType, "got no response");
    throw obsws::TimeoutError("OBS request " + requestType + " got no response within " +
                          std::to_string(timeouts_.requestMs) + " ms");
}

void ObsWsClientImpl::throwNotIdentifiedLocked(const std::string& requestType, const char* what) const {
    if (cancelled_) throw obsws::Error(obsws::ErrorKind::Cancelled, "OBS request " + requestType + " cancelled");
    throw obsws::NotIdentifiedError("OBS request " + requestType + " " + what + ": " + notIdentifiedReasonLocked(),
                                    cause_, closeCode_);
}

void ObsWsClientImpl::cancel() {
    // Takes only the state lock, never the call lock that a waiting request holds.
    std::lock_guard<std::mutex> lk(m_);
    if (!pendingId_.empty() && !pendingDone_) interrupted_ = true;
    cancelled_ = true;
    cv_.notify_all();
}

void ObsWsClientImpl::close() {
    std::lock_guard<std::mutex> call(callMutex_);
    quint64 generation;
    {
        std::lock_guard<std::mutex> lk(m_);
        if (state_ == LinkState::Idle || state_ == LinkState::Closed) return;
        problem_ = "closed by this program";
        generation = generation_;
        if (interrupted_) {
            // OBS left a request unanswered: it would not answer the close
            // handshake either, so the socket goes at once.
            ObsWsIo* io = io_;
            QMetaObject::invokeMethod(io, [io, generation] { io->closeNow(generation); }, Qt::QueuedConnection);
            state_ = LinkState::Closed;
            ++generation_;
            cv_.notify_all();
            return;
        }
    }
    ObsWsIo* io = io_;
    QMetaObject::invokeMethod(io, [io, generation] { io->close(generation); }, Qt::QueuedConnection);

    // After a cancel (the user stopped the run) the handshake gets a short
    // bound: OBS on this machine answers it within milliseconds, and one
    // that went silent between two requests must not hold Stop up.
    std::unique_lock<std::mutex> lk(m_);
    const int limitMs = cancelled_ ? std::min(timeouts_.closeMs, kCloseAfterCancelMs) : timeouts_.closeMs;
    if (!cv_.wait_for(lk, std::chrono::milliseconds(limitMs), [&] { return state_ == LinkState::Closed; }))
        abandonSocketLocked("closed by this program");
}

void ObsWsClientImpl::abandonSocketLocked(const std::string& why) {
    state_ = LinkState::Closed;
    if (problem_.empty()) problem_ = why;
    ++generation_;
    ObsWsIo* io = io_;
    QMetaObject::invokeMethod(io, [io] { io->dropSocket(); }, Qt::QueuedConnection);
    cv_.notify_all();
}

void ObsWsClientImpl::onConnected(quint64 generation) {
    std::lock_guard<std::mutex> lk(m_);
    if (generation != generation_ || state_ != LinkState::Connecting) return;
    state_ = LinkState::Open;
    opened_ = true;
    cv_.notify_all();
}

void ObsWsClientImpl::onIdentified(quint64 generation) {
    std::lock_guard<std::mutex> lk(m_);
    if (generation != generation_ || state_ != LinkState::Open) return;
    state_ = LinkState::Identified;
    cv_.notify_all();
}

void ObsWsClientImpl::onResponse(quint64 generation, ObsServerMessage&& msg) {
    std::lock_guard<std::mutex> lk(m_);
    if (generation != generation_ || pendingId_.empty() || pendingDone_ || msg.requestId != pendingId_) return;
    pendingResponse_ = std::move(msg.response);
    pendingDone_ = true;
    cv_.notify_all();
}

void ObsWsClientImpl::onUnreadableMessage(quint64 generation, const std::string& what) {
    std::lock_guard<std::mutex> lk(m_);
    if (generation != generation_) return;
    if (state_ == LinkState::Open) {
        // The Hello or the Identified cannot be read: the identification
        // cannot complete, so the link is given up at once, with the code of
        // data a message of its type cannot hold. The wait for the
        // identification ends now, and every request names the cause.
        problem_ = "a message during the identification cannot be read: " + what;
        cause_ = obsws::ErrorKind::Protocol;
        closeCode_ = int(WsProtocol::CloseCodeWrongDatatype);
        state_ = LinkState::Closed;
        ++generation_;
        ObsWsIo* io = io_;
        QMetaObject::invokeMethod(
            io, [io, generation] { io->closeNow(generation, WsProtocol::CloseCodeWrongDatatype); },
            Qt::QueuedConnection);
        cv_.notify_all();
        return;
    }
    // Requests are sent one at a time, so an unreadable message in the
    // middle of one is taken as its response: the request fails now with
    // the protocol cause. The link stays open: the message's frames were
    // whole, so the next message is read from its start, and answers are
    // matched by their identifiers, so nothing that follows is taken for
    // the answer of another request.
    if (pendingId_.empty() || pendingDone_) return;
    pendingError_ = what;
    pendingDone_ = true;
    cv_.notify_all();
}

bool ObsWsClientImpl::wantsResponse(quint64 generation, std::string_view requestId) {
    std::lock_guard<std::mutex> lk(m_);
    return generation == generation_ && !pendingId_.empty() && !pendingDone_ && requestId == pendingId_;
}

void ObsWsClientImpl::onSocketGone(quint64 generation, const std::string& why, obsws::ErrorKind cause, int closeCode) {
    std::lock_guard<std::mutex> lk(m_);
    if (generation != generation_ || state_ == LinkState::Closed) return;
    state_ = LinkState::Closed;
    if (problem_.empty()) {
        problem_ = why;
        cause_ = cause;
        closeCode_ = closeCode;
    }
    cv_.notify_all();
}

ObsWsClient::ObsWsClient(std::string url, std::string password, ObsWsTimeouts timeouts)
    : impl_(std::make_unique<ObsWsClientImpl>(std::move(url), std::move(password), timeouts)) {}

ObsWsClient::~ObsWsClient() = default;

void ObsWsClient::connect() { impl_->connect(); }
bool ObsWsClient::waitIdentified() { return impl_->waitIdentified(); }
bool ObsWsClient::isIdentified() const { return impl_->isIdentified(); }
bool ObsWsClient::usesMessagePack() const { return impl_->msgpack_; }
ObsResponse ObsWsClient::request(const std::string& requestType, const nlohmann::ordered_json& requestData) {
    return impl_->request(requestType, requestData);
}
void ObsWsClient::close() { impl_->close(); }
void ObsWsClient::cancel() { impl_->cancel(); }
