/*
 * Builds a facade that holds its stores, services and callbacks, and answers each payment
 * operation by calling throwNotBuiltYet with that operation's name. No order is read, changed or
 * saved here.
 */
#include "state/payments_state_facade.h"

namespace mesavo {

// The reference members need stores and services that outlive this object.
PaymentsStateFacade::PaymentsStateFacade(OrdersStateStore& orders, CashStateStore& cash, TablesStateStore& tables,
                                         SharedPrefsCatalogPersistence& catalogPersistence,
                                         AppStatePersistenceService& persistence, AppStateChangeCoordinator& coordinator,
                                         AppStateSyncService& sync, NotifyFunction notify,
                                         std::function<void()> invalidateCache,
                                         AppStateSyncService::SnapshotBuilder buildSnapshot,
                                         CurrentUserNameProvider currentUserName, TraceFunction trace)
    : m_orders(orders), m_cash(cash), m_tables(tables), m_catalogPersistence(catalogPersistence),
      m_persistence(persistence), m_coordinator(coordinator), m_sync(sync), m_notify(std::move(notify)),
      m_invalidateCache(std::move(invalidateCache)), m_buildSnapshot(std::move(buildSnapshot)),
      m_currentUserName(std::move(currentUserName)), m_trace(std::move(trace))
{
}

// The co_return makes this a coroutine, so an exception raised in the body is kept in the returned
// task and reaches the caller who awaits it.
QCoro::Task<> PaymentsStateFacade::addGenericOrderPayment(AddPaymentArgs)
{
    throwNotBuiltYet("addGenericOrderPayment");
    co_return;
}

QCoro::Task<> PaymentsStateFacade::removeGenericOrderPayment(QString, int)
{
    throwNotBuiltYet("removeGenericOrderPayment");
    co_return;
}

// This one is a plain function, so an exception leaves the call directly.
void PaymentsStateFacade::clearGenericOrderPayments(const QString&) { throwNotBuiltYet("clearGenericOrderPayments"); }

void PaymentsStateFacade::setDeliverySettlementPlan(const QString&, const std::optional<DeliverySettlementPlan>&)
{
    throwNotBuiltYet("setDeliverySettlementPlan");
}

} // namespace mesavo
