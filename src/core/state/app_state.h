#pragma once

#include "l10n/app_locale.h"
#include "models/change_notifier.h"
#include "reports/reports_manager.h"
#include "state/app_mode_manager.h"
#include "state/app_runtime_facade.h"
#include "state/app_state_change_coordinator.h"
#include "state/app_state_initialization_service.h"
#include "state/app_state_persistence_service.h"
#include "state/app_state_reset_service.h"
#include "state/app_state_sync_service.h"
#include "state/cash/cash_state_facade.h"
#include "state/cash/cash_state_store.h"
#include "state/catalog/catalog_state_facade.h"
#include "state/catalog/catalog_state_store.h"
#include "state/catalog/customers_state_facade.h"
#include "state/catalog/delivery_couriers_state_facade.h"
#include "state/diagnostics_manager.h"
#include "state/store/global_settings.h"
#include "state/orders/order_history.h"
#include "state/orders/order_number_service.h"
#include "state/orders/orders_repository.h"
#include "state/orders/orders_state_facade.h"
#include "state/orders/orders_state_store.h"
#include "state/payments/payments_state_facade.h"
#include "state/ports/app_state_ports.h"
#include "state/restored_state_data.h"
#include "state/store/record_repositories.h"
#include "state/runtime_state_store.h"
#include "state/store/shared_prefs_catalog_persistence.h"
#include "state/orders/tables_state_store.h"

#include <QObject>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// The one application state of the process: owns every store, repository and facade for the life of the
// program. Screens get it handed down by the shell (their AppStateScope) and read and change business data
// only through it. Each operation forwards to one facade, which does the work, persists and ends in the
// change coordinator. All on the UI event loop.
class AppState : public ChangeNotifier {
public:
    explicit AppState(PreferenceStore& store, AppStatePorts ports = {});
    ~AppState() override;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // A listener that throws is logged as a warning and does not keep the others from hearing the change.
    ListenerId addListener(Listener listener);
    // The state's change notification (no-op after dispose).
    void notify();

    // Start-up: the main load, then (not awaited) the waiter marks, sectors, team and order numbering.
    QCoro::Task<> initialize();
    bool isLoaded() const { return m_runtime.loaded; }
    // Why the start-up load failed, when it did (for the log): memory then holds defaults, and every save
    // over a stored collection is refused until a restore or a reset.
    std::optional<QString> loadFailure() const;

    // Reads.
    QList<GenericOrderPtr> genericOrders() const { return m_orders.orders; }
    // An order memory does not hold is brought in from the store: memory is the store's working set, and
    // holding one more of its orders changes nothing a reader sees (screens open stored orders by id).
    GenericOrderPtr findGenericOrder(const QString& id) const
    {
        return const_cast<OrdersStateStore&>(m_orders).findOrHold(id);
    }
    OrderItemsById genericOrderItems() const { return m_orders.items; }
    // Orders beyond the working set memory holds: every history read selects through it.
    const OrderHistory& orderHistory() const { return m_orderHistory; }
    QList<CashSessionPtr> cashSessions() const { return m_cash.sessions; }
    CashSessionPtr currentCashSession() const;
    QList<ProductionSector> productionSectors() const { return m_catalog.productionSectors; }
    QList<PriceHistory> priceHistory() const { return m_catalog.priceHistory; }
    QList<WaiterCommissionMember> waiterCommissionMembers() const { return m_team; }
    OrderNumberSequences orderNumberSequences() const { return m_orderNumbers.snapshot(); }
    const QList<Product>& products() const { return m_catalog.products; }
    const QList<Category>& categories() const { return m_catalog.categories; }
    const QList<DiningTable>& tables() const { return m_tables.tables; }

