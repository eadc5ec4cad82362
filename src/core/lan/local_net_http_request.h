#pragma once

#include <QByteArray>

namespace mesavo::lan {

// The largest request line and headers the host's acceptor waits for.
inline constexpr qsizetype kMaxRequestHeaderBytes = 16 * 1024;

enum class HttpRequestHead {
    incomplete,       // no blank line yet: wait for more
    tooLarge,         // no blank line within the limit: drop the connection
    webSocketUpgrade, // hand the connection to the WebSocket server
    other,            // answer 400
};

// What the bytes received so far on a new connection are: the request line and headers up to the blank line
// are read, the body never. Any bytes at all are accepted.
HttpRequestHead readHttpRequestHead(const QByteArray& received);

// RFC 6455 opening handshake, as far as the request line and headers tell.
bool isWebSocketUpgrade(const QByteArray& head);

} // namespace mesavo::lan
