/*
 * Sorts the machine's IPv4 addresses into private and other ones and sums up how the host can be
 * reached. LocalServerDiagnostics::read first filters the reported interfaces, then picks the
 * primary address, collects the endpoints and chooses a hint, each step using what the earlier
 * ones left in the result.
 */
#include "lan/admin/local_server_diagnostics.h"

namespace mesavo::lan {

bool isPrivateIpv4(const QString& address)
{
    // Empty parts are kept by split, so "10..0.1" has four parts but fails on the empty one.
    const QStringList parts = address.split(u'.');
    if (parts.size() != 4)
        return false;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    if (values[0] == 10)
        return true;
    if (values[0] == 172 && values[1] >= 16 && values[1] <= 31)
        return true;
    return values[0] == 192 && values[1] == 168;
}

bool isWifiLikeInterface(const QString& name)
{
    const QString lower = name.toLower();
    for (const char* fragment : {"wlan", "wifi", "wl", "ap"})
        if (lower.contains(QLatin1String(fragment)))
            return true;
    return false;
}

// Takes plain system order, without the preference for Wi-Fi that read has.
std::optional<QString> firstPrivateIpv4(const QList<LocalNetInterface>& interfaces)
{
    for (const auto& iface : interfaces)
        for (const auto& address : iface.ipv4Addresses) {
            if (address.isLoopback())
                continue;
            const QString text = address.toString();
            if (isPrivateIpv4(text))
                return text;
        }
    return std::nullopt;
}

LocalServerDiagnostics LocalServerDiagnostics::read(const QList<LocalNetInterface>& reported, GarcomHostStatus status,
                                                    quint16 boundPort, std::optional<QString> lastError)
{
    LocalServerDiagnostics d;
    d.status = status;
    // Set before the endpoints are built, since they carry this port.
    d.port = status == GarcomHostStatus::running ? boundPort : kDesktopServerPort;
    d.lastError = std::move(lastError);
    for (const auto& iface : reported) {
        LocalInterfaceInfo info;
        info.name = iface.name;
        for (const auto& address : iface.ipv4Addresses)
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                info.addresses.append(address.toString());
        if (info.addresses.isEmpty())
            continue;
        info.isWifiLike = isWifiLikeInterface(info.name);
        d.interfaces.append(info);
    }

    for (const auto& info : d.interfaces) {
        if (!info.isWifiLike)
            continue;
        for (const auto& address : info.addresses)
            if (isPrivateIpv4(address)) {
                d.primaryAddress = address;
                break;
            }
        // The break above leaves only the inner loop; this one stops later interfaces from
        // replacing the address.
        if (d.primaryAddress)
            break;
    }
    bool anyWifi = false;
    for (const auto& info : d.interfaces) {
        anyWifi = anyWifi || info.isWifiLike;
        for (const auto& address : info.addresses)
            if (isPrivateIpv4(address)) {
                if (!d.primaryAddress)
                    d.primaryAddress = address;
                d.endpoints.append(QStringLiteral("ws://%1:%2").arg(address).arg(d.port));
            }
    }

    // The first case that holds wins. Interfaces without a usable address were dropped above, so a
    // Wi-Fi one without any counts as no Wi-Fi.
    if (d.interfaces.isEmpty())
        d.hint = LocalServerHint::noIpv4;
    else if (!anyWifi)
        d.hint = LocalServerHint::noWifi;
    else if (d.primaryAddress && d.primaryAddress->startsWith(QLatin1String("10.0.2.")))
        d.hint = LocalServerHint::emulatorAddress;
    else if (!d.primaryAddress)
        d.hint = LocalServerHint::noPrivateAddress;
    return d;
}

} // namespace mesavo::lan
