#pragma once

#include "state/app_mode_manager.h"
#include "state/app_state_initialization_service.h"
#include "state/app_state_persistence_service.h"
#include "state/app_state_providers.h"
#include "state/app_state_reset_service.h"
#include "state/app_state_sync_service.h"
#include "state/cash/cash_state_store.h"
#include "state/catalog/catalog_state_store.h"
#include "state/store/global_settings.h"
#include "state/orders/order_number_service.h"
#include "state/orders/orders_repository.h"
#include "state/orders/orders_state_store.h"
#include "state/store/record_repositories.h"
#include "state/runtime_state_store.h"
#include "state/store/shared_prefs_catalog_persistence.h"
#include "state/orders/tables_state_store.h"

#include <QHash>
#include <QObject>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// Start-up, the global settings' setters, persist-all, the clear and reset operations and the restore's
// replace operations.
class AppRuntimeFacade {
public:
    struct Stores {
        RuntimeStateStore& runtime;
        CatalogStateStore& catalog;
        OrdersStateStore& orders;
        CashStateStore& cash;
        TablesStateStore& tables;
    };
    struct Services {
        PreferenceStore& store;
        SharedPrefsCatalogPersistence& catalogPersistence;
        CashSessionsRepository& cashSessions;
        AppStateInitializationService& initialization;
        AppStatePreferencesService& preferences;
        AppStatePersistenceService& persistence;
        AppStateResetService& reset;
        OrdersRepository& ordersRepository;
        AppModeManager& modeManager;
        OrderNumberService& orderNumbers;
        AppStateSyncService& sync;
    };

    AppRuntimeFacade(Stores stores, Services services, NotifyFunction notify, TraceFunction trace);

    // Loads once; later calls do nothing. The pending-changes loader runs after the main load, not awaited,
    // followed by a change notification.
    QCoro::Task<> initialize(std::function<void()> loadPendingChanges);

    // Settings. The stock ones also tell the menu stream and the waiters.
    void setMinNegativeStock(int value);
    void setMinNegativeWeightStock(int grams);
    void toggleAllowNegativeStock(bool value);
    void toggleGlobalStockControl(bool value);
    void toggleAllowDeleteOpenOrders(bool value);
    void toggleAllowDeleteClosedOrders(bool value);
    void setHideCashScreen(bool value);
    void setClosedOrdersRetentionHours(int hours); // clamped to 1..72
    // The waiters hear of the new rule only when it was written.
    QCoro::Task<> setWaiterPaymentsEnabled(bool enabled);
    QCoro::Task<> setBusinessCurrencyCode(std::optional<QString> code);
    QCoro::Task<> setAppLocaleCode(std::optional<QString> code);
    QCoro::Task<> updateServiceFeeConfig(std::optional<QHash<GenericOrderType, double>> byType,
                                         std::optional<double> globalPercent, ServiceFeeMode mode);
    QCoro::Task<> markSetupWizardCompleted();

    // Writes every collection and setting of the list, in order; the first failure ends it.
    QCoro::Task<> persistAll();
    QCoro::Task<> clearMenuData();
    QCoro::Task<> clearSalesData();
    QCoro::Task<> clearCashSessionsData();
    QCoro::Task<> resetAllData();
    // In memory only: the caller saves and notifies.
    void replaceBackupOrdersData(const OrderItemsById& items, const QList<GenericOrderPtr>& orders);
    void replaceBackupCatalogData(const QList<Category>& categories, const QList<Product>& products,
                                  const QList<DiningTable>& tables);

    // "Servidor" on a host; the trimmed "garcom_name_v1" on a waiter terminal, "Garcom" when blank.
    QCoro::Task<QString> currentUserName() const;
    std::unique_ptr<AppLocalizations> localization() const;

private:
    void writeThenNotify(const std::function<void()>& write);
    AppStateInitializationTarget buildTarget();
    void persistGlobals();
    void afterStockSetting();

    Stores m_stores;
    Services m_services;
    NotifyFunction m_notify;
    TraceFunction m_trace;
    QObject m_context; // deferred work dies with the facade
};

} // namespace mesavo
