#pragma once

// The WebSocket classes this program uses: QtWebSockets' where the build has
// it, the project's own (obsws/websocket) where it has not, as in the
// Windows build, whose dependencies are built from source and lack
// QtWebSockets. Both have the same method and signal names, and the close
// codes are WebSocketProtocol::CloseCode... in either.
#ifdef ZEKU_OWN_WEBSOCKET
#include "obsws/websocket/WsProtocol.h"
#include "obsws/websocket/WsServer.h"
#include "obsws/websocket/WsSocket.h"
using WebSocket = WsSocket;
using WebSocketServer = WsServer;
namespace WebSocketProtocol = WsProtocol;
#else
#include <QWebSocket>
#include <QWebSocketProtocol>
#include <QWebSocketServer>
using WebSocket = QWebSocket;
using WebSocketServer = QWebSocketServer;
namespace WebSocketProtocol = QWebSocketProtocol;
#endif
