#pragma once

// Whether the two inbound rules of the waiters' ports exist, asked of the host executable over its method
// channel, and their creation on the operator's request. Every answer, the channel's own failures
// included, becomes one status; only failures of other kinds reach the caller.

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <optional>

namespace mesavo::engine {
class Messenger;
}

namespace mesavo::lan {

inline constexpr const char* kDesktopFirewallChannel = "mesavo/desktop_firewall";

enum class DesktopFirewallState { configured, missing, denied, unsupported, failed };

struct DesktopFirewallStatus {
    DesktopFirewallState state = DesktopFirewallState::missing;
    bool tcpAllowed = false;
    bool udpAllowed = false;
    std::optional<QString> message;

    // Readiness is the two flags, never the state: "allowPrivateNetwork" answers configured whatever they say.
    bool portsOpen() const { return tcpAllowed && udpAllowed; }
    static DesktopFirewallStatus unsupported() { return {DesktopFirewallState::unsupported, false, false, std::nullopt}; }
    bool operator==(const DesktopFirewallStatus&) const = default;
};

class DesktopFirewallService {
public:
    // None: the application messenger, where the host answers the channel.
    explicit DesktopFirewallService(engine::Messenger* messenger = nullptr);
    virtual ~DesktopFirewallService() = default;

    virtual QCoro::Task<DesktopFirewallStatus> check();
    // The host shows its elevation prompt and answers when the rules are made; no time limit here.
    virtual QCoro::Task<DesktopFirewallStatus> allowPrivateNetwork();

    // The reply map as either method answers it; a reply that is no map at all is missing.
    static DesktopFirewallStatus fromReply(const QVariant& reply);

private:
    engine::Messenger* messenger() const;
    engine::Messenger* m_messenger;
};

} // namespace mesavo::lan
