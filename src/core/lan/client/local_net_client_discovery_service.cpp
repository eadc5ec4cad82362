/*
 * Finds a host on the local network in two ways at once: by waiting for its UDP announcement and
 * by trying TCP connections to likely addresses. discoverHost starts both, waits for both and
 * prefers the announcement. The listener and each probe follow one pattern: socket handlers
 * complete a shared reply waiter, the coroutine waits on it up to a time limit, then the handlers
 * are cut off before the socket closes. The coroutines use the object's settings and trace while
 * suspended, so it must outlive them.
 */
#include "lan/client/local_net_client_discovery_service.h"

#include "lan/client/local_net_reply_waiter.h"
#include "lan/local_net_protocol.h"

#include <QTcpSocket>
#include <QUdpSocket>
#include <vector>

namespace mesavo::lan {

namespace {

// Shortens only the traced text; the prefix test and the port parsing see the whole datagram.
constexpr int kAnnouncementTraceChars = 100;

} // namespace

LocalNetClientDiscoveryService::LocalNetClientDiscoveryService(const LocalNetInterfaceSource& interfaces,
                                                               LocalNetDiscoveryConfig config, Trace trace)
    : m_interfaces(interfaces), m_config(std::move(config)), m_trace(std::move(trace))
{
}

// The order matters, since the quick scan tries these one at a time from the front. The long scan
// skips the same numbers, so a change here affects both passes.
const QList<int>& LocalNetClientDiscoveryService::prioritySuffixes()
{
    static const QList<int> suffixes = {1, 10, 100, 254, 2, 20, 50, 5, 11, 101, 200, 150};
    return suffixes;
}

QStringList LocalNetClientDiscoveryService::buildPriorityHosts(const QString& ownAddress, const QString& subnet)
{
    QStringList hosts;
    for (int suffix : prioritySuffixes()) {
        const QString host = subnet + QLatin1Char('.') + QString::number(suffix);
        if (host != ownAddress)
            hosts.append(host);
    }
    return hosts;
}

std::optional<QString> LocalNetClientDiscoveryService::extractSubnet(const QString& address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    return parts.mid(0, 3).join(QLatin1Char('.'));
}

// Reads what follows the last colon, so text ending in ":8080" gives 8080, while ":70000" or
// ":abc" gives kHostPort. Without a colon lastIndexOf returns -1 and the whole text is parsed.
int LocalNetClientDiscoveryService::announcedPort(const QString& text)
{
    bool ok = false;
    const int port = text.mid(text.lastIndexOf(QLatin1Char(':')) + 1).toInt(&ok);
    // A port no socket can use counts as no number, like any other text there.
    return ok && port >= 1 && port <= 65535 ? port : int(kHostPort);
}

QCoro::Task<std::optional<LocalNetDiscoveryResult>> LocalNetClientDiscoveryService::discoverHost(bool longScan)
{
    try {
        // Both start at once (tasks run until their first wait) and both are waited for.
        auto listening = listenForBroadcast();
        auto scanning = scanNetwork(longScan);
        const auto announced = co_await std::move(listening);
        const auto scanned = co_await std::move(scanning);
        // The announcement wins because it can name the host's port, whereas a probe only shows
        // that probePort accepts connections. An early scan hit still waits for the listener to
        // end.
        co_return announced ? announced : scanned;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<LocalNetDiscoveryResult>> LocalNetClientDiscoveryService::listenForBroadcast()
{
    const QString port = QString::number(m_config.announcementPort);
    m_trace(QStringLiteral("[LocalNetClient] Iniciando escuta de broadcast UDP na porta %1...").arg(port));
    QUdpSocket socket;
    // The sharing flags let other sockets on this machine bind the same announcement port.
    if (!socket.bind(m_config.listenAddress, m_config.announcementPort,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        m_trace(QStringLiteral("[LocalNetClient] Falha ao criar socket UDP: ") + socket.errorString());
        co_return std::nullopt;
    }
    socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    m_trace(QStringLiteral("[LocalNetClient] Socket UDP criado, aguardando broadcasts..."));
    auto found = std::make_shared<LocalNetReplyWaiter<LocalNetDiscoveryResult>>();
    QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this, &socket, found] {
        while (socket.hasPendingDatagrams()) {
            try {
                QHostAddress sender;
                // pendingDatagramSize returns -1 when nothing is pending, which must not become a
                // buffer size.
                QByteArray bytes(int(qMax<qint64>(0, socket.pendingDatagramSize())), '\0');
                const qint64 read = socket.readDatagram(bytes.data(), bytes.size(), &sender);
                if (read < 0)
                    break;
                bytes.truncate(int(read));
                const QString text = QString::fromLatin1(bytes); // one character per byte
                const QHostAddress v4(sender.toIPv4Address());
                const QString host = v4.toString();
                m_trace(QStringLiteral("[LocalNetClient] Broadcast recebido: \"%1\" de %2")
                            .arg(text.left(kAnnouncementTraceChars), host));
                if (!text.startsWith(QLatin1String(kAnnouncementPrefix)))
                    continue;
                const int port = announcedPort(text);
                m_trace(QStringLiteral("[LocalNetClient] Servidor Mesavo encontrado via broadcast: %1:%2").arg(host).arg(port));
                found->complete({host, port});
            } catch (const std::exception& e) {
                m_trace(QStringLiteral("[LocalNetClient] Erro ao processar broadcast: ") + QString::fromUtf8(e.what()));
            }
        }
    });
    QObject::connect(&socket, &QUdpSocket::errorOccurred, &socket, [this, &socket](QAbstractSocket::SocketError) {
        m_trace(QStringLiteral("[LocalNetClient] Erro no socket UDP: ") + socket.errorString());
    });
    auto wait = LocalNetReplyWaiter<LocalNetDiscoveryResult>::wait(found, m_config.listenTime);
    const std::optional<LocalNetDiscoveryResult> result = co_await std::move(wait);
    found->abandon();
    if (!result)
        m_trace(QStringLiteral("[LocalNetClient] Timeout de broadcast (%1s)").arg(m_config.listenTime.count() / 1000.0));
    // Removes the handlers first, so closing the socket cannot call back into them.
    socket.disconnect();
    socket.close();
    if (!result)
        m_trace(QStringLiteral("[LocalNetClient] Nenhum broadcast recebido"));
    co_return result;
}

// The host is taken by value because the long scan starts probes from a loop variable that is gone
// before they are awaited.
QCoro::Task<std::optional<LocalNetDiscoveryResult>> LocalNetClientDiscoveryService::tryConnectHost(
    QString host, std::chrono::milliseconds limit)
{
    ++m_probesStarted;
    m_probed.append(host);
    // The probe counts itself before the peak is taken: with three open and a peak of three, the
    // peak becomes four.
    m_mostOpen = qMax(m_mostOpen, ++m_open);
    QTcpSocket socket;
    auto opened = std::make_shared<LocalNetReplyWaiter<bool>>();
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [opened] { opened->complete(true); });
    // A refused connection ends the wait at once instead of using up the limit.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &socket,
                     [opened](QAbstractSocket::SocketError) { opened->complete(false); });
    socket.connectToHost(host, m_config.probePort);
    auto wait = LocalNetReplyWaiter<bool>::wait(opened, limit);
    const std::optional<bool> ok = co_await std::move(wait);
    opened->abandon();
    socket.disconnect();
    socket.abort();
    --m_open;
    // A timeout leaves no value and an error gives false; both mean no host here.
    if (ok.value_or(false))
        co_return LocalNetDiscoveryResult{host, int(m_config.probePort)};
    co_return std::nullopt;
}

