/*
 * Works out the sums and short texts of the cash page for the open session and for the sessions
 * opened on one day. computeCashWorkspaceFigures takes the open session first, through its orders,
 * then sums the day's other sessions from index rows and joins both into one list. An open session
 * that belongs to that day is copied into the list, matched by id. The label functions keep no
 * state and take their localized words from the object passed in.
 */
#include "cash/cash_workspace_figures.h"

#include "cash/cash_session_summaries.h"
#include "l10n/app_localizations.h"
#include "state/orders/order_history.h"

#include <algorithm>

namespace mesavo {

double CashSessionMetrics::expectedCash() const
{
    // Without a session there is no float and no movement to add. With a float of 100, 250
    // received in cash and a movement balance of -30, the result is 320.
    if (!session)
        return cashReceived;
    return session->initialAmount + cashReceived + session->movementBalance();
}

bool isSameCalendarDay(const LocalDateTime& a, const LocalDateTime& b) { return a.date() == b.date(); }

QList<std::shared_ptr<CashSession>> cashSessionsForDate(const QList<std::shared_ptr<CashSession>>& sessions,
                                                        const LocalDateTime& day)
{
    QList<std::shared_ptr<CashSession>> result;
    for (const auto& session : sessions)
        if (session && isSameCalendarDay(session->openedAt, day))
            result.append(session);
    // Stable, so sessions with equal opening times keep the order they were given in. Both
    // pointers can be read because null sessions were left out above.
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a->openedAt > b->openedAt; });
    return result;
}

CashSessionMetrics openCashSessionMetrics(std::shared_ptr<CashSession> session, const OrderHistory& history)
{
    CashSessionMetrics metrics;
    if (!session)
        return metrics;
    OrdersSnapshot selected = history.ofSession(*session);
    // The raw pointer is taken while session still owns the object; the move below leaves the
    // parameter empty. One session in gives one summary out, so first() has an element.
    auto summaries = evaluateCashSessionSummaries(selected.items, selected.orders, QList<const CashSession*>{session.get()});
    CashSessionFinancialSummary& summary = summaries.first();
    metrics.session = std::move(session);
    metrics.soldTotal = summary.salesTotal;
    metrics.receivedTotal = summary.receivedTotal;
    metrics.pendingTotal = summary.receivableTotal;
    metrics.cashReceived = summary.cashReceivedTotal;
    metrics.totalsByMethod = std::move(summary.totalsByMethod);
    for (const auto& order : std::as_const(summary.orders))
        if (order->status == GenericOrderStatus::open)
            ++metrics.openOrderCount;
    // The size has to be read before the next line moves the list away.
    metrics.ordersCount = int(summary.orders.size());
    metrics.orders = std::move(summary.orders);
    metrics.items = std::move(selected.items);
    return metrics;
}

CashWorkspaceFigures computeCashWorkspaceFigures(const QList<std::shared_ptr<CashSession>>& sessions,
                                                 std::shared_ptr<CashSession> openSession, const OrderHistory& history,
                                                 const LocalDateTime& shownDay)
{
    CashWorkspaceFigures figures;
    if (openSession)
        figures.open = openCashSessionMetrics(openSession, history);
    const auto day = cashSessionsForDate(sessions, shownDay);
    // The open session, when it was opened on the shown day, is not summed twice.
    QList<const CashSession*> summed;
    // The null holds the open session's place, so summed, totals and day can share one index.
    for (const auto& session : day)
        summed.append(figures.open && session->id == figures.open->session->id ? nullptr : session.get());
    const auto totals = cashSessionTotals(history, summed);
    for (qsizetype i = 0; i < day.size(); ++i) {
        if (!summed[i]) {
            figures.history.append(*figures.open);
            // The copied row points at the object from the given list, which may be another
            // instance with the same id.
            figures.history.last().session = day[i];
            continue;
        }
        CashSessionMetrics row;
        row.session = day[i];
        row.ordersCount = totals[i].ordersCount;
        row.soldTotal = totals[i].salesTotal;
        row.receivedTotal = totals[i].receivedTotal;
        row.pendingTotal = totals[i].receivableTotal;
        row.cashReceived = totals[i].cashReceivedTotal;
        row.openOrderCount = totals[i].openOrdersCount;
        figures.history.append(std::move(row));
    }
    return figures;
}

QString formatCashElapsed(std::chrono::microseconds elapsed)
{
    // duration_cast drops the seconds: 59 seconds read as 0min, and 125 minutes split into 2 hours
    // and 5 minutes.
    const qint64 totalMinutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
    const qint64 hours = totalMinutes / 60;
    const qint64 minutes = totalMinutes - hours * 60;
    if (hours == 0)
        return QString::number(minutes) + QStringLiteral("min");
    if (minutes == 0)
        return QString::number(hours) + QStringLiteral("h");
    return QString::number(hours) + QStringLiteral("h ") + QString::number(minutes) + QStringLiteral("min");
}

bool isCashSessionCarriedOver(const CashSession& session, const LocalDateTime& now)
{
    // Dates decide, not hours: opened at 23:50 and seen at 00:10, the session is carried over
    // after twenty minutes.
    return !isSameCalendarDay(session.openedAt, now);
}

QString cashAttentionHeadline(const CashSession& session, const LocalDateTime& now, const AppLocalizations& l10n)
{
    const QString elapsed = formatCashElapsed(now - session.openedAt);
    return isCashSessionCarriedOver(session, now) ? l10n.cashOpenSinceEarlierDay(elapsed) : l10n.cashOpenFor(elapsed);
}

QString cashOpenOrdersLine(int count, const AppLocalizations& l10n)
{
    if (count < 1)
        return l10n.cashSessionReadyForCount();
    return l10n.cashOpenOrdersToFinish(count);
}

QString cashOrderLabel(const GenericOrder& order, const AppLocalizations& l10n)
{
    QString type;
    switch (order.type) {
    case GenericOrderType::mesa:
        type = l10n.table();
        break;
    case GenericOrderType::balcao:
        type = l10n.counter();
        break;
    case GenericOrderType::delivery:
        type = l10n.delivery();
        break;
    }
    // Trimming only tests for a blank label; the text is shown as stored. A blank one falls
    // through to the number, then to the type alone.
    if (!order.label.trimmed().isEmpty())
        return type + QStringLiteral(" · ") + order.label;
    if (order.orderNumber)
        return type + QStringLiteral(" #") + QString::number(*order.orderNumber);
    return type;
}

} // namespace mesavo