    bool enableStockControl() const { return m_runtime.enableStockControl; }
    bool allowNegativeStock() const { return m_runtime.allowNegativeStock; }
    int minNegativeStock() const { return m_runtime.minNegativeStock; }
    int minNegativeWeightStock() const { return m_runtime.minNegativeWeightStock; }
    bool allowDeleteOpenOrders() const { return m_runtime.allowDeleteOpenOrders; }
    bool allowDeleteClosedOrders() const { return m_runtime.allowDeleteClosedOrders; }
    bool hideCashScreen() const { return m_runtime.hideCashScreen; }
    int closedOrdersRetentionHours() const { return m_runtime.closedOrdersRetentionHours; }
    bool waiterPaymentsEnabled() const { return m_runtime.waiterPaymentsEnabled; }
    ServiceFeeMode serviceFeeMode() const { return m_runtime.serviceFeeMode; }
    double globalServiceFeePercent() const { return m_runtime.globalServiceFeePercent; }
    QHash<GenericOrderType, double> serviceFeeByType() const { return m_runtime.serviceFeeByType; }
    double getServiceFeeForOrderType(GenericOrderType type) const { return m_runtime.getServiceFeeForOrderType(type); }
    std::optional<QString> businessCurrencyCode() const { return m_runtime.businessCurrencyCode; }
    std::optional<QString> appLocaleCode() const { return m_runtime.appLocaleCode; }
    std::optional<AppLocale> appLocale() const;
    bool hasCompletedSetupWizard() const { return m_runtime.setupWizardCompletedAt.has_value(); }

    ChangeStream& orderChangesStream() { return m_sync.orderChangesStream(); }
    ChangeStream& menuChangesStream() { return m_sync.menuChangesStream(); }
    ChangeStream& customerChangesStream() { return m_sync.customerChangesStream(); }
    // The saves started after a change and not waited for that failed: the shell tells the operator.
    SaveFailures& saveFailures() { return m_sync.saveFailures(); }

    AppModeManager& modeManager() { return m_modeManager; }
    const AppModeManager& modeManager() const { return m_modeManager; }
    GarcomUpdatesManager& updatesManager() { return *m_updatesManager; }
    reports::ReportsManager& reportsManager() { return *m_reportsManager; }
    DiagnosticsManager& diagnosticsManager() { return *m_diagnosticsManager; }
    // Made with this state on first use and kept.
    OnlineOrdersRuntimePort& onlineOrders();
    bool hasOnlineOrders() const { return m_onlineOrders != nullptr; }

    QCoro::Task<QString> currentUserName() const { return m_appRuntimeFacade->currentUserName(); }
    std::unique_ptr<AppLocalizations> localization() const { return m_appRuntimeFacade->localization(); }

    // Order items.
    QCoro::Task<> addItemToGenericOrderFromGarcom(OrdersStateFacade::AddItemArgs args);
    QCoro::Task<> removeItemFromGenericOrder(QString orderId, GenericOrderItem item, std::optional<QString> removedByUser = {});
    QCoro::Task<> updateGenericOrderItemQuantity(QString orderId, GenericOrderItem oldItem, GenericOrderItem newItem,
                                                 int itemIndex, std::optional<QString> updatedByUser = {},
                                                 std::optional<QString> sourceDeviceId = {});
    std::optional<int> quantityChangedByOthers(const QString& orderId, qsizetype position, int since,
                                               const QString& deviceId);
    QCoro::Task<> updateGenericOrderItemNote(QString orderId, GenericOrderItem oldItem, GenericOrderItem newItem,
                                             std::optional<QString> updatedByUser = {}, std::optional<int> itemIndex = {});
    QCoro::Task<> updateGenericOrderItemServed(OrdersStateFacade::ServedArgs args);
    QCoro::Task<> updateGenericOrderItemAdditions(QString orderId, QList<GenericOrderItem> newItems,
                                                  QString additionsDescription, std::optional<QString> user);
    QCoro::Task<> markProductionItemsSent(QString orderId, QList<GenericOrderItem> sentItems);

