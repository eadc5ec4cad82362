#pragma once

#include "models/garcom_client_info.h"
#include "models/product.h"
#include "models/support_ticket.h"

#include <QList>

namespace mesavo {

// What needs attention now: stock, waiters awaiting approval, tickets with a new reply.
struct OperationalAlertsSummary {
    QList<Product> stockAlerts;
    QList<GarcomClientInfo> pendingWaiterDevices;
    QList<SupportTicket> supportTickets; // a copy, chosen by the caller

    bool hasAlerts() const
    {
        return !stockAlerts.isEmpty() || !pendingWaiterDevices.isEmpty() || !supportTickets.isEmpty();
    }
};

// Stock alerts only with stock control on: tracked products below 1, or at or under a positive threshold;
// out-of-stock first, then by name in lower case. Devices: pending ones by display name in lower case.
OperationalAlertsSummary buildOperationalAlertsSummary(const QList<GarcomClientInfo>& waiterConnections,
                                                       bool stockControlEnabled, const QList<Product>& products,
                                                       const QList<SupportTicket>& supportTickets);

} // namespace mesavo