QCoro::Task<std::optional<LocalNetDiscoveryResult>> LocalNetClientDiscoveryService::scanNetwork(bool longScan)
{
    try {
        const QHostAddress own = m_interfaces.firstIpv4();
        if (own.isNull())
            co_return std::nullopt;
        const QString ownText = own.toString();
        const auto subnet = extractSubnet(ownText);
        if (!subnet)
            co_return std::nullopt;
        // One probe at a time, so with nobody answering this pass can last about twelve times
        // priorityProbeLimit.
        for (const QString& host : buildPriorityHosts(ownText, *subnet)) {
            auto probe = tryConnectHost(host, m_config.priorityProbeLimit);
            if (auto found = co_await std::move(probe))
                co_return found;
        }
        if (!longScan)
            co_return std::nullopt;
        const QList<int>& skipped = prioritySuffixes();
        // With a batchSize of 50 the ranges are 1-50, 51-100 and so on up to 251-254. The size
        // must be positive, or first would never advance.
        for (int first = 1; first <= 254; first += m_config.batchSize) {
            const int last = qMin(254, first + m_config.batchSize - 1);
            std::vector<QCoro::Task<std::optional<LocalNetDiscoveryResult>>> batch;
            for (int octet = first; octet <= last; ++octet) {
                const QString host = *subnet + QLatin1Char('.') + QString::number(octet);
                if (skipped.contains(octet) || host == ownText)
                    continue;
                // The probe starts connecting as soon as it is called, so a whole batch runs side
                // by side.
                batch.push_back(tryConnectHost(host, m_config.batchProbeLimit));
            }
            std::optional<LocalNetDiscoveryResult> firstFound;
            // Every probe is awaited even after a hit, so none is still running when the batch is
            // destroyed. If several hosts answer, the lowest octet wins, not the fastest.
            for (auto& probe : batch) {
                auto found = co_await std::move(probe);
                if (found && !firstFound)
                    firstFound = found;
            }
            if (firstFound)
                co_return firstFound;
        }
    } catch (...) {
    }
    // A failure during the scan also ends here as no result, so discoverHost can still return an
    // announcement.
    co_return std::nullopt;
}

} // namespace mesavo::lan