    // Order lifecycle. The creator's commission member is looked up here and handed on.
    GenericOrderPtr createGenericOrderFromGarcom(OrdersStateFacade::CreateOrderArgs args);
    // Then counts the closed order for the review prompt (not when closing failed).
    QCoro::Task<> closeGenericOrder(QString orderId, std::optional<QString> performedBy = {},
                                    std::optional<QString> sourceDeviceId = {}, bool intoCurrentSession = false);
    QCoro::Task<> reopenGenericOrder(QString orderId);
    void deleteGenericOrder(const QString& orderId);
    QCoro::Task<> updateGenericOrderAdjustments(QString orderId, double deliveryFee, double discountValue,
                                                double serviceFeePercent);
    QCoro::Task<> updateOrderServiceFee(QString orderId, double serviceFeePercent);
    // The delivery sheet's edit (see OrdersStateFacade), the customers' names read from the store.
    QCoro::Task<> updateGenericOrderDelivery(QString orderId, DeliveryEdit edit);
    void forceOrdersSync();
    OrderFinancialCheck evaluateGenericOrderFinancial(const GenericOrder& order,
                                                      const std::optional<QList<GenericOrderItem>>& items = std::nullopt) const;
    QCoro::Task<GenericOrderPtr> importOnlineOrder(OnlineOrderSnapshot snapshot);
    QList<GarcomOrderSummary> buildGarcomSnapshot() const;
    // One order's entry of that snapshot, without building the others; none for a closed order.
    std::optional<GarcomOrderSummary> garcomSummaryOf(const GenericOrder& order) const;

    // Payments.
    QCoro::Task<> addGenericOrderPayment(PaymentsStateFacade::AddPaymentArgs args);
    QCoro::Task<> removeGenericOrderPayment(QString orderId, int paymentIndex);
    void clearGenericOrderPayments(const QString& orderId);
    void setDeliverySettlementPlan(const QString& orderId, const std::optional<DeliverySettlementPlan>& plan);

    // Cash.
    // An absent operator is stored as none; the note, trimmed by the caller, becomes the session's note.
    QCoro::Task<CashSessionPtr> openCashSession(std::optional<QString> operatorName, double initialAmount,
                                                std::optional<QString> note = {});
    QCoro::Task<bool> closeCashSession(QString sessionId, std::optional<QString> note, double closingAmount);
    QCoro::Task<CashMovement> addCashMovement(QString sessionId, std::optional<QString> note, CashMovementType type,
                                              double amount);
    QCoro::Task<> reloadCashSessions();
    QList<GenericOrderPtr> getOrdersForCashSession(const QString& sessionId, const QList<GenericOrderPtr>& orders) const;

    // The order engine itself, for callers that bring their own commission member (or none).
    OrdersStateFacade& ordersFacade() { return *m_ordersFacade; }

    // Catalog.
    CatalogStateFacade& catalog() { return *m_catalogFacade; }

    // Customers.
    QCoro::Task<Customer> addCustomer(QString address, QString name, QString number, QString phone,
                                      double defaultDeliveryFee);
    QCoro::Task<Customer> updateCustomer(Customer customer);

    // Delivery couriers: the stored list, and one courier saved into it (read, replace or append, write).
    QList<DeliveryCourier> deliveryCouriers() const { return m_couriersFacade->deliveryCouriers(); }
    QList<DeliveryCourier> saveDeliveryCourier(const DeliveryCourier& courier)
    {
        return m_couriersFacade->saveDeliveryCourier(courier);
    }

    // Production sectors and the commission team.
    QCoro::Task<> addProductionSector(QString name);
    QCoro::Task<> updateProductionSector(QString id, std::optional<QString> name, std::optional<bool> active);
    QCoro::Task<> removeProductionSector(QString id, QString replacementSectorId);
    QCoro::Task<> reorderProductionSector(int oldIndex, int newIndex);
    QCoro::Task<> replaceProductionSectors(QList<ProductionSector> sectors);
    void injectTemporaryProductionSectors(const QList<ProductionSector>& sectors);
    void clearTemporaryProductionSectors();
    void clearTemporaryProductionSectorsQuiet();
    // The host's menu on a waiter terminal: memory only, no notification. The first injection keeps the
    // desktop's own products and settings (saves meanwhile write those); clearTemporaryMenuQuiet puts them
    // back with the categories and sectors.
    struct TemporaryStockSettings {
        bool enableStockControl = false;
        bool allowNegativeStock = false;
        int minNegativeStock = -50;
        int minNegativeWeightStock = -1000;
        std::optional<bool> waiterPaymentsEnabled; // none keeps the flag
    };
    void injectTemporaryProducts(const QList<Product>& products);
    void injectTemporaryStockSettings(const TemporaryStockSettings& settings);
    void clearTemporaryMenuQuiet();
    QCoro::Task<WaiterCommissionMember> updateWaiterCommissionRate(
        std::optional<QString> memberId, QString name, double commissionPercent,
        OrdersRepository::DaySums daySums = OrdersRepository::DaySums::summed);
    // Each member's id (may be empty), name and rate, saved in order with one store of the orders: a refused
    // member stops the list there, those before it stay saved and the refusal is thrown. With
    // `DaySums::leftDirty` the closing days of the orders stamped stay dirty (a run of rate saves sums them
    // once, through sumDirtyOrderDays).
    QCoro::Task<QList<WaiterCommissionMember>> updateWaiterCommissionRates(
        QList<WaiterCommissionMember> changes, OrdersRepository::DaySums daySums = OrdersRepository::DaySums::summed);
    // The stored orders' dirty days summed again; no notification (no figure changes). A failure leaves them
    // dirty, which readers take from the rows and the next save sums.
    void sumDirtyOrderDays();
    std::optional<WaiterCommissionMember> waiterCommissionMemberForName(const QString& name) const;

