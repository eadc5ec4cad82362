/*
 * Carries out the cash operations on the shared state, then tells the listeners. Opening,
 * movements and reloading go through AppStateCashSessionService. Closing first gathers the orders
 * of memory and store, checks them and takes a plan from the service; it then stamps the orders,
 * commits them together with the sessions, and only after that overwrites the session in memory.
 * Reminders, telemetry and notifications come after the write, so a refused operation reaches none
 * of them except the order notification that follows an undone stamp.
 */
#include "state/cash/cash_state_facade.h"

#include "l10n/app_localizations.h"
#include "models/catalogue_access.h"
#include "state/app_state_sync_service.h"
#include "state/orders/order_history.h"
#include "state/state_error.h"

namespace mesavo {

namespace {
// Started and not waited for: a reminder that cannot be set only loses the reminder.
QCoro::Task<> runLogged(QCoro::Task<> task)
{
    // The task is a by-value parameter and so lives in this coroutine's frame until it ends. Its
    // failures have to stop here, since the callers drop the returned task and would not see them.
    try {
        co_await task;
    } catch (const std::exception& e) {
        warnSwallowedFailure(QStringLiteral("[AppState] Erro nos lembretes de caixa: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        warnSwallowedFailure(QStringLiteral("[AppState] Erro nos lembretes de caixa"));
    }
}
} // namespace

CashStateFacade::CashStateFacade(PreferenceStore& store, CashStateStore& cash, OrdersStateStore& orders,
                                 RuntimeStateStore& runtime, CashSessionsRepository& sessions,
                                 OrdersRepository& ordersRepository, NotifyFunction notify,
                                 std::function<void()> notifyOrderChangeOnly)
    : m_store(store), m_cash(cash), m_orders(orders), m_runtime(runtime), m_sessions(sessions), m_ordersRepository(ordersRepository),
      m_notify(std::move(notify)),
      m_notifyOrderChangeOnly(std::move(notifyOrderChangeOnly))
{
}

void CashStateFacade::countUsage(const QString& metric)
{
    if (m_telemetry)
        m_telemetry->logAppUsageOperationalMetric(metric);
}

QCoro::Task<CashSessionPtr> CashStateFacade::openCashSession(std::optional<QString> operatorName, double initialAmount,
                                                             std::optional<QString> note)
{
    // A failed save throws here, before any listener is told or the opening is counted.
    auto session = m_service.openCashSession(m_sessions, m_cash, operatorName, initialAmount, note);
    m_notify();
    m_notifyOrderChangeOnly();
    countUsage(QStringLiteral("cash_sessions_opened"));
    if (m_reminders)
        runLogged(m_reminders->syncOpenSession(*session));
    co_return session;
}

QCoro::Task<CashMovement> CashStateFacade::addCashMovement(QString sessionId, std::optional<QString> note,
                                                           CashMovementType type, double amount)
{
    // The service has checked and saved the movement, or taken it out again and thrown, before the
    // listeners run.
    auto movement = m_service.addCashMovement(m_sessions, m_cash, note, sessionId, type, amount);
    m_notify();
    m_notifyOrderChangeOnly();
    co_return movement;
}

QCoro::Task<bool> CashStateFacade::closeCashSession(QString sessionId, std::optional<QString> note, double closingAmount)
{
    // Looked up here as well as in the service, because the opening time is needed for the history
    // query, and an unknown or closed session should end the call before that query runs.
    CashSessionPtr session;
    for (const auto& s : m_cash.sessions)
        if (s && s->id == sessionId)
            session = s;
    if (!session)
        co_return false;
    if (session->closedAt)
        throw StateError(QStringLiteral("Nao e possivel alterar um caixa fechado."));

    // Memory's orders, and the session's stored ones memory does not hold (filed under it, else created
    // while it was open), so checks and stamping reach both. Saving them writes what the close changes;
    // nothing else of the store moves.
    QList<GenericOrderPtr> merged = m_orders.orders;
    // Both are copies, but the list holds shared pointers: adding to it leaves the state's list
    // alone, while stamping an order changes the object the state holds.
    OrderItemsById items = m_orders.items;
    {
        const OrderHistory history(m_orders, m_ordersRepository);
        auto outside = history.orders(OrderSelection::ofCashSession(sessionId));
        // The same preference as in ordersForSessionView: orders filed under the session first,
        // and its hours only if there are none.
        if (outside.orders.isEmpty())
            outside = history.orders(OrderSelection::createdBetween(
                session->openedAt, m_service.now() + std::chrono::microseconds(1)));
        // Compared by address, so an order object that memory already holds is not listed twice:
        // three orders in memory and four from history, two of them shared, give five.
        QSet<const GenericOrder*> held;
        for (const auto& order : std::as_const(merged))
            held.insert(order.get());
        for (const auto& order : std::as_const(outside.orders))
            if (!held.contains(order.get()))
                merged.append(order);
        // Where both sides have items for an order id, memory's are kept.
        for (auto it = outside.items.cbegin(); it != outside.items.cend(); ++it)
            if (!items.contains(it.key()))
                items.insert(it.key(), it.value());
    }

    const auto texts = catalogue::systemLocale();
    const auto checks = AppStateCashSessionService::financialChecksView(m_cash.values(), items, merged, sessionId,
                                                                        m_service.now());
    QList<OrderFinancialCheck> blocking;
    for (const auto& check : checks)
        if (!check.canCloseCash)
            blocking.append(check);
    // Refused before anything is written.
    if (!blocking.isEmpty())
        throw StateError(AppStateCashSessionService::buildCloseCashBlockingMessage(blocking, *texts, false));

    // The plan checks the orders again at its own clock reading and may still throw, which is
    // harmless here as nothing is stamped yet.
    const auto closure = m_service.planCashClosure(m_cash, sessionId, note, merged, items, closingAmount, *texts);
    if (!closure)
        co_return false;
    // Also serves as the undo: toStamp holds only orders that had no session id, so clearing the
    // id restores what they had.
    const auto stamp = [&](const std::optional<QString>& id) {
        for (const auto& order : closure->toStamp) {
            order->cashSessionId = id;
            order->notifyListeners(); // named to the orders save: closed orders are not looked at otherwise
        }
    };
    // Done before the batch is filled, so that the orders are handed over already carrying the id.
    stamp(sessionId);
    // The session and its orders land together or not at all: a session stored closed over orders that were
    // not stamped would leave them in no closed session.
    try {
        PreferenceBatch batch;
        m_sessions.addToBatch(batch, closure->sessions);
        const auto saved = m_ordersRepository.addToBatch(batch, merged, items);
        m_store.commit(batch);
        // Called only once the commit has succeeded, since it reports the orders as saved.
        saved();
    } catch (const std::exception& e) {
        // The session itself needs no undo, because it is overwritten only after this block.
        stamp(std::nullopt);
        m_notifyOrderChangeOnly();
        warnSwallowedFailure(QStringLiteral("[AppState] Erro ao salvar o fechamento do caixa %1: %2")
                                 .arg(sessionId, QString::fromUtf8(e.what())));
        throw StateError(texts->saveFailedNothingChanged());
    }
    *closure->session = closure->closed;

    // The close is already stored, so a reminder that fails to cancel is logged and the result
    // stays true.
    if (m_reminders)
        runLogged(m_reminders->cancelSession(sessionId));
    m_notify();
    m_notifyOrderChangeOnly();
    countUsage(QStringLiteral("cash_sessions_closed"));
    co_return true;
}

// A read failure that the service traces does not throw, so the listeners are told in that case
// too, with the earlier list still in place.
QCoro::Task<> CashStateFacade::reloadCashSessions()
{
    m_service.loadCashSessions(m_sessions, m_cash);
    m_notify();
    co_return;
}

// Works on the caller's orders alone; stored orders are not read in, as they are for a close.
QList<GenericOrderPtr> CashStateFacade::getOrdersForCashSession(const QString& sessionId,
                                                                const QList<GenericOrderPtr>& orders) const
{
    return AppStateCashSessionService::ordersForSessionView(m_cash.values(), orders, sessionId, m_service.now());
}

} // namespace mesavo
