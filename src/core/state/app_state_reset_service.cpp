/*
 * Clears the caller's stores in place, then erases the matching stored data through short-lived
 * repositories over one shared preference store. The erasures are separate calls, so one that
 * throws keeps those after it from running. Nothing here notifies listeners, which is left to the
 * caller.
 */
#include "state/app_state_reset_service.h"

#include "state/store/global_settings.h"
#include "state/orders/orders_repository.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

namespace mesavo {

void AppStateResetService::clearMenuData(CatalogStateStore& catalog)
{
    catalog.categories.clear();
    catalog.products.clear();
    catalog.priceHistory.clear();
    SharedPrefsCatalogPersistence persistence(m_store);
    persistence.saveCategoryOrders({});
    persistence.saveProducts({});
    AppStatePreferencesService(m_store).removePriceHistory();
}

void AppStateResetService::clearSalesData(TablesStateStore& tables, OrdersStateStore& orders)
{
    // Only the orders on the tables go; the table list itself stays, unlike in resetAllData.
    tables.orders.clear();
    orders.orders.clear();
    orders.items.clear();
    OrdersRepository(m_store).removeAll();
}

void AppStateResetService::clearCashSessionsData(CashStateStore& cash)
{
    cash.sessions.clear();
    CashSessionsRepository(m_store).removeAll();
}

void AppStateResetService::resetAllData(CatalogStateStore& catalog, TablesStateStore& tables, OrdersStateStore& orders,
                                        CashStateStore& cash)
{
    // All the lists are emptied before the first store call, so a throw from the store cannot
    // leave memory half cleared.
    catalog.categories.clear();
    catalog.products.clear();
    tables.tables.clear();
    tables.orders.clear();
    orders.orders.clear();
    orders.items.clear();
    cash.sessions.clear();
    catalog.priceHistory.clear();
    SharedPrefsCatalogPersistence(m_store).clearAll();
    OrdersRepository(m_store).removeAll();
    CashSessionsRepository(m_store).removeAll();
    AppStatePreferencesService(m_store).removePriceHistory();
}

} // namespace mesavo
