#pragma once

#include "lan/admin/desktop_firewall_service.h"
#include "lan/local_net_interfaces.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

namespace mesavo {
class AppAnalyticsPort;
}

namespace mesavo::ui {

struct DesktopScope;

// What the waiters' network screens are built with besides the scope. The program's comes from fromScope;
// tests start the host on a free loopback port, list their own interfaces and probe 127.0.0.1.
struct LanAdminContext {
    // The port the screens start the host on; their texts keep 43210.
    quint16 port = 43210;
    std::shared_ptr<const lan::LocalNetInterfaceSource> interfaces;
    // "Testar porta": whether a TCP connection to the address and port opens within the limit.
    std::function<QCoro::Task<bool>(QString address, quint16 port)> portProbe;
    std::shared_ptr<lan::DesktopFirewallService> firewall;
    std::shared_ptr<AppAnalyticsPort> analytics;

    static LanAdminContext fromScope(const DesktopScope& scope);
    // A QTcpSocket that connects and closes at once; false on a socket error or after limitMs.
    static QCoro::Task<bool> probeTcpPort(QString address, quint16 port, int limitMs = 3000);
};

} // namespace mesavo::ui
