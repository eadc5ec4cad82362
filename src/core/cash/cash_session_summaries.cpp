/*
 * Finds which orders belong to which cash sessions and adds them up, from decoded orders in memory
 * or through the order history. For the summaries and totals, the orders carrying a session's id
 * are its orders; only when there are none does it take those created from its opening to its
 * closing, or to now while it is open, both ends included. That makes the order of steps fixed:
 * the pass by id must finish before it is known which sessions need a window. Summaries, totals
 * and cash amounts come back in the positions of the sessions passed, with a null session keeping
 * an empty or zero entry. Both CashSessionTotals::add overloads must count alike, since a
 * session's totals may mix summed groups with single rows.
 */
#include "cash/cash_session_summaries.h"

#include "models/clock.h"
#include "models/money.h"
#include "models/order_payment.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace mesavo {

// Two passes over the orders: the first files them by session id, the second fills the sessions
// left empty by their window. Each session is summed from where its last sum stopped, so the
// closing loop adds nothing to those already complete.
QList<CashSessionFinancialSummary> evaluateCashSessionSummaries(const OrderItemsById& itemsByOrderId,
                                                                const QList<GenericOrderPtr>& allOrders,
                                                                const QList<const CashSession*>& sessions)
{
    QList<CashSessionFinancialSummary> summaries(sessions.size());
    // Holds a list of positions per id, because the same session may be passed more than once and
    // each position gets its own full summary.
    QHash<QString, QList<qsizetype>> byId;
    byId.reserve(sessions.size());
    for (qsizetype i = 0; i < sessions.size(); ++i)
        if (sessions[i])
            byId[sessions[i]->id].append(i);

    // Orders come in runs of one session: a run's id is compared with the last one rather than hashed again,
    // and a run is summed as it ends, while its orders are still in the cache.
    std::vector<qsizetype> summed(static_cast<std::size_t>(sessions.size()), 0);
    // summed[i] is how many of the session's orders are already in its sums. With runs of three
    // orders for A, two for B and one more for A, A is summed from 0 and later from 3, so no order
    // counts twice.
    const auto sumRun = [&](const QList<qsizetype>* run) {
        if (!run)
            return;
        for (const qsizetype i : *run) {
            summaries[i].sumOrders(itemsByOrderId, summed[static_cast<std::size_t>(i)]);
            summed[static_cast<std::size_t>(i)] = summaries[i].orders.size();
        }
    };
    QString lastId;
    // Points into byId, which must not change from here on, as an insertion could move the lists.
    const QList<qsizetype>* lastFound = nullptr;
    // Tells whether lastId has been set by an order yet; without it, a first id equal to the
    // initial lastId would pass for a repeat and never be looked up.
    bool haveLast = false;
    for (const GenericOrderPtr& order : allOrders) {
        // An order without a session is passed over without ending the current run.
        if (!order || !order->cashSessionId)
            continue;
        const QString& id = *order->cashSessionId;
        if (!haveLast || id != lastId) {
            // The finished run has to be summed before lastFound is replaced by the next one. For
            // the first order it is null and nothing happens.
            sumRun(lastFound);
            const auto found = byId.constFind(id);
            lastFound = found != byId.cend() ? &*found : nullptr;
            lastId = id;
            haveLast = true;
        }
        if (!lastFound)
            continue;
        for (const qsizetype i : *lastFound)
            summaries[i].orders.append(order);
    }
    // The last run has no following id to end it, so it is summed here.
    sumRun(lastFound);

    struct Window {
        qsizetype index;
        LocalDateTime from;
        LocalDateTime to;
    };
    QList<Window> windows;
    // Read at most once, so all open sessions end at the same instant, and not at all when no
    // window needs it.
    std::optional<LocalDateTime> now;
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        if (!sessions[i] || !summaries[i].orders.isEmpty())
            continue;
        if (!sessions[i]->closedAt && !now)
            now = Clock::now();
        windows.append({i, sessions[i]->openedAt, sessions[i]->closedAt ? *sessions[i]->closedAt : *now});
    }
    if (!windows.isEmpty()) {
        for (const GenericOrderPtr& order : allOrders) {
            if (!order)
                continue;
            // Windows may overlap, and an order then goes to each of them. Only the creation time
            // is compared here, so an order filed under another session counts too.
            for (const Window& w : std::as_const(windows))
                if (order->createdAt >= w.from && order->createdAt <= w.to)
                    summaries[w.index].orders.append(order);
        }
    }

    // The sessions filled by their window, summed whole.
    for (qsizetype i = 0; i < summaries.size(); ++i)
        summaries[i].sumOrders(itemsByOrderId, summed[static_cast<std::size_t>(i)]);
    return summaries;
}

