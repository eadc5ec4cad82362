/*
 * Answers HTTP/1.1 requests over loopback TLS from scripted responses, driven by socket signals
 * and timers on the event loop. A connection goes from accept to readRequest, which collects one
 * full request, then to respond, which writes the head, and to pump, which feeds the body in
 * pieces as the buffers drain. Signal handlers hold raw Connection pointers, valid until drop or
 * stop removes the entry from m_connections; delayed callbacks must check alive first. start has
 * to run before port and hostEntry mean anything.
 */
#include "support/updates/fake_update_server.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

namespace mesavo::test {

namespace {
// Largest single body write; pump refills while less than four of these, 256 KiB, are queued.
constexpr qint64 kFakePumpChunk = 64 * 1024;
} // namespace

// Held by unique_ptr, so its address stays fixed when the vector grows and the raw pointers in the
// lambdas stay usable.
struct FakeUpdateServer::Connection {
    QPointer<QSslSocket> socket;
    QByteArray incoming;
    FakeUpdateResponse response;
    qint64 bodySize = 0;
    qint64 sent = 0;
    // True from a complete request until its answer is done; readRequest leaves newer bytes in the
    // socket meanwhile.
    bool responding = false;
    bool stalled = false;
    // Keeps the pause from starting again once sent is past stallAfter.
    bool stallDone = false;
};

FakeUpdateServer::FakeUpdateServer(const QSslCertificate& certificate, const QSslKey& key)
    : m_server(std::make_unique<QSslServer>())
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(certificate);
    ssl.setPrivateKey(key);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(ssl);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] { accept(); });
}

FakeUpdateServer::~FakeUpdateServer() { stop(); }

// Port 0 lets the system choose a free port, so the real one is read back after listening.
void FakeUpdateServer::start(quint16 port)
{
    if (!m_server->listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("fake update server: cannot listen");
    m_port = m_server->serverPort();
}

void FakeUpdateServer::stop()
{
    m_server->close();
    for (auto& connection : m_connections)
        if (connection->socket) {
            // abort can emit disconnected, and drop would then erase from m_connections during
            // this loop.
            connection->socket->disconnect(this);
            connection->socket->abort();
            connection->socket->deleteLater();
        }
    m_connections.clear();
}

QString FakeUpdateServer::hostEntry() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

void FakeUpdateServer::setResponse(const QString& path, FakeUpdateResponse response)
{
    m_responses[path] = std::move(response);
}

void FakeUpdateServer::setHandler(const QString& path, std::function<FakeUpdateResponse(const FakeUpdateRequest&)> handler)
{
    m_handlers[path] = std::move(handler);
}

int FakeUpdateServer::countRequests(const QString& path) const
{
    int count = 0;
    for (const auto& request : m_requests)
        count += request.path == path ? 1 : 0;
    return count;
}

// Each byte depends only on its absolute offset, so a body is the same however it is cut into
// pieces. The shifted term changes the pattern every 4096 bytes: byte 0 is 0, byte 4096 is 1.
QByteArray FakeUpdateServer::patternBytes(qint64 offset, qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i)
        bytes[i] = char(((offset + i) * 31 + ((offset + i) >> 12)) & 0xff);
    return bytes;
}

QString FakeUpdateServer::patternSha256(qint64 size)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes in pieces of 1 MiB to keep memory use flat; a size of 1.5 MiB gives one full piece
    // and one of 512 KiB.
    for (qint64 offset = 0; offset < size; offset += kFakePumpChunk * 16)
        hash.addData(patternBytes(offset, std::min(kFakePumpChunk * 16, size - offset)));
    return QString::fromLatin1(hash.result().toHex());
}

void FakeUpdateServer::accept()
{
    while (QTcpSocket* pending = m_server->nextPendingConnection()) {
        auto* socket = qobject_cast<QSslSocket*>(pending);
        if (!socket) {
            pending->deleteLater();
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        Connection* raw = connection.get();
        m_connections.push_back(std::move(connection));
        connect(socket, &QSslSocket::readyRead, this, [this, raw] { readRequest(raw); });
        connect(socket, &QSslSocket::bytesWritten, this, [this, raw] { pump(raw); });
        connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, raw] { pump(raw); });
        connect(socket, &QSslSocket::disconnected, this, [this, raw] { drop(raw); });
        // Data may already have arrived before readyRead was connected.
        readRequest(raw);
    }
}

// Compares addresses without dereferencing, so a freed pointer may be passed.
bool FakeUpdateServer::alive(Connection* connection) const
{
    for (const auto& held : m_connections)
        if (held.get() == connection)
            return true;
    return false;
}

