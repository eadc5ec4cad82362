/*
 * Announces the host's port over UDP at a fixed interval so that terminals on the network can find
 * it. start() opens a socket and a timer that sends the same datagram on every tick, and stop()
 * tears both down; the two exist together or not at all.
 */
#include "lan/local_net_udp_broadcast_service.h"

#include "lan/local_net_protocol.h"
#include "lan/local_net_trace.h"

#include <QDebug>
#include <QTimer>
#include <QUdpSocket>

namespace mesavo::lan {

LocalNetUdpBroadcastService::LocalNetUdpBroadcastService(QObject* parent) : QObject(parent) {}

LocalNetUdpBroadcastService::~LocalNetUdpBroadcastService() { stop(); }

QByteArray LocalNetUdpBroadcastService::buildAnnouncementMessage(quint16 port)
{
    return LocalNetProtocol::buildAnnouncement(port);
}

void LocalNetUdpBroadcastService::start(const LogSink& log, bool enabled, quint16 httpPort)
{
    if (!enabled)
        return;
    // Clears an earlier run first, so a second start neither leaks its socket nor leaves two
    // timers announcing.
    stop();
    auto* socket = new QUdpSocket(this);
    // Port 0 lets the system pick a free sending port; the port in m_target is the destination.
    if (!socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        // Copied before the delete, because the text comes from the socket.
        const QString error = socket->errorString();
        delete socket;
        log(QStringLiteral("⚠️ Falha ao iniciar broadcast UDP: ") + error);
        localNetTrace(QStringLiteral("[LocalNetUdpBroadcastService] ❌ Erro no broadcast: ") + error);
        return;
    }
    m_socket = socket;
    log(QStringLiteral("📡 Broadcast UDP ativo (porta %1)").arg(m_target.port));
    m_timer = new QTimer(this);
    m_timer->setInterval(m_target.interval);
    // Built once and captured by value, so a changed port is announced only after another start().
    const QByteArray message = buildAnnouncementMessage(httpPort);
    connect(m_timer, &QTimer::timeout, this, [this, message] {
        if (m_socket)
            m_socket->writeDatagram(message, m_target.address, m_target.port);
    });
    // The first datagram leaves after one full interval, not at once.
    m_timer->start();
}

// May be called repeatedly or before any start: the pointers are null then and nothing happens.
// The timer goes first, so no tick can find a closed socket.
void LocalNetUdpBroadcastService::stop()
{
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
    }
    if (m_socket) {
        m_socket->close();
        delete m_socket;
        m_socket = nullptr;
    }
}

} // namespace mesavo::lan
