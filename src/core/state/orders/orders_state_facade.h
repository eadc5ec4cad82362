#pragma once

#include "models/garcom_order_summary.h"
#include "models/online_order_snapshot.h"
#include "models/order_financial_check.h"
#include "models/pizza_selection.h"
#include "state/app_state_change_coordinator.h"
#include "state/app_state_persistence_service.h"
#include "state/app_state_providers.h"
#include "state/cash/cash_state_store.h"
#include "state/catalog/catalog_state_store.h"
#include "state/orders/delivery_edit.h"
#include "state/orders/order_delivery_history.h"
#include "state/orders/order_number_service.h"
#include "state/orders/orders_state_store.h"
#include "state/runtime_state_store.h"
#include "state/store/shared_prefs_catalog_persistence.h"
#include "state/orders/tables_state_store.h"
#include "state/ports/usage_telemetry_port.h"

#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// Order and item mutations of the order engine. A refusal is a StateError carrying the user's message and
// comes before the first change, so it leaves memory and the store as they were. Item operations look up
// the author first, so nothing comes between a stock check and its stock change; every mutation then
// changes memory without a wait, persists and ends in the order fan-out. Orders and lines are changed only
// as the orders store hands them out for a change (findOrder, linesToChange), so the save sees closed
// orders' changes too.
class OrdersStateFacade {
public:
    struct AddItemArgs {
        std::optional<OrderedMap<QString, int>> additions;
        std::optional<QString> note;
        QString orderId;
        std::optional<PizzaSelection> pizzaSelection;
        QString productId;
        int quantity = 1;
        std::optional<double> weightKg;
        std::optional<QString> addedByUser;
    };
    struct CreateOrderArgs {
        GenericOrderType type = GenericOrderType::mesa;
        QString label;
        QString createdBy;
        std::optional<QString> customerId;
        std::optional<QString> deliveryAddress;
        std::optional<double> deliveryFee;
        std::optional<QString> courierId;
        std::optional<QString> courierNameSnapshot;
        std::optional<double> courierCost;
        std::optional<LocalDateTime> courierAssignedAt;
        std::optional<QString> waiterCommissionMemberId;
        std::optional<double> waiterCommissionPercent;
    };
    struct ServedArgs {
        int itemIndex = 0;
        bool served = false;
        std::optional<QString> note;
        QString orderId;
        std::optional<PizzaSelection> pizzaSelection;
        double unitPrice = 0;
        QString productId;
        int quantity = 1;
        ProductSaleMode saleMode = ProductSaleMode::unit;
        std::optional<double> weightKg;
        std::optional<QString> updatedByUser;
    };

    // The tables store rides along because the orders save writes the table orders in the same transaction.
    OrdersStateFacade(OrdersStateStore& orders, CatalogStateStore& catalog, CashStateStore& cash,
                      RuntimeStateStore& runtime, TablesStateStore& tables, SharedPrefsCatalogPersistence& catalogPersistence,
                      AppStatePersistenceService& persistence, AppStateChangeCoordinator& coordinator,
                      AppStateSyncService& sync, NotifyFunction notify, std::function<void()> invalidateCache,
                      CurrentUserNameProvider currentUserName, LocalizationProvider localization, TraceFunction trace,
                      OrderNumberService& orderNumbers);

    // Items.
    QCoro::Task<> addItemToGenericOrderFromGarcom(AddItemArgs args);
    QCoro::Task<> removeItemFromGenericOrder(QString orderId, GenericOrderItem item, std::optional<QString> removedByUser = {});
    // Applies the change from oldItem's quantity to newItem's to the line's quantity as it is now (another
    // hand may have changed it since the caller copied the line), and newItem's weight. At a valid index the
    // line may differ from oldItem in quantity and weight; without one it is searched for as oldItem.
    // Refused (ticketLineChangedMeanwhile) when that leaves less than one; a change that changes nothing is
    // not made. The change is kept in the quantities journal under sourceDeviceId (none: this desktop).
    QCoro::Task<> updateGenericOrderItemQuantity(QString orderId, GenericOrderItem oldItem, GenericOrderItem newItem,
                                                 int itemIndex, std::optional<QString> updatedByUser = {},
                                                 std::optional<QString> sourceDeviceId = {});
    // What hands other than the device changed on the quantity of the order's line at position after the
    // order's version `since`; none when that version is current, unknown or no longer kept (see
    // OrderQuantityJournal).
    std::optional<int> quantityChangedByOthers(const QString& orderId, qsizetype position, int since,
                                               const QString& deviceId);
    // With an index, the line there when it is still the caller's line (of two look-alikes, the one meant).
    QCoro::Task<> updateGenericOrderItemNote(QString orderId, GenericOrderItem oldItem, GenericOrderItem newItem,
                                             std::optional<QString> updatedByUser = {}, std::optional<int> itemIndex = {});
    QCoro::Task<> updateGenericOrderItemServed(ServedArgs args);
    // Replaces the order's lines; the additions' stock moves by the changed counts, refused with StateError
    // before anything changes when stock does not allow a raise (as for a new line).
    QCoro::Task<> updateGenericOrderItemAdditions(QString orderId, QList<GenericOrderItem> newItems,
                                                  QString additionsDescription, std::optional<QString> user);
    QCoro::Task<> markProductionItemsSent(QString orderId, QList<GenericOrderItem> sentItems);

