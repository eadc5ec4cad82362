/*
 * Gives each cash operation a body that passes the operation's own name to throwNotBuiltYet.
 */
#include "state/cash_state_facade.h"

namespace mesavo {

CashStateFacade::CashStateFacade(CashStateStore& cash, OrdersStateStore& orders, RuntimeStateStore& runtime,
                                 CashSessionsRepository& sessions, OrdersRepository& ordersRepository,
                                 NotifyFunction notify,
                                 std::function<void()> notifyOrderChangeOnly)
    : m_cash(cash), m_orders(orders), m_runtime(runtime), m_sessions(sessions), m_ordersRepository(ordersRepository),
      m_notify(std::move(notify)),
      m_notifyOrderChangeOnly(std::move(notifyOrderChangeOnly))
{
}

QCoro::Task<CashSessionPtr> CashStateFacade::openCashSession(QString, double)
{
    // The co_return below makes this function a coroutine even though the call comes first, so an
    // exception from the call is kept in the task and reaches whoever awaits it.
    throwNotBuiltYet("openCashSession");
    co_return CashSessionPtr();
}

QCoro::Task<CashMovement> CashStateFacade::addCashMovement(QString, std::optional<QString>, CashMovementType, double)
{
    throwNotBuiltYet("addCashMovement");
    co_return CashMovement{};
}

QCoro::Task<bool> CashStateFacade::closeCashSession(QString, std::optional<QString>, double)
{
    throwNotBuiltYet("closeCashSession");
    co_return false;
}

QCoro::Task<> CashStateFacade::reloadCashSessions()
{
    throwNotBuiltYet("reloadCashSessions");
    co_return;
}

QList<GenericOrderPtr> CashStateFacade::getOrdersForCashSession(const QString&, const QList<GenericOrderPtr>&) const
{
    // This is a plain function, so an exception leaves the call itself and needs no await to be
    // seen.
    throwNotBuiltYet("getOrdersForCashSession");
}

} // namespace mesavo
