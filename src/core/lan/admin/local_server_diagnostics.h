#pragma once

// What the operator's screens read of this machine's network: which addresses are private, which interfaces
// look like Wi-Fi, the address the waiters should use, the host's endpoints and one warning about setups in
// which phones will not reach the host.

#include "lan/local_net_interfaces.h"
#include "lan/local_net_types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo::lan {

inline constexpr quint16 kDesktopServerPort = 43210;

// 10/8, 172.16/12 and 192.168/16 by the first two parts; the text must have four parts that all read as
// integers. The server page and the diagnostics share this one rule.
bool isPrivateIpv4(const QString& address);
// "wlan", "wifi", "wl" or "ap" anywhere in the lower-cased name.
bool isWifiLikeInterface(const QString& name);

// The first private IPv4 address, interfaces and addresses in the system's order; none without one.
std::optional<QString> firstPrivateIpv4(const QList<LocalNetInterface>& interfaces);

struct LocalInterfaceInfo {
    QString name;
    QStringList addresses; // IPv4, no loopback, reported order; never empty
    bool isWifiLike = false;
    bool operator==(const LocalInterfaceInfo&) const = default;
};

enum class LocalServerHint { none, noIpv4, noWifi, emulatorAddress, noPrivateAddress };

struct LocalServerDiagnostics {
    GarcomHostStatus status = GarcomHostStatus::stopped;
    quint16 port = kDesktopServerPort;
    std::optional<QString> primaryAddress;
    QStringList endpoints;
    QList<LocalInterfaceInfo> interfaces;
    LocalServerHint hint = LocalServerHint::none;
    std::optional<QString> lastError;

    // The port is the bound one only while the host runs.
    static LocalServerDiagnostics read(const QList<LocalNetInterface>& reported, GarcomHostStatus status,
                                       quint16 boundPort, std::optional<QString> lastError);
};

} // namespace mesavo::lan