// Null pointers are passed on as null, which keeps every result at its session's position.
QList<CashSessionFinancialSummary> evaluateCashSessionSummaries(const OrderItemsById& itemsByOrderId,
                                                                const QList<GenericOrderPtr>& allOrders,
                                                                const QList<std::shared_ptr<CashSession>>& sessions)
{
    QList<const CashSession*> pointers;
    pointers.reserve(sessions.size());
    for (const auto& s : sessions)
        pointers.append(s.get());
    return evaluateCashSessionSummaries(itemsByOrderId, allOrders, pointers);
}

QList<CashSessionFinancialSummary> evaluateCashSessionSummaries(const OrderItemsById& itemsByOrderId,
                                                                const QList<GenericOrderPtr>& allOrders,
                                                                const QList<CashSession>& sessions)
{
    QList<const CashSession*> pointers;
    pointers.reserve(sessions.size());
    // The reference matters: with a copy, the address would be that of the loop variable and not
    // of the caller's session.
    for (const auto& s : sessions)
        pointers.append(&s);
    return evaluateCashSessionSummaries(itemsByOrderId, allOrders, pointers);
}

OrderSelection filedUnderCashSessions(const QStringList& ids)
{
    // The column and the function state the same condition in two forms, so a change to one needs
    // the same change to the other.
    return OrderSelection::inList(QStringLiteral("cash_session_id"), ids,
                                  [](const GenericOrder& o) { return o.cashSessionId; });
}

// An order without a session counts if it was created at the opening or later; one filed under
// another session does not. The closing time is not considered, so there is no upper limit.
OrderSelection cashSessionOpenOrders(const CashSession& session)
{
    const LocalDateTime opened = session.openedAt;
    // The function captures the opening time by value, as it is kept in the returned selection
    // after this call ends. Its negated "less than" matches the ">=" of the condition text, so the
    // opening instant itself is included.
    const auto since = OrderSelection::where_(QStringLiteral("created_at >= ?"), {StoredOrderRow::wallClock(opened)},
                                              [opened](const GenericOrder& o) { return !(o.createdAt < opened); });
    return OrderSelection::withStatus(GenericOrderStatus::open)
           && (OrderSelection::ofCashSession(session.id) || (OrderSelection::withoutCashSession() && since));
}

namespace {

// Keeps the order in which the ids are first met and skips null sessions. cashSessionTotals relies
// on that fixed order to match results to ids by position.
QStringList distinctIds(const QList<const CashSession*>& sessions)
{
    QStringList ids;
    QSet<QString> seen;
    for (const CashSession* s : sessions)
        if (s && !seen.contains(s->id)) {
            seen.insert(s->id);
            ids << s->id;
        }
    return ids;
}

// A session's window as the summaries take it: from its opening to its closing (now while open), both ends in.
struct SessionWindow {
    // The position in the list of sessions, not in the list of windows, which is shorter when some
    // sessions need none.
    qsizetype index;
    LocalDateTime from;
    LocalDateTime to;
};

// Gives a window to each session whose id is not in filed. A session passed twice gets two
// windows, so both of its positions are filled.
QList<SessionWindow> windowsWithout(const QList<const CashSession*>& sessions, const QSet<QString>& filed)
{
    QList<SessionWindow> windows;
    std::optional<LocalDateTime> now;
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const CashSession* s = sessions[i];
        if (!s || filed.contains(s->id))
            continue;
        if (!s->closedAt && !now)
            now = Clock::now();
        windows.append({i, s->openedAt, s->closedAt ? *s->closedAt : *now});
    }
    return windows;
}

