#pragma once

#include "models/delivery_settlement.h"
#include "state/app_state_change_coordinator.h"
#include "state/app_state_persistence_service.h"
#include "state/app_state_providers.h"
#include "state/cash/cash_state_store.h"
#include "state/orders/orders_state_store.h"
#include "state/store/shared_prefs_catalog_persistence.h"
#include "state/orders/tables_state_store.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// Payments taken on orders and the delivery settlement plans.
class PaymentsStateFacade {
public:
    struct AddPaymentArgs {
        QString orderId;
        QString method;
        std::optional<Json> metadata;
        std::optional<QString> paymentModeToLock; // "normal" or "split"
        double amount = 0;
        std::optional<QString> performedBy;
        std::optional<QString> sourceDeviceId;
    };

    // The tables store rides along because the orders save writes the table orders in the same transaction.
    PaymentsStateFacade(OrdersStateStore& orders, CashStateStore& cash, TablesStateStore& tables,
                        SharedPrefsCatalogPersistence& catalogPersistence, AppStatePersistenceService& persistence,
                        AppStateChangeCoordinator& coordinator, AppStateSyncService& sync, NotifyFunction notify,
                        std::function<void()> invalidateCache, AppStateSyncService::SnapshotBuilder buildSnapshot,
                        CurrentUserNameProvider currentUserName, TraceFunction trace);

    QCoro::Task<> addGenericOrderPayment(AddPaymentArgs args);
    QCoro::Task<> removeGenericOrderPayment(QString orderId, int paymentIndex);
    void clearGenericOrderPayments(const QString& orderId);
    void setDeliverySettlementPlan(const QString& orderId, const std::optional<DeliverySettlementPlan>& plan);

    // The plan a delivery order pays against before a payment: its own, else one line built from a pending
    // legacy record; none for other orders.
    static std::optional<DeliverySettlementPlan> deliveryPlanForMutation(const GenericOrder& order, double receivable);
    // The payment first covers what the plan leaves unplanned; only the rest consumes plan lines, those of
    // the same method first.
    static void consumeDeliverySettlementPlan(GenericOrder& order, const std::optional<DeliverySettlementPlan>& plan,
                                              const QString& method, double applied, double receivable);
    // Keeps the older single-record form in step with the payments and the plan.
    static void syncLegacyDeliveryPaymentInfo(GenericOrder& order, const QList<GenericOrderItem>& items);

private:
    GenericOrderPtr findOrder(const QString& orderId) const;
    void notifyOrderChange();
    void persistOrders();
    void persistOrdersLogged();

    OrdersStateStore& m_orders;
    CashStateStore& m_cash;
    TablesStateStore& m_tables;
    SharedPrefsCatalogPersistence& m_catalogPersistence;
    AppStatePersistenceService& m_persistence;
    AppStateChangeCoordinator& m_coordinator;
    AppStateSyncService& m_sync;
    NotifyFunction m_notify;
    std::function<void()> m_invalidateCache;
    AppStateSyncService::SnapshotBuilder m_buildSnapshot;
    CurrentUserNameProvider m_currentUserName;
    TraceFunction m_trace;
};

} // namespace mesavo
