#pragma once

#include "state/cash/cash_state_store.h"
#include "state/catalog/catalog_state_store.h"
#include "state/orders/orders_state_store.h"
#include "state/store/preference_store.h"
#include "state/orders/tables_state_store.h"

namespace mesavo {

// Erases one kind of data, first in memory, then in the store. A store failure reaches the caller with
// memory already emptied. Nothing else is touched: settings, sectors, customers, couriers, payment methods,
// the team, the mode and the waiter marks stay.
class AppStateResetService {
public:
    explicit AppStateResetService(PreferenceStore& store) : m_store(store) {}

    // Categories and products are saved empty (the keys stay, holding empty values); the price history
    // key is removed.
    void clearMenuData(CatalogStateStore& catalog);
    // Table orders, orders and lines; "orders_v1" stays in the store.
    void clearSalesData(TablesStateStore& tables, OrdersStateStore& orders);
    void clearCashSessionsData(CashStateStore& cash);
    // Everything above plus the tables and the stock switch key.
    void resetAllData(CatalogStateStore& catalog, TablesStateStore& tables, OrdersStateStore& orders, CashStateStore& cash);

private:
    PreferenceStore& m_store;
};

} // namespace mesavo