OrderSelection createdWithin(const QList<SessionWindow>& windows)
{
    // Starting from a selection of nothing lets each window widen it; with no windows it still
    // picks nothing. The microsecond keeps orders created exactly at a window's end.
    OrderSelection any = OrderSelection::none();
    for (const SessionWindow& w : windows)
        any = any || OrderSelection::createdBetween(w.from, w.to + std::chrono::microseconds(1));
    return any;
}

// Works for a list of any smart pointer with get(). Nulls are kept, so positions still match the
// caller's list.
template <typename Sessions>
QList<const CashSession*> pointersOf(const Sessions& sessions)
{
    QList<const CashSession*> pointers;
    pointers.reserve(sessions.size());
    for (const auto& s : sessions)
        pointers.append(s.get());
    return pointers;
}

} // namespace

// Returns one snapshot for all the sessions together, not split by session. The second read
// happens only if some session has no order under its id.
OrdersSnapshot cashSessionsOrders(const OrderHistory& history, const QList<const CashSession*>& sessions)
{
    const QStringList ids = distinctIds(sessions);
    if (ids.isEmpty())
        return {};
    const OrderSelection filed = filedUnderCashSessions(ids);
    OrdersSnapshot tied = history.orders(filed);
    QSet<QString> withOrders;
    // The id is read without a test, which holds because the selection picks orders by that very
    // id.
    for (const auto& order : std::as_const(tied.orders))
        withOrders.insert(*order->cashSessionId);
    const auto windows = windowsWithout(sessions, withOrders);
    if (windows.isEmpty())
        return tied;
    // Rare (sessions older than the session id on orders): read again as one selection, in the store's order.
    return history.orders(filed || createdWithin(windows));
}

OrdersSnapshot cashSessionsOrders(const OrderHistory& history, const QList<std::shared_ptr<CashSession>>& sessions)
{
    return cashSessionsOrders(history, pointersOf(sessions));
}

// Adds one order. Each running total is turned into Money for the addition and back again, so no
// two doubles are ever added.
void CashSessionTotals::add(const StoredOrderRow& row)
{
    // Built once and kept, as this runs for every row; the row holds its type and status as stored
    // text.
    static const QString kTable = toStorage(GenericOrderType::mesa);
    static const QString kCounter = toStorage(GenericOrderType::balcao);
    static const QString kDelivery = toStorage(GenericOrderType::delivery);
    static const QString kOpen = toStorage(GenericOrderStatus::open);
    ++ordersCount;
    // A type matching none of the three still counts in ordersCount, so the counts by type may add
    // up to less.
    if (row.type == kTable)
        ++tableOrdersCount;
    else if (row.type == kCounter)
        ++counterOrdersCount;
    else if (row.type == kDelivery)
        ++deliveryOrdersCount;
    if (row.status == kOpen)
        ++openOrdersCount;
    // As OrderFinancialCheck reads an order: its total never below zero, one cent or less left is nothing.
    const Money grand = Money::fromCents(std::max<qint64>(row.totalCents, 0));
    const Money paid = Money::fromCents(row.paidCents);
    const Money left = grand - paid;
    salesTotal = (Money::fromReal(salesTotal) + grand).toReal();
    receivedTotal = (Money::fromReal(receivedTotal) + paid).toReal();
    // With a total of 5000 cents, 4999 paid leaves 1 and counts as settled, while 4998 leaves 2,
    // which is added to the receivable. An overpaid order leaves a negative rest, which is not
    // taken off what others owe.
    if (left.exceedsOneCent()) {
        receivableTotal = (Money::fromReal(receivableTotal) + left).toReal();
        ++unsettledOrdersCount;
    }
    Money cash;
    // The loop's paid hides the order's paid amount above; here it is one method's share of it.
    for (const StoredMethodPaid& paid : row.paidByMethod)
        if (isCashPaymentMethodName(paid.method))
            cash += Money::fromCents(paid.cents);
    cashReceivedTotal = (Money::fromReal(cashReceivedTotal) + cash).toReal();
}

