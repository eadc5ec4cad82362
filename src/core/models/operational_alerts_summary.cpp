/*
 * Picks the stock and waiter-device alerts out of the full lists it is given and sorts each of
 * them. The support tickets pass through unfiltered and in the caller's order.
 */
#include "models/operational_alerts_summary.h"

#include <algorithm>

namespace mesavo {

OperationalAlertsSummary buildOperationalAlertsSummary(const QList<GarcomClientInfo>& waiterConnections,
                                                       bool stockControlEnabled, const QList<Product>& products,
                                                       const QList<SupportTicket>& supportTickets)
{
    OperationalAlertsSummary summary;
    if (stockControlEnabled) {
        for (const Product& p : products) {
            if (!p.stockTracking)
                continue;
            // A threshold of 0 or less turns the low-stock warning off, leaving only the test for
            // stock below 1.
            const bool low = p.lowStockThreshold > 0 && p.stock > 0 && p.stock <= p.lowStockThreshold;
            if (p.stock < 1 || low)
                summary.stockAlerts.append(p);
        }
        // When just one of the two is out of stock, that one goes first; otherwise the lower-cased
        // names decide. Products with equal names keep the order of the input list.
        std::stable_sort(summary.stockAlerts.begin(), summary.stockAlerts.end(), [](const Product& a, const Product& b) {
            const bool aOut = a.stock <= 0;
            const bool bOut = b.stock <= 0;
            if (aOut != bOut)
                return aOut;
            return a.name.toLower() < b.name.toLower();
        });
    }
    for (const GarcomClientInfo& c : waiterConnections) {
        if (c.state == GarcomConnectionState::pending)
            summary.pendingWaiterDevices.append(c);
    }
    std::stable_sort(summary.pendingWaiterDevices.begin(), summary.pendingWaiterDevices.end(),
                     [](const GarcomClientInfo& a, const GarcomClientInfo& b) {
                         return a.displayName().toLower() < b.displayName().toLower();
                     });
    summary.supportTickets = supportTickets;
    return summary;
}

} // namespace mesavo
