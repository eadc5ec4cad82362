#pragma once

// The synthetic year written into a store as the program keeps it: catalogue, orders and cash sessions.
// Each bench adds what else its screens read (customers, couriers, the team).

#include "../tests/support/synthetic_year.h"

#include "state/orders/orders_repository.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

namespace mesavo::bench {

inline void writeYear(PreferenceStore& store, const test::SyntheticYear& year)
{
    SharedPrefsCatalogPersistence catalog(store);
    catalog.saveProducts(year.products);
    catalog.saveCategoryOrders(year.categories);
    OrdersRepository(store).saveNow(year.orders, year.items);
    QList<CashSession> sessions;
    for (const auto& s : year.sessions)
        sessions.append(*s);
    CashSessionsRepository(store).save(sessions);
}

} // namespace mesavo::bench
