#pragma once

#include "models/cash_session.h"
#include "models/category.h"
#include "models/product.h"
#include "models/production_sector.h"
#include "models/waiter_commission_member.h"
#include "state/app_mode_manager.h"
#include "state/store/global_settings.h"
#include "state/orders/order_number_service.h"
#include "state/orders/orders_repository.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <QList>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// Everything the main load produced, in the order it is installed.
struct AppStateInitializationSnapshot {
    GlobalsData globals;
    bool waiterPaymentsEnabled = true;
    std::optional<Json> serviceFeeConfig;
    std::optional<LocalDateTime> setupWizardCompletedAt;
    QList<Category> categories;
    QList<Product> products;
    QList<DiningTable> tables;
    QList<PersistedOrder> legacyOrders; // rebuilt into table orders by the state (needs the catalogue's texts)
    QList<PriceHistory> priceHistory;
    OrdersSnapshot orders;
    QList<CashSession> cashSessions;
    std::optional<QString> appLocaleCode;
    std::optional<QString> businessCurrencyCode;
};

// The setters through which a snapshot reaches the stores; the state binds them. Unset setters are skipped.
struct AppStateInitializationTarget {
    std::function<void(const GlobalsData&)> setGlobals;
    std::function<void(bool waiterPaymentsEnabled, const std::optional<Json>& serviceFeeConfig)> setPreferences;
    std::function<void(const std::optional<LocalDateTime>&)> setSetupWizardCompletedAt;
    std::function<void(const QList<Category>&, const QList<Product>&)> setCatalog;
    std::function<void(const QList<DiningTable>&, const QList<PersistedOrder>&)> setLegacy;
    std::function<void(const QList<PriceHistory>&)> setPriceHistory;
    std::function<void(const OrdersSnapshot&)> setOrders;
    std::function<void(const QList<CashSession>&)> setCashSessions;
    // Also makes them the current codes of the locale rules.
    std::function<void(const std::optional<QString>& locale, const std::optional<QString>& currency)> setLocaleAndCurrency;
    std::function<void()> markLoaded;
    std::function<void()> notify;

    // Binds the runtime store's values (globals, preferences, setup mark, codes) and the loaded flag.
    void bindRuntimeStore(RuntimeStateStore& runtime);
};

// The start-up load: every step falls back on its own and a failure outside them (a global setting stored with
// another type) keeps the defaults. Either way, once something could not be read every save over the stored
// collections is refused until a restore or a reset, so an empty state cannot overwrite the store.
class AppStateInitializationService {
public:
    explicit AppStateInitializationService(PreferenceStore& store) : m_store(store) {}

    // The mode first, then the load.
    QCoro::Task<> initialize(AppModeManager& modeManager, AppStateInitializationTarget target,
                             QList<Category> categoriesInMemory = {}, QList<Product> productsInMemory = {},
                             QList<DiningTable> tablesInMemory = {});
    // Loads and installs; in every case marks loaded and notifies.
    QCoro::Task<> loadInto(AppStateInitializationTarget target, QList<Category> categoriesInMemory = {},
                           QList<Product> productsInMemory = {}, QList<DiningTable> tablesInMemory = {});
    QCoro::Task<AppStateInitializationSnapshot> load(QList<Category> categoriesInMemory, QList<Product> productsInMemory,
                                                     QList<DiningTable> tablesInMemory);
    static void applySnapshot(const AppStateInitializationSnapshot& snapshot, const AppStateInitializationTarget& target);
    // The one-time repair of lines stored without a price: the repaired lines and the done mark land
    // together. Never fails.
    QCoro::Task<> runPriceMigration(QList<Product> products);

private:
    void refuseCollectionSaves(const QString& failure);

    PreferenceStore& m_store;
};

// What the deferred operational bootstrap reads and changes, bound by the state.
struct DeferredBootstrapHooks {
    std::function<void(const QList<ProductionSector>&)> installSectors;
    std::function<void(const QList<WaiterCommissionMember>&)> installTeam;
    std::function<QList<Category>&()> categories;             // the catalog store's own list
    std::function<void()> persistCategoriesAndNotifyMenu;     // the catalog facade's
    std::function<QList<GenericOrderPtr>()> orders;
    std::function<OrderItemsById()> items;
    OrderNumberService* orderNumbers = nullptr; // loaded, reconciled with the orders and saved with them
    std::function<void()> notify;
};

// Sectors, team, the categories' sector ids and the order numbering, after the first screen. Never fails.
void loadDeferredOperationalBootstrap(PreferenceStore& store, const DeferredBootstrapHooks& hooks);

} // namespace mesavo
