/*
 * Relays the host's status, last error and waiters to the orders page, and falls back to stopped,
 * no error and an empty list without a service.
 */
#include "orders/board/orders_lan_status.h"

#include "lan/local_net_service.h"

namespace mesavo {

OrdersLanStatus::OrdersLanStatus(lan::LocalNetService* service, QObject* parent) : QObject(parent), m_service(service)
{
    if (!service)
        return;
    connect(service, &lan::LocalNetService::statusChanged, this, &OrdersLanStatus::statusChanged);
    // Listeners get no data with this signal and read the new list through getClients().
    connect(service, &lan::LocalNetService::clientsChanged, this, [this] { Q_EMIT clientsChanged(); });
}

// The QPointer turns null when the service is destroyed, so this can change from true to false
// during the object's life.
bool OrdersLanStatus::hasHost() const { return !m_service.isNull(); }

lan::GarcomHostStatus OrdersLanStatus::status() const
{
    return m_service ? m_service->status() : lan::GarcomHostStatus::stopped;
}

std::optional<QString> OrdersLanStatus::error() const { return m_service ? m_service->lastError() : std::nullopt; }

QList<GarcomClientInfo> OrdersLanStatus::getClients() const
{
    QList<GarcomClientInfo> clients;
    if (!m_service)
        return clients;
    for (const auto& entry : m_service->getClients())
        clients.append(entry.toInfo());
    return clients;
}

} // namespace mesavo
