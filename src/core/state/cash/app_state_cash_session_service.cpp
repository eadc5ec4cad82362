/*
 * Applies the rules for opening a cash session, adding a movement to it, finding its orders and
 * planning its close. The service itself holds just a clock and an id source; the sessions live in
 * the CashStateStore passed to each call, and the repository is handed the whole list of values on
 * each save. Opening and adding a movement write at once, while closing is only planned:
 * planCashClosure returns the values to store and leaves the writing and the change in memory to
 * its caller. The order view feeds both the financial checks and the plan, so the orders that are
 * judged are also the ones that get stamped.
 */
#include "state/cash/app_state_cash_session_service.h"

#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "models/money.h"
#include "models/order_labels.h"
#include "state/state_argument_error.h"
#include "state/state_error.h"
#include "state/state_trace.h"

namespace mesavo {

namespace {
const QString kSessionNotFound = QStringLiteral("Sessao de caixa nao encontrada.");
const QString kSessionClosed = QStringLiteral("Nao e possivel alterar um caixa fechado.");

// Returns the state's own shared object, not a copy, so a change made through it is seen by
// everyone who holds that session. Null for an unknown id; null entries in the list are skipped.
CashSessionPtr findSession(const CashStateStore& cash, const QString& id)
{
    for (const auto& session : cash.sessions)
        if (session && session->id == id)
            return session;
    return nullptr;
}
} // namespace

// An empty std::function tests as false, so either argument can be left out and gets its default.
AppStateCashSessionService::AppStateCashSessionService(NowFunction now, IdFactory ids)
    : m_now(now ? std::move(now) : NowFunction([] { return Clock::now(); })),
      m_ids(ids ? std::move(ids) : IdFactory(&AppStateCashSessionService::defaultId))
{
}

// The time as decimal digits: a moment 1.5 seconds after the epoch gives "1500".
QString AppStateCashSessionService::defaultId(const LocalDateTime& at) { return QString::number(at.toEpochMilliseconds()); }

CashSessionPtr AppStateCashSessionService::openCashSession(CashSessionsRepository& repository, CashStateStore& cash,
                                                           const std::optional<QString>& operatorName,
                                                           double initialAmount,
                                                           const std::optional<QString>& note) const
{
    // One clock reading serves both the id and openedAt, so with the default ids the id is the
    // opening time itself in milliseconds.
    const LocalDateTime now = m_now();
    auto session = std::make_shared<CashSession>();
    session->id = m_ids(now);
    session->openedBy = operatorName;
    session->openedAt = now;
    session->initialAmount = initialAmount;
    session->note = note;
    // Saved before it joins the list: a refused save leaves memory as the store has it.
    auto values = cash.values();
    values.append(*session);
    repository.save(values);
    cash.sessions.append(session);
    return session;
}

CashMovement AppStateCashSessionService::addCashMovement(CashSessionsRepository& repository, CashStateStore& cash,
                                                         const std::optional<QString>& note, const QString& sessionId,
                                                         CashMovementType type, double amount) const
{
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // amounts.
    if (!(amount > 0))
        throw StateArgumentError(QStringLiteral("amount"), amount, QStringLiteral("Informe um valor maior que zero."));
    const auto session = findSession(cash, sessionId);
    if (!session)
        throw StateError(kSessionNotFound);
    if (session->closedAt)
        throw StateError(kSessionClosed);
    const LocalDateTime now = m_now();
    CashMovement movement;
    // Movement ids are built with defaultId even when the service was given its own id factory;
    // that factory serves the session ids.
    movement.id = QStringLiteral("mov-") + defaultId(now);
    movement.type = type;
    movement.amount = normalizeMoney(amount);
    movement.createdAt = now;
    // A note of blanks alone counts as no note.
    const QString trimmed = note ? note->trimmed() : QString();
    if (!trimmed.isEmpty())
        movement.note = trimmed;
    // Appended before the save, because cash.values() copies the sessions out of memory and has to
    // find the movement there.
    session->movements.append(movement);
    try {
        repository.save(cash.values());
    } catch (...) {
        // The new movement is the last one in the list, so this undoes exactly the append above
        // before the failure goes on to the caller.
        session->movements.removeLast();
        throw;
    }
    return movement;
}

// Stamped orders win outright: with one order carrying the session's id and two unstamped ones
// created during its hours, the view holds one order. The hours are used just when no order
// carries the id.
QList<GenericOrderPtr> AppStateCashSessionService::ordersForSessionView(const QList<CashSession>& sessions,
                                                                        const QList<GenericOrderPtr>& orders,
                                                                        const QString& sessionId,
                                                                        const LocalDateTime& now)
{
    QList<GenericOrderPtr> stamped;
    for (const auto& order : orders)
        if (order && order->cashSessionId == sessionId)
            stamped.append(order);
    if (!stamped.isEmpty())
        return stamped;
    const CashSession* session = nullptr;
    for (const auto& s : sessions)
        if (s.id == sessionId) {
            session = &s;
            break;
        }
    // Reached after the stamped orders were looked for, so orders carrying the id are returned
    // even if the session itself is not in the list.
    if (!session)
        return {};
    // A session still open has its window end at the given time.
    const LocalDateTime end = session->closedAt.value_or(now);
    QList<GenericOrderPtr> inWindow;
    // Both ends are included: for a session open from 08:00 to 12:00, an order created at exactly
    // 08:00 or 12:00 counts. The order may carry another session's id, which is why
    // planCashClosure filters before stamping.
    for (const auto& order : orders)
        if (order && !(order->createdAt < session->openedAt) && !(order->createdAt > end))
            inWindow.append(order);
    return inWindow;
}

// One check for each order of the view, in its order. An order without an entry in items is
// evaluated with a default-constructed value.
QList<OrderFinancialCheck> AppStateCashSessionService::financialChecksView(const QList<CashSession>& sessions,
                                                                           const OrderItemsById& items,
                                                                           const QList<GenericOrderPtr>& orders,
                                                                           const QString& sessionId,
                                                                           const LocalDateTime& now)
{
    QList<OrderFinancialCheck> checks;
    for (const auto& order : ordersForSessionView(sessions, orders, sessionId, now))
        checks.append(OrderFinancialCheck::evaluate(items.value(order->id), *order));
    return checks;
}

QString AppStateCashSessionService::buildCloseCashBlockingMessage(const QList<OrderFinancialCheck>& blocking,
                                                                  const AppLocalizations& l10n, bool withRemainder)
{
    QStringList parts;
    for (qsizetype i = 0; i < blocking.size() && i < 3; ++i)
        parts.append(friendlyFinancialOrderLabel(l10n, blocking[i]) + QStringLiteral(": ")
                     + blocking[i].closeCashBlockingReason(l10n).value_or(QString()));
    QString message = l10n.cannotCloseWithOpenOrders() + QStringLiteral(": ") + parts.join(QStringLiteral(" | "));
    // With five blocking orders, three are written out and the remainder text is given "2".
    // Without withRemainder the other two go unmentioned.
    if (withRemainder && blocking.size() > 3)
        message += QStringLiteral(" | ") + l10n.uiMaisPedidosPendentes(QString::number(blocking.size() - 3));
    return message;
}

std::optional<AppStateCashSessionService::CashClosure>
AppStateCashSessionService::planCashClosure(const CashStateStore& cash, const QString& sessionId,
                                            const std::optional<QString>& note, const QList<GenericOrderPtr>& orders,
                                            const OrderItemsById& items, double closingAmount,
                                            const AppLocalizations& l10n) const
{
    const auto session = findSession(cash, sessionId);
    if (!session)
        return std::nullopt;
    // Closing twice would overwrite the closing time and the counted amount.
    if (session->closedAt)
        throw StateError(kSessionClosed);
    // The same reading ends the order window and becomes closedAt, so the stored hours are the
    // ones the orders were chosen by.
    const LocalDateTime now = m_now();
    const auto sessions = cash.values();
    const auto view = ordersForSessionView(sessions, orders, sessionId, now);
    QList<OrderFinancialCheck> blocking;
    // Checked over the very list that is stamped below, so an order that blocks the close cannot
    // be stamped by it.
    for (const auto& order : view) {
        const auto check = OrderFinancialCheck::evaluate(items.value(order->id), *order);
        if (!check.canCloseCash)
            blocking.append(check);
    }
    if (!blocking.isEmpty())
        throw StateError(buildCloseCashBlockingMessage(blocking, l10n, true));

    CashClosure closure;
    // The plan points at the state's session but changes a copy of it, so the session in memory
    // stays open until the caller assigns closed to it.
    closure.session = session;
    closure.closed = *session;
    closure.closed.closedAt = now;
    closure.closed.closingAmount = closingAmount;
    closure.closed.closingCounted = true;
    closure.closed.closedBy.reset();
    // Without a note the one already on the session stays; a given note replaces it, even an empty
    // one.
    if (note)
        closure.closed.note = note;
    // The closed value takes the place of the open one, so the list keeps its order and the other
    // sessions their values.
    closure.sessions = sessions;
    for (auto& value : closure.sessions)
        if (value.id == sessionId)
            value = closure.closed;
    // An order that already belongs to another session keeps it.
    for (const auto& order : view)
        if (!order->cashSessionId)
            closure.toStamp.append(order);
    return closure;
}

// The repository is read before the list is cleared, so a failed read leaves the sessions in
// memory as they were. After a good read each session is a new object, and pointers taken earlier
// no longer belong to the state.
void AppStateCashSessionService::loadCashSessions(CashSessionsRepository& repository, CashStateStore& cash) const
{
    try {
        const auto loaded = repository.load();
        cash.sessions.clear();
        for (const auto& session : loaded)
            cash.sessions.append(std::make_shared<CashSession>(session));
    } catch (const std::exception& e) {
        appTrace(QStringLiteral("[AppState] Falha ao recarregar caixas: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace mesavo