void FakeUpdateServer::drop(Connection* connection)
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
        if (it->get() == connection) {
            // This runs inside the socket's own signal, so the socket must outlive the call; the
            // Connection itself is freed at once.
            if (connection->socket)
                connection->socket->deleteLater();
            m_connections.erase(it);
            return;
        }
}

void FakeUpdateServer::readRequest(Connection* connection)
{
    if (!connection->socket || connection->responding)
        return;
    connection->incoming += connection->socket->readAll();
    const qsizetype end = connection->incoming.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = connection->incoming.left(end).split('\n');
    FakeUpdateRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    // QUrl needs a scheme and host to split the target: /a?b=1 gives path /a and query b=1.
    const QUrl target = QUrl::fromEncoded("http://fake" + first.value(1));
    request.path = target.path();
    request.query = target.query();
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // Wait for the whole body: with the head ending at 100 and a length of 20, 124 bytes are
    // needed. The next readyRead parses again from the start.
    if (connection->incoming.size() < end + 4 + length)
        return;
    request.body = connection->incoming.mid(end + 4, length);
    connection->incoming.clear();
    connection->responding = true;
    m_requests.append(request);
    FakeUpdateResponse response;
    // A handler wins over a fixed response for the same path.
    if (m_handlers.contains(request.path))
        response = m_handlers[request.path](request);
    else if (m_responses.contains(request.path))
        response = m_responses[request.path];
    else
        response.status = 404;
    if (response.headerDelayMs > 0) {
        QPointer<QSslSocket> socket = connection->socket;
        QTimer::singleShot(response.headerDelayMs, this, [this, connection, socket, response] {
            if (socket && alive(connection))
                respond(connection, response);
        });
        return;
    }
    respond(connection, std::move(response));
}

void FakeUpdateServer::respond(Connection* connection, FakeUpdateResponse response)
{
    connection->response = std::move(response);
    const auto& r = connection->response;
    connection->bodySize = r.generatedBytes >= 0 ? r.generatedBytes : r.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " Fake\r\n";
    for (const auto& [name, value] : r.headers)
        head += name + ": " + value + "\r\n";
    // The full size is announced even when cutAfter ends the body sooner, so the client can notice
    // the shortfall.
    if (r.announceLength)
        head += "Content-Length: " + QByteArray::number(connection->bodySize) + "\r\n";
    head += r.announceLength && r.cutAfter < 0 ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    connection->socket->write(head);
    pump(connection);
}

void FakeUpdateServer::pump(Connection* connection)
{
    QSslSocket* socket = connection->socket;
    if (!socket || !connection->responding || connection->stalled)
        return;
    const auto& r = connection->response;
    // Encrypted bytes wait in a buffer of their own: both count, or a slow reader makes the server grow.
    while (socket->bytesToWrite() + socket->encryptedBytesToWrite() < 4 * kFakePumpChunk
           && connection->sent < connection->bodySize) {
        // For 100000 bytes with stallAfter 10000, the first write stops at 10000, the pause runs
        // once, then writes of 65536 and 24464 finish the body. A stallAfter at or past the body
        // size never pauses.
        if (r.stallAfter >= 0 && !connection->stallDone && connection->sent >= r.stallAfter) {
            connection->stalled = true;
            connection->stallDone = true;
            QPointer<QSslSocket> guard = socket;
            QTimer::singleShot(r.stallMs, this, [this, connection, guard] {
                if (!guard || !alive(connection))
                    return;
                connection->stalled = false;
                pump(connection);
            });
            return;
        }
        qint64 limit = connection->bodySize;
        if (r.cutAfter >= 0)
            limit = std::min(limit, r.cutAfter);
        if (r.stallAfter >= 0 && !connection->stallDone)
            limit = std::min(limit, r.stallAfter);
        const qint64 count = std::min(kFakePumpChunk, limit - connection->sent);
        if (count <= 0)
            break;
        socket->write(r.generatedBytes >= 0 ? patternBytes(connection->sent, count)
                                            : r.body.mid(connection->sent, count));
        connection->sent += count;
    }
    const bool cut = r.cutAfter >= 0 && connection->sent >= r.cutAfter;
    if (cut || connection->sent >= connection->bodySize) {
        if (cut || !r.announceLength) {
            // disconnectFromHost sends queued bytes first, but it may emit disconnected at once
            // and free the connection through drop, so nothing may touch it afterwards.
            connection->responding = false;
            socket->disconnectFromHost();
            return;
        }
        // Until both buffers are empty, the written signals bring control back here.
        if (socket->bytesToWrite() + socket->encryptedBytesToWrite() == 0) {
            connection->responding = false;
            readRequest(connection);
        }
    }
}

} // namespace mesavo::test