    // Lifecycle.
    GenericOrderPtr createGenericOrderFromGarcom(const CreateOrderArgs& args);
    // Into the current cash session when asked (and one is open), otherwise into the order's own session or,
    // without one, the current. A close that cannot be stored is put back in memory and refused with
    // StateError (saveFailedNothingChanged).
    QCoro::Task<> closeGenericOrder(QString orderId, std::optional<QString> performedBy = {},
                                    std::optional<QString> sourceDeviceId = {}, bool intoCurrentSession = false);
    QCoro::Task<> reopenGenericOrder(QString orderId);
    void deleteGenericOrder(const QString& orderId);
    QCoro::Task<> updateGenericOrderAdjustments(QString orderId, double deliveryFee, double discountValue,
                                                double serviceFeePercent);
    QCoro::Task<> updateOrderServiceFee(QString orderId, double serviceFeePercent);
    // Writes the delivery sheet's data in one step, with a history entry for each of fee, customer, address,
    // courier and courier cost that changed (the courier's filed under deliveryAddressChanged, group
    // "delivery_courier"). Refused with StateError before any change for an unknown order
    // (errorOrderNotFound), a closed one (errorDeliveryEditOrderClosed: it needs a reopen first) or a
    // non-finite amount (errorInvalidAdjustmentValue).
    QCoro::Task<> updateGenericOrderDelivery(QString orderId, DeliveryEdit edit, CustomerNameLookup customerName = {});
    OrderFinancialCheck evaluateGenericOrderFinancial(const GenericOrder& order,
                                                      const std::optional<QList<GenericOrderItem>>& items = std::nullopt) const;

    // Online import.
    QCoro::Task<GenericOrderPtr> importOnlineOrder(OnlineOrderSnapshot snapshot);

    // The order fan-out without persisting (the cash facade's road).
    void notifyOrderChangeOnly();
    // The fan-out, then the orders save (started at once, synchronous here).
    void forceOrdersSync();
    // Saves the legacy and generic orders in one transaction.
    void persistOrders();
    // The summaries of every order that is not closed, in list order.
    QList<GarcomOrderSummary> buildGarcomSnapshot() const;
    static QList<GarcomOrderSummary> buildGarcomOrderSnapshot(const OrderItemsById& items, const QList<GenericOrderPtr>& orders);
    // The snapshot's entry of that order: none for a closed one.
    std::optional<GarcomOrderSummary> garcomSummaryOf(const GenericOrder& order) const;

    // Where "orders_created" and "orders_closed" are counted; none counts nothing.
    void setUsageTelemetry(std::shared_ptr<UsageTelemetryPort> telemetry) { m_telemetry = std::move(telemetry); }

private:
    // The order an operation changes, named for the orders save with its lines (OrdersStateStore's
    // orderToChange); throws StateError (errorOrderNotFound) for an unknown id.
    GenericOrderPtr findOrder(const QString& orderId) const;
    std::unique_ptr<AppLocalizations> appLocalizations() const;
    QCoro::Task<QString> userOrCurrent(std::optional<QString> user) const;
    void notifyMenuChange();
    void persistProducts();
    // Started and not waited for: a failure is logged, never thrown at the caller.
    void persistOrdersLogged();
    void persistProductsLogged();
    void countUsage(const QString& metric);
    // Gives back what the line took from stock (its product and its additions); true when stock moved.
    bool returnLineStock(const GenericOrderItem& item);
    QCoro::Task<> applyOnlineStatus(GenericOrderPtr order, QString status);
    // Numbers, builds and files a new order without signalling or saving it.
    GenericOrderPtr appendNewOrder(const CreateOrderArgs& args);
    void refuseDeliveryEdit(const GenericOrder& order, const DeliveryEdit& edit) const;
    void persistOrderNumbersLogged();

    OrdersStateStore& m_orders;
    CatalogStateStore& m_catalog;
    CashStateStore& m_cash;
    RuntimeStateStore& m_runtime;
    TablesStateStore& m_tables;
    SharedPrefsCatalogPersistence& m_catalogPersistence;
    AppStatePersistenceService& m_persistence;
    AppStateChangeCoordinator& m_coordinator;
    AppStateSyncService& m_sync;
    NotifyFunction m_notify;
    std::function<void()> m_invalidateCache;
    CurrentUserNameProvider m_currentUserName;
    LocalizationProvider m_localization;
    TraceFunction m_trace;
    OrderNumberService& m_orderNumbers;
    std::shared_ptr<UsageTelemetryPort> m_telemetry;
    // The waiters' snapshot lists the orders not closed. Between two snapshots only orders appended to the
    // list or reopened can join them, so a snapshot looks again at the ones it listed last plus the new tail,
    // and at every order only when the list was reshaped or an order was reopened.
    struct SnapshotTracking {
        std::vector<const GenericOrder*> listed; // the order list as the last snapshot saw it
        std::vector<qsizetype> notClosed;        // positions of its orders that were not closed
        quint64 reopened = ~quint64(0);
    };
    mutable SnapshotTracking m_snapshotTracking;
};

} // namespace mesavo
