/*
 * Lists the machine's IPv4 addresses by interface and picks the first one. The choice builds on
 * the virtual interfaces(), so it works the same on the system's list and on a fixed one.
 */
#include "lan/local_net_interfaces.h"

#include <QNetworkInterface>

namespace mesavo::lan {

QHostAddress LocalNetInterfaceSource::firstIpv4() const
{
    // Loopback is the source's to leave out: tests hand in a loopback address on purpose.
    for (const auto& iface : interfaces())
        for (const auto& address : iface.ipv4Addresses)
            if (address.protocol() == QAbstractSocket::IPv4Protocol)
                return address;
    // A null QHostAddress stands for no address.
    return {};
}

QList<LocalNetInterface> SystemNetInterfaceSource::interfaces() const
{
    QList<LocalNetInterface> out;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        LocalNetInterface entry{iface.name(), {}};
        for (const QNetworkAddressEntry& a : iface.addressEntries()) {
            const QHostAddress ip = a.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal())
                continue;
            entry.ipv4Addresses.append(ip);
        }
        // An interface left with no address, for example one that has just IPv6, is dropped, so
        // each listed entry holds at least one.
        if (!entry.ipv4Addresses.isEmpty())
            out.append(entry);
    }
    return out;
}

} // namespace mesavo::lan