    // Settings.
    void setMinNegativeStock(int value) { m_appRuntimeFacade->setMinNegativeStock(value); }
    void setMinNegativeWeightStock(int grams) { m_appRuntimeFacade->setMinNegativeWeightStock(grams); }
    void toggleAllowNegativeStock(bool value) { m_appRuntimeFacade->toggleAllowNegativeStock(value); }
    void toggleGlobalStockControl(bool value) { m_appRuntimeFacade->toggleGlobalStockControl(value); }
    void toggleAllowDeleteOpenOrders(bool value) { m_appRuntimeFacade->toggleAllowDeleteOpenOrders(value); }
    void toggleAllowDeleteClosedOrders(bool value) { m_appRuntimeFacade->toggleAllowDeleteClosedOrders(value); }
    void setHideCashScreen(bool value) { m_appRuntimeFacade->setHideCashScreen(value); }
    void setClosedOrdersRetentionHours(int hours) { m_appRuntimeFacade->setClosedOrdersRetentionHours(hours); }
    QCoro::Task<> setWaiterPaymentsEnabled(bool enabled) { return m_appRuntimeFacade->setWaiterPaymentsEnabled(enabled); }
    QCoro::Task<> setBusinessCurrencyCode(std::optional<QString> code) { return m_appRuntimeFacade->setBusinessCurrencyCode(std::move(code)); }
    QCoro::Task<> setAppLocaleCode(std::optional<QString> code) { return m_appRuntimeFacade->setAppLocaleCode(std::move(code)); }
    QCoro::Task<> updateServiceFeeConfig(std::optional<QHash<GenericOrderType, double>> byType,
                                         std::optional<double> globalPercent, ServiceFeeMode mode)
    {
        return m_appRuntimeFacade->updateServiceFeeConfig(std::move(byType), globalPercent, mode);
    }
    QCoro::Task<> markSetupWizardCompleted() { return m_appRuntimeFacade->markSetupWizardCompleted(); }

    // Persist, clear, restore.
    QCoro::Task<> persistAll() { return m_appRuntimeFacade->persistAll(); }
    QCoro::Task<> clearMenuData() { return m_appRuntimeFacade->clearMenuData(); }
    QCoro::Task<> clearSalesData() { return m_appRuntimeFacade->clearSalesData(); }
    QCoro::Task<> clearCashSessionsData() { return m_appRuntimeFacade->clearCashSessionsData(); }
    QCoro::Task<> resetAllData() { return m_appRuntimeFacade->resetAllData(); }
    void replaceBackupOrdersData(const OrderItemsById& items, const QList<GenericOrderPtr>& orders)
    {
        m_appRuntimeFacade->replaceBackupOrdersData(items, orders);
    }
    void replaceBackupCatalogData(const QList<Category>& categories, const QList<Product>& products,
                                  const QList<DiningTable>& tables)
    {
        m_appRuntimeFacade->replaceBackupCatalogData(categories, products, tables);
    }
    // True when an order's number changed.
    bool restoreOrderNumberSequences(const OrderNumberSequences& counters, const QList<GenericOrderPtr>& orders)
    {
        return m_orderNumbers.replaceAndReconcile(counters, orders);
    }
    // A restore's last step, once storage holds the data: memory takes it, saves are allowed again, the state
    // notifies once and the order, menu and customer streams fire.
    void adoptRestoredData(RestoredStateData data);
    std::optional<LocalDateTime> setupWizardCompletedAt() const { return m_runtime.setupWizardCompletedAt; }
    // Plain setters: memory only (the restore and the waiter terminal's mirror of the host's rule).
    void setEnableStockControl(bool v) { m_runtime.enableStockControl = v; }
    void setAllowNegativeStock(bool v) { m_runtime.allowNegativeStock = v; }
    void setMinNegativeStockValue(int v) { m_runtime.minNegativeStock = v; }
    void setMinNegativeWeightStockValue(int v) { m_runtime.minNegativeWeightStock = v; }
    void setAllowDeleteOpenOrders(bool v) { m_runtime.allowDeleteOpenOrders = v; }
    void setAllowDeleteClosedOrders(bool v) { m_runtime.allowDeleteClosedOrders = v; }
    void setHideCashScreenValue(bool v) { m_runtime.hideCashScreen = v; }
    void setClosedOrdersRetentionHoursValue(int v) { m_runtime.closedOrdersRetentionHours = v; }
    void setWaiterPaymentsEnabledValue(bool v) { m_runtime.waiterPaymentsEnabled = v; }

