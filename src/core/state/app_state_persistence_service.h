#pragma once

#include "state/orders/orders_repository.h"
#include "state/store/global_settings.h"
#include "state/runtime_state_store.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <functional>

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
    // The same writes added to a batch; call the returned function once the batch is committed.
    std::function<void()> addOrdersToBatch(PreferenceBatch& batch, const LegacyOrdersByTable& legacyOrders,
                                           const QList<GenericOrderPtr>& orders, const OrderItemsById& items);
    // Writes "service_fee_config_v1". A failure is traced (with a trace function) or logged, then rethrown.
    static void persistServiceFeeConfig(const RuntimeStateStore& runtime, AppStatePreferencesService& preferences,
                                        const std::function<void(const QString&)>& trace = {});

private:
    PreferenceStore& m_store;
};

} // namespace mesavo
