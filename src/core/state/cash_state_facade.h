/*
 * Declares a facade that works on state owned elsewhere: the stores and repositories are shared by
 * reference, while the two callbacks are its own. Changes are offered as QCoro tasks, and the
 * orders of a session as a direct const call.
 */
#pragma once

#include "state/app_state_providers.h"
#include "state/cash_state_store.h"
#include "state/orders_repository.h"
#include "state/orders_state_store.h"
#include "state/record_repositories.h"
#include "state/runtime_state_store.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// Cash sessions: opening, movements, closing and the orders of a session.
class CashStateFacade {
public:
    CashStateFacade(CashStateStore& cash, OrdersStateStore& orders, RuntimeStateStore& runtime,
                    CashSessionsRepository& sessions, OrdersRepository& ordersRepository,
                    NotifyFunction notify,
                    std::function<void()> notifyOrderChangeOnly);

    QCoro::Task<CashSessionPtr> openCashSession(QString operatorName, double initialAmount);
    // Strings and optionals are taken by value because a coroutine keeps its own copies, whereas a
    // reference could dangle once the caller's expression ends.
    QCoro::Task<CashMovement> addCashMovement(QString sessionId, std::optional<QString> note, CashMovementType type,
                                              double amount);
    QCoro::Task<bool> closeCashSession(QString sessionId, std::optional<QString> note, double closingAmount);
    QCoro::Task<> reloadCashSessions();
    QList<GenericOrderPtr> getOrdersForCashSession(const QString& sessionId, const QList<GenericOrderPtr>& orders) const;

private:
    // References, so each store and repository must outlive the facade.
    CashStateStore& m_cash;
    OrdersStateStore& m_orders;
    RuntimeStateStore& m_runtime;
    CashSessionsRepository& m_sessions;
    OrdersRepository& m_ordersRepository;
    NotifyFunction m_notify;
    std::function<void()> m_notifyOrderChangeOnly;
};

} // namespace mesavo