    // Waiter change marks.
    void markOrderAsUpdatedByGarcom(const QString& orderId, GarcomUpdateType type, std::optional<int> itemIndex = {},
                                    std::optional<QString> itemProductId = {})
    {
        m_updatesManager->markUpdate(orderId, type, itemIndex, std::move(itemProductId));
    }
    void clearGarcomUpdate(const QString& orderId) { m_updatesManager->clearUpdates(orderId); }
    bool hasGarcomUpdate(const QString& orderId) const { return m_updatesManager->hasUpdates(orderId); }
    bool hasItemUpdate(const QString& orderId, const QString& productId, int itemIndex) const
    {
        return m_updatesManager->hasItemUpdate(orderId, productId, itemIndex);
    }
    std::optional<GarcomUpdateType> getItemUpdateType(const QString& orderId, const QString& productId, int itemIndex) const
    {
        return m_updatesManager->getItemUpdateType(orderId, productId, itemIndex);
    }

    // Disposes the online runtime if made, puts injected categories and sectors back quietly, closes the
    // three streams; the state then notifies no one.
    void dispose();

private:
    void loadDeferredOperationalBootstrap();

    PreferenceStore& m_store;
    AppStatePorts m_ports;
    OrderNumberService m_orderNumbers;
    WaiterCommissionRepository m_teamRepository;
    QList<WaiterCommissionMember> m_team;
    CashSessionsRepository m_cashSessionsRepository;
    AppStateChangeCoordinator m_coordinator;
    RuntimeStateStore m_runtime;
    CatalogStateStore m_catalog;
    OrdersStateStore m_orders;
    CashStateStore m_cash;
    TablesStateStore m_tables;
    SharedPrefsCatalogPersistence m_catalogPersistence;
    AppStateInitializationService m_initialization;
    AppStatePreferencesService m_preferences;
    AppStatePersistenceService m_persistence;
    AppStateResetService m_reset;
    AppStateSyncService m_sync;
    OrdersRepository m_ordersRepository;
    OrderHistory m_orderHistory{m_orders, m_ordersRepository};
    ProductionSectorRepository m_sectorRepository;
    AppModeManager m_modeManager;

    std::unique_ptr<GarcomUpdatesManager> m_updatesManager;
    std::unique_ptr<reports::ReportsManager> m_reportsManager;
    std::unique_ptr<DiagnosticsManager> m_diagnosticsManager;
    std::unique_ptr<AppRuntimeFacade> m_appRuntimeFacade;
    std::unique_ptr<OrdersStateFacade> m_ordersFacade;
    std::unique_ptr<CatalogStateFacade> m_catalogFacade;
    std::unique_ptr<PaymentsStateFacade> m_paymentsFacade;
    std::unique_ptr<CashStateFacade> m_cashFacade;
    std::unique_ptr<CustomersStateFacade> m_customersFacade;
    std::unique_ptr<DeliveryCouriersStateFacade> m_couriersFacade;
    std::unique_ptr<OnlineOrdersRuntimePort> m_onlineOrders;
    bool m_disposed = false;
    QObject m_context; // deferred work dies with the state
};

} // namespace mesavo