// Adds whole groups of orders at once. The groups bring their receivable and settled state with
// them, so the one-cent rule is not applied again here.
void CashSessionTotals::add(const StoredOrderSums& sums)
{
    // The totals are held as Money for the whole loop and written back once at the end; they start
    // from the present values, so earlier additions are kept.
    Money sales = Money::fromReal(salesTotal);
    Money received = Money::fromReal(receivedTotal);
    Money receivable = Money::fromReal(receivableTotal);
    for (const StoredOrderSums::Group& g : sums.groups) {
        ordersCount += g.orders;
        if (g.type == GenericOrderType::mesa)
            tableOrdersCount += g.orders;
        else if (g.type == GenericOrderType::balcao)
            counterOrdersCount += g.orders;
        else if (g.type == GenericOrderType::delivery)
            deliveryOrdersCount += g.orders;
        if (g.open)
            openOrdersCount += g.orders;
        if (!g.settled)
            unsettledOrdersCount += g.orders;
        sales += Money::fromCents(g.totalCents);
        received += Money::fromCents(g.paidCents);
        receivable += Money::fromCents(g.receivableCents);
    }
    Money cash = Money::fromReal(cashReceivedTotal);
    // The methods are listed for all the groups together, so cash is added outside the loop over
    // groups.
    for (const StoredOrderSums::Method& m : sums.methods)
        if (isCashPaymentMethodName(m.method))
            cash += Money::fromCents(m.cents);
    salesTotal = sales.toReal();
    receivedTotal = received.toReal();
    receivableTotal = receivable.toReal();
    cashReceivedTotal = cash.toReal();
}

// Divides what was sold, not what was received, by all orders counted: 100 sold over 4 orders
// gives 25, even if one is unpaid.
double CashSessionTotals::averageTicket() const { return Money::fromReal(salesTotal).dividedBy(ordersCount).toReal(); }

namespace {

// The totals of the orders a selection picks: the stored ones summed by the index, memory's from their
// records.
CashSessionTotals totalsOf(const OrderHistory::Sums& sums)
{
    // Stands in for an order with no entry in the items, which is then still counted, with no
    // lines.
    static const QList<GenericOrderItem> kNoLines;
    CashSessionTotals t;
    // Stored and in-memory orders are simply added together, so an order must appear in only one
    // of the two parts.
    t.add(sums.stored);
    for (const GenericOrderPtr& order : sums.memory.orders) {
        if (!order)
            continue;
        const auto lines = sums.memory.items.constFind(order->id);
        t.add(StoredOrderRow::of(0, *order, lines != sums.memory.items.cend() ? *lines : kNoLines, std::nullopt));
    }
    return t;
}

// None without a current index.
std::optional<CashSessionTotals> totalsOf(const OrderHistory& history, const OrderSelection& selection)
{
    const auto sums = history.sums(selection);
    if (!sums)
        return std::nullopt;
    return totalsOf(*sums);
}

} // namespace

