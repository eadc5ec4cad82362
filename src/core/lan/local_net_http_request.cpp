/*
 * Sorts out what a new connection has sent so far, so that the acceptor can wait, drop it, answer
 * it or hand it over. The reader looks for the blank line first and passes just the text before it
 * to the handshake check. Neither function keeps state between calls, so each call needs the bytes
 * from the start of the request.
 */
#include "lan/local_net_http_request.h"

#include <QList>

namespace mesavo::lan {

HttpRequestHead readHttpRequestHead(const QByteArray& received)
{
    const qsizetype end = received.indexOf("\r\n\r\n");
    // Without a blank line, 16384 bytes still mean waiting and 16385 mean tooLarge.
    if (end < 0)
        return received.size() > kMaxRequestHeaderBytes ? HttpRequestHead::tooLarge : HttpRequestHead::incomplete;
    return isWebSocketUpgrade(received.left(end)) ? HttpRequestHead::webSocketUpgrade : HttpRequestHead::other;
}

// RFC 6455 opening handshake, as far as the request line and headers tell.
bool isWebSocketUpgrade(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty() || !lines.first().startsWith("GET "))
        return false;
    bool upgrade = false, connection = false, version = false, key = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Upgrade and Connection hold comma-separated lists, so "keep-alive, Upgrade" has to match
        // the token "upgrade".
        const auto hasToken = [&](const QByteArray& token) {
            for (const QByteArray& part : value.split(','))
                if (part.trimmed().toLower() == token)
                    return true;
            return false;
        };
        if (name == "upgrade")
            upgrade = hasToken("websocket");
        else if (name == "connection")
            connection = hasToken("upgrade");
        else if (name == "sec-websocket-version")
            version = value == "13";
        else if (name == "sec-websocket-key")
            key = !value.isEmpty();
    }
    return upgrade && connection && version && key;
}

} // namespace mesavo::lan
