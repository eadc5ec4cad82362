#pragma once

#include "lan/local_net_types.h"
#include "models/garcom_client_info.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace mesavo::lan {
class LocalNetService;
}

namespace mesavo {

// The waiters' host as the orders page reads it: its status (with the last error) and the connected
// waiters. Without a host it reads as stopped with nobody connected.
class OrdersLanStatus : public QObject {
    Q_OBJECT
public:
    explicit OrdersLanStatus(lan::LocalNetService* service, QObject* parent = nullptr);

    bool hasHost() const;
    lan::GarcomHostStatus status() const;
    std::optional<QString> error() const;
    QList<GarcomClientInfo> getClients() const;

Q_SIGNALS:
    void statusChanged(mesavo::lan::GarcomHostStatus status);
    void clientsChanged();

private:
    QPointer<lan::LocalNetService> m_service;
};

} // namespace mesavo
