#pragma once

// The machine's network interfaces as the waiters' network sees them: in the system's order, each with its
// IPv4 addresses, loopback and link-local addresses left out. Tests pass their own lists.

#include <QHostAddress>
#include <QList>
#include <QString>

namespace mesavo::lan {

struct LocalNetInterface {
    QString name;
    QList<QHostAddress> ipv4Addresses;
};

class LocalNetInterfaceSource {
public:
    virtual ~LocalNetInterfaceSource() = default;
    virtual QList<LocalNetInterface> interfaces() const = 0;

    // The first IPv4 address listed, in interface and then address order; none without one.
    QHostAddress firstIpv4() const;
};

// The system's interfaces through QNetworkInterface. Only interfaces that are up and running are listed, so
// a container or virtual bridge without carrier is not taken for the store's network.
class SystemNetInterfaceSource : public LocalNetInterfaceSource {
public:
    QList<LocalNetInterface> interfaces() const override;
};

// A fixed list.
class FixedNetInterfaceSource : public LocalNetInterfaceSource {
public:
    explicit FixedNetInterfaceSource(QList<LocalNetInterface> list) : m_list(std::move(list)) {}
    QList<LocalNetInterface> interfaces() const override { return m_list; }

private:
    QList<LocalNetInterface> m_list;
};

} // namespace mesavo::lan
