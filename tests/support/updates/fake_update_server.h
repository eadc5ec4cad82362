#pragma once

// A loopback HTTPS fake of the update servers on 127.0.0.1: each path answers a scripted response, which may
// redirect, announce no length, end early, or fall silent for a while, and bodies of any size are generated
// as they are sent. Raw TLS sockets, so a test decides exactly what reaches the client.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <functional>
#include <memory>

class QSslServer;
class QSslSocket;

namespace mesavo::test {

struct FakeUpdateResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // A generated body of this many bytes instead (a repeating pattern; see patternBytes).
    qint64 generatedBytes = -1;
    bool announceLength = true; // false: no Content-Length, the connection closes after the body
    qint64 cutAfter = -1;       // close the connection after this many body bytes
    qint64 stallAfter = -1;     // after this many body bytes, send nothing for stallMs
    int stallMs = 0;
    int headerDelayMs = 0;      // silence before the status line
};

struct FakeUpdateRequest {
    QByteArray method;
    QString path;
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

class FakeUpdateServer : public QObject {
public:
    FakeUpdateServer(const QSslCertificate& certificate, const QSslKey& key);
    ~FakeUpdateServer() override;
    // Listens on 127.0.0.1 (the given port, or a free one); throws std::runtime_error when it cannot.
    void start(quint16 port = 0);
    void stop();
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", the form of a configured update host.
    QString hostEntry() const;

    // The answer for a path; unknown paths answer 404.
    void setResponse(const QString& path, FakeUpdateResponse response);
    // Or computed per request.
    void setHandler(const QString& path, std::function<FakeUpdateResponse(const FakeUpdateRequest&)> handler);
    const QList<FakeUpdateRequest>& requests() const { return m_requests; }
    int countRequests(const QString& path) const;
    void clearLog() { m_requests.clear(); }

    // The bytes a generated body of that size carries, and their SHA-256 in hexadecimal.
    static QByteArray patternBytes(qint64 offset, qint64 count);
    static QString patternSha256(qint64 size);

private:
    struct Connection;
    void accept();
    void readRequest(Connection* connection);
    void respond(Connection* connection, FakeUpdateResponse response);
    void pump(Connection* connection);
    void drop(Connection* connection);
    bool alive(Connection* connection) const;

    std::unique_ptr<QSslServer> m_server;
    quint16 m_port = 0;
    QMap<QString, FakeUpdateResponse> m_responses;
    QMap<QString, std::function<FakeUpdateResponse(const FakeUpdateRequest&)>> m_handlers;
    QList<FakeUpdateRequest> m_requests;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

} // namespace mesavo::test
