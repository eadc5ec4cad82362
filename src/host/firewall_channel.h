#pragma once

#include "engine/method_channel.h"
#include "firewall/firewall_service.h"

#include <QObject>
#include <QThreadPool>
#include <memory>

namespace mesavo::host {

// The channel "mesavo/desktop_firewall": "status" and "allowPrivateNetwork". The checks run on a worker
// thread, one call at a time in the order they came; each call is answered once, on the UI thread.
class FirewallChannel : public QObject {
public:
    static constexpr const char* kChannel = "mesavo/desktop_firewall";
    static constexpr const char* kDeniedMessage = "A autorizacao de administrador foi cancelada.";
    static constexpr const char* kFailedMessage = "Nao foi possivel configurar o firewall do Linux.";

    FirewallChannel(engine::Messenger* messenger, std::shared_ptr<firewall::FirewallService> service);
    ~FirewallChannel() override;

    // The reply map: "state" is "configured" when both ports are open, else fallbackState.
    static QVariantMap statusMap(const QString& fallbackState, const firewall::PortStatus& status);

private:
    void handle(const engine::MethodCall& call, engine::MethodResult result);
    void runOffThread(std::function<engine::MethodReply()> work, engine::MethodResult result);

    engine::MethodChannel m_channel;
    std::shared_ptr<firewall::FirewallService> m_service;
    QThreadPool m_pool;
};

} // namespace mesavo::host
