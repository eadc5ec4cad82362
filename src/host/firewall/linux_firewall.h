#pragma once

#include "firewall/command_runner.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace mesavo::host::firewall {

// The firewall that decides over inbound traffic on this machine, in the order they are looked for.
enum class FirewallKind { none, firewalld, ufw, nftables };
QString toStorage(FirewallKind kind);
std::optional<FirewallKind> kindFromStorage(const QString& text);

// One port of the waiters' network and the name its rule carries where the firewall keeps names.
struct PortRule {
    const char* protocol;
    int port;
    const char* displayName;
};
inline constexpr std::array<PortRule, 2> kLanPortRules{{
    {"tcp", 43210, "Mesavo Desktop TCP 43210"},
    {"udp", 43211, "Mesavo Desktop UDP 43211"},
}};
// The private IPv4 networks; the rules admit these sources only, never the whole internet.
inline constexpr std::array<const char*, 3> kPrivateSourceRanges{"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16"};

inline constexpr int kCheckTimeoutMs = 10000;
inline constexpr int kChangeTimeoutMs = 60000;

struct PortStatus {
    bool tcpAllowed = false;
    bool udpAllowed = false;
    bool operator==(const PortStatus&) const = default;
};

// Which firewall is active, found without any special rights.
FirewallKind detectFirewall(CommandRunner& runner);
// Whether each port is let in from the private networks; none when the rules cannot be read with this
// process's rights (ufw's rules file and the nftables rule set are the administrator's). With no firewall
// both ports are open. A check that runs out of time counts as not allowed.
std::optional<PortStatus> readPorts(FirewallKind kind, CommandRunner& runner);
// The same, with rules that cannot be read counting as not allowed.
PortStatus measurePorts(FirewallKind kind, CommandRunner& runner);
// What this process can see of the firewall's own state without any rights: it changes whenever the rules
// may have changed (ufw's rule and settings files; for nftables, whose rules the helper adds to the running
// set only, the boot, the service's last start and its configuration file). Empty for the kinds whose rules
// are readable without rights.
QString firewallStateStamp(FirewallKind kind, CommandRunner& runner);
// Adds what is missing for the private networks only. Needs the rights to change the firewall.
bool applyPrivateNetworkRules(FirewallKind kind, CommandRunner& runner, QString* error);

// The report that the privileged helper prints for the host, and its reading.
QByteArray formatPortReport(const PortStatus& status);
std::optional<PortStatus> parsePortReport(const QByteArray& output);

} // namespace mesavo::host::firewall
