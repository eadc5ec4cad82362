#pragma once

#include "lan/local_net_platform.h"

#include <QHostAddress>
#include <QObject>
#include <chrono>
#include <memory>

class QTimer;
class QUdpSocket;

namespace mesavo::lan {

// Tells terminals where the host is: "MESAVO_HOST:<port>" every interval, the first one an interval after
// the start. The target is configurable so tests announce on loopback, never on a real network.
class LocalNetUdpBroadcastService : public QObject {
    Q_OBJECT
public:
    struct Target {
        QHostAddress address = QHostAddress(QHostAddress::Broadcast);
        quint16 port = 43211;
        std::chrono::milliseconds interval{2000};
    };

    explicit LocalNetUdpBroadcastService(QObject* parent = nullptr);
    ~LocalNetUdpBroadcastService() override;

    void setTarget(const Target& target) { m_target = target; }
    const Target& target() const { return m_target; }

    // Never throws: a socket that cannot be bound is logged and the host runs without announcements.
    void start(const LogSink& log, bool enabled, quint16 httpPort);
    void stop();
    bool isRunning() const { return m_timer != nullptr; }

    static QByteArray buildAnnouncementMessage(quint16 port);

private:
    Target m_target;
    QUdpSocket* m_socket = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace mesavo::lan
