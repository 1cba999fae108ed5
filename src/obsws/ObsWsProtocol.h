#pragma once

// Numbers of the obs-websocket 5 protocol (rpcVersion 1) that the client and
// the simulated server use.

namespace obsws {

constexpr int kRpcVersion = 1;

// The WebSocket subprotocol under which the server speaks MessagePack in
// binary frames instead of JSON text.
constexpr const char* kMsgpackSubprotocol = "obswebsocket.msgpack";

// The "op" member of every message.
enum class OpCode : int {
    Hello = 0,
    Identify = 1,
    Identified = 2,
    Reidentify = 3,
    Event = 5,
    Request = 6,
    RequestResponse = 7,
    RequestBatch = 8,
    RequestBatchResponse = 9,
};

// requestStatus.code of a RequestResponse.
enum class RequestStatus : int {
    Unknown = 0,
    NoError = 10,
    Success = 100,
    MissingRequestType = 203,
    UnknownRequestType = 204,
    GenericError = 205,
    MissingRequestField = 300,
    MissingRequestData = 301,
    InvalidRequestField = 400,
    InvalidRequestFieldType = 401,
    ResourceNotFound = 600,
    ResourceAlreadyExists = 601,
    InvalidResourceType = 602,
    RequestProcessingFailed = 702,
};

// WebSocket close codes the server uses to end a session.
enum class CloseCode : int {
    UnknownReason = 4000,
    MessageDecodeError = 4002,
    MissingDataField = 4003,
    InvalidDataFieldType = 4004,
    InvalidDataFieldValue = 4005,
    UnknownOpCode = 4006,
    NotIdentified = 4007,
    AlreadyIdentified = 4008,
    AuthenticationFailed = 4009,
    UnsupportedRpcVersion = 4010,
    SessionInvalidated = 4011,
    UnsupportedFeature = 4012,
};

}  // namespace obsws
