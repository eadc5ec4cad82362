#pragma once

#include "state/orders_repository.h"
#include "state/shared_prefs_catalog_persistence.h"

namespace mesavo {

// Legacy table orders in memory: table id → order.
using LegacyOrdersByTable = QHash<QString, std::shared_ptr<Order>>;

// How every facade persists orders: "orders_v1", "generic_orders_v1" and "generic_order_items_v1" land
// together in one transaction.
class AppStatePersistenceService {
public:
    explicit AppStatePersistenceService(PreferenceStore& store) : m_store(store) {}

    static QList<PersistedOrder> toPersisted(const LegacyOrdersByTable& legacyOrders);
    void persistOrders(const LegacyOrdersByTable& legacyOrders, const QList<GenericOrderPtr>& orders,
                       const OrderItemsById& items);

private:
    PreferenceStore& m_store;
};

} // namespace mesavo