// Tries three sources in turn: sums per session id, the rows of all ids if there are no sums, and
// last the rows created within the windows of sessions still without orders.
QList<CashSessionTotals> cashSessionTotals(const OrderHistory& history, const QList<const CashSession*>& sessions)
{
    QList<CashSessionTotals> totals(sessions.size());
    const QStringList ids = distinctIds(sessions);
    if (ids.isEmpty())
        return totals;
    QHash<QString, QList<qsizetype>> byId;
    for (qsizetype i = 0; i < sessions.size(); ++i)
        if (sessions[i])
            byId[sessions[i]->id].append(i);
    QSet<QString> withOrders;
    // Each session's stored orders summed by the index, memory's added from their records; without a current
    // index, the rows of all of them at once.
    std::vector<std::pair<QString, CashSessionTotals>> perSession;
    std::vector<OrderSelection> selections;
    // Built in the order of ids, so that result k below belongs to ids[k].
    for (const QString& id : ids)
        selections.push_back(OrderSelection::ofCashSession(id));
    if (const auto sums = history.sumsOfEach(selections))
        for (size_t k = 0; k < sums->size(); ++k)
            perSession.emplace_back(ids[qsizetype(k)], totalsOf((*sums)[k]));
    // There is at least one id at this point, so an empty list means that no sums were given, not
    // that the sessions have no orders.
    if (!perSession.empty()) {
        for (const auto& [id, t] : perSession) {
            // A session without orders is left out of withOrders, and that is what gives it a
            // window further down.
            if (t.ordersCount == 0)
                continue;
            withOrders.insert(id);
            // Assigned and not added: each id comes up once here, and every position with that id
            // gets the same complete totals.
            for (const qsizetype i : byId.value(id))
                totals[i] = t;
        }
    } else {
        for (const StoredOrderRow& row : history.rows(filedUnderCashSessions(ids))) {
            const auto found = byId.constFind(*row.cashSessionId);
            if (found == byId.cend())
                continue;
            withOrders.insert(found.key());
            for (const qsizetype i : *found)
                totals[i].add(row);
        }
    }
    const auto windows = windowsWithout(sessions, withOrders);
    if (windows.isEmpty())
        return totals;
    // The window ends are converted once to the form the rows keep their creation time in, so each
    // row is compared directly.
    std::vector<std::pair<qint64, qint64>> walls;
    for (const SessionWindow& w : windows)
        walls.emplace_back(StoredOrderRow::wallClock(w.from), StoredOrderRow::wallClock(w.to));
    // One read covers all the windows, so each row must be tested again to find its own. With
    // windows from 8 to 12 and from 14 to 18, a row from 15 goes to the second only; where windows
    // overlap, it is added to each.
    for (const StoredOrderRow& row : history.rows(createdWithin(windows)))
        for (qsizetype k = 0; k < windows.size(); ++k)
            if (row.createdAt >= walls[size_t(k)].first && row.createdAt <= walls[size_t(k)].second)
                totals[windows[k].index].add(row);
    return totals;
}

QList<CashSessionTotals> cashSessionTotals(const OrderHistory& history,
                                           const QList<std::shared_ptr<CashSession>>& sessions)
{
    return cashSessionTotals(history, pointersOf(sessions));
}

// Gives one amount per session, in order. If the sums are unavailable for any session, the whole
// result is none and the amounts gathered so far are dropped, so a caller never gets a partial
// list.
std::optional<QList<double>> cashReceivedOfSessions(const OrderHistory& history, const QList<const CashSession*>& sessions)
{
    QList<double> out;
    std::optional<LocalDateTime> now;
    for (const CashSession* s : sessions) {
        if (!s) {
            // Holds the place of a null session, so later amounts stay in line with their
            // sessions.
            out << 0.0;
            continue;
        }
        auto filed = totalsOf(history, OrderSelection::ofCashSession(s->id));
        if (!filed)
            return std::nullopt;
        // Tests the number of orders, not the cash: a session whose orders were all paid by other
        // methods rightly stays at zero and is not searched by its hours.
        if (filed->ordersCount == 0) {
            // None filed under it: those created within its opening and closing (now while open), both ends in.
            if (!s->closedAt && !now)
                now = Clock::now();
            const LocalDateTime to = s->closedAt ? *s->closedAt : *now;
            filed = totalsOf(history, OrderSelection::createdBetween(s->openedAt, to + std::chrono::microseconds(1)));
            if (!filed)
                return std::nullopt;
        }
        out << filed->cashReceivedTotal;
    }
    return out;
}

} // namespace mesavo
