/*
 * Installs restored data in the running state, moving the collections into their stores and then
 * copying the settings. Saves are allowed again only once everything is in place, and the
 * listeners are told last, so they never read a mix of old and restored values.
 */
#include "state/app_state.h"

#include "models/localization_preferences.h"
#include "state/store/collection_write_guard.h"

namespace mesavo {

void AppState::adoptRestoredData(RestoredStateData data)
{
    m_catalog.categories = std::move(data.categories);
    m_catalog.products = std::move(data.products);
    m_tables.tables = std::move(data.tables);
    m_catalog.productionSectors = std::move(data.sectors);
    // What was kept from before an injection belongs to the replaced catalogue, so it is dropped
    // along with it.
    m_catalog.categoriesBeforeInjection.reset();
    m_catalog.sectorsBeforeInjection.reset();
    m_orders.orders = std::move(data.orders);
    m_orders.items = std::move(data.items);
    m_orderNumbers.replaceInMemory(data.counters);
    m_cash.sessions.clear();
    // Each session gets a new shared pointer; code still holding an old pointer keeps the old
    // session.
    for (auto& session : data.cashSessions)
        m_cash.sessions.append(std::make_shared<CashSession>(std::move(session)));
    m_catalog.priceHistory = std::move(data.priceHistory);
    m_runtime.applyLoadedServiceFeeConfig(data.serviceFeeConfig);
    const GlobalsData& g = data.globals;
    m_runtime.enableStockControl = g.enableStockControl;
    m_runtime.allowNegativeStock = g.allowNegativeStock;
    m_runtime.minNegativeStock = g.minNegativeStock;
    m_runtime.minNegativeWeightStock = g.minNegativeWeightStock;
    m_runtime.allowDeleteOpenOrders = g.allowDeleteOpenOrders;
    m_runtime.allowDeleteClosedOrders = g.allowDeleteClosedOrders;
    m_runtime.hideCashScreen = g.hideCashScreen;
    m_runtime.closedOrdersRetentionHours = g.closedOrdersRetentionHours;
    // An absent optional keeps the current value, here and below: without a team m_team stays as
    // it is, while a present but empty team replaces it.
    if (data.team)
        m_team = std::move(*data.team);
    if (data.waiterPaymentsEnabled)
        m_runtime.waiterPaymentsEnabled = *data.waiterPaymentsEnabled;
    if (data.businessCurrencyCode) {
        m_runtime.businessCurrencyCode = *data.businessCurrencyCode;
        // The code lives both in the runtime store and in the static localization preferences, so
        // the two are changed together.
        LocalizationPreferences::setCurrentCurrencyCode(*data.businessCurrencyCode);
    }
    if (data.appLocaleCode) {
        m_runtime.appLocaleCode = *data.appLocaleCode;
        LocalizationPreferences::setCurrentLocaleCode(*data.appLocaleCode);
    }
    // Storage now holds exactly this data: saves over it are safe again.
    collectionWriteGuard(m_store).lift();
    notify();
    m_sync.emitOrderChange();
    m_sync.emitMenuChange();
    m_sync.emitCustomerChange();
}

} // namespace mesavo
