/*
 * Fills the context with the program's own interface source, firewall service and analytics, and
 * implements the TCP probe that it hands to the screens.
 */
#include "server/lan_admin_context.h"

#include "analytics/app_analytics_port.h"
#include "shell/desktop_scope.h"

#include <QCoroAbstractSocket>
#include <QTcpSocket>

namespace mesavo::ui {

LanAdminContext LanAdminContext::fromScope(const DesktopScope& scope)
{
    LanAdminContext context;
    context.interfaces = std::make_shared<lan::SystemNetInterfaceSource>();
    context.portProbe = [](QString address, quint16 port) { return probeTcpPort(std::move(address), port); };
    context.firewall = std::make_shared<lan::DesktopFirewallService>();
    context.analytics = scope.services.analytics;
    return context;
}

// QHostAddress parses numeric addresses only, so a host name is not looked up. The address comes
// by value because the coroutine frame must own it while suspended.
QCoro::Task<bool> LanAdminContext::probeTcpPort(QString address, quint16 port, int limitMs)
{
    QTcpSocket socket;
    auto connecting = qCoro(socket).connectToHost(QHostAddress(address), port, QIODevice::ReadWrite,
                                                  std::chrono::milliseconds(limitMs));
    const bool connected = co_await std::move(connecting);
    socket.abort();
    co_return connected;
}

} // namespace mesavo::ui
