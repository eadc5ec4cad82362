#include "cash/cash_session_summaries.h"

#include "models/clock.h"

#include <QHash>

#include <vector>

namespace mesavo {

QList<CashSessionFinancialSummary> evaluateCashSessionSummaries(const OrderItemsById& itemsByOrderId,
                                                                const QList<GenericOrderPtr>& allOrders,
                                                                const QList<const CashSession*>& sessions)
{
    QList<CashSessionFinancialSummary> summaries(sessions.size());
    QHash<QString, QList<qsizetype>> byId;
    byId.reserve(sessions.size());
    for (qsizetype i = 0; i < sessions.size(); ++i)
        if (sessions[i])
            byId[sessions[i]->id].append(i);

    // Orders come in runs of one session: a run's id is compared with the last one rather than hashed again,
    // and a run is summed as it ends, while its orders are still in the cache.
    std::vector<qsizetype> summed(static_cast<std::size_t>(sessions.size()), 0);
    const auto sumRun = [&](const QList<qsizetype>* run) {
        if (!run)
            return;
        for (const qsizetype i : *run) {
            summaries[i].sumOrders(itemsByOrderId, summed[static_cast<std::size_t>(i)]);
            summed[static_cast<std::size_t>(i)] = summaries[i].orders.size();
        }
    };
    QString lastId;
    const QList<qsizetype>* lastFound = nullptr;
    bool haveLast = false;
    for (const GenericOrderPtr& order : allOrders) {
        if (!order || !order->cashSessionId)
            continue;
        const QString& id = *order->cashSessionId;
        if (!haveLast || id != lastId) {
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
    sumRun(lastFound);

    struct Window {
        qsizetype index;
        LocalDateTime from;
        LocalDateTime to;
    };
    QList<Window> windows;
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
    for (const auto& s : sessions)
        pointers.append(&s);
    return evaluateCashSessionSummaries(itemsByOrderId, allOrders, pointers);
}

} // namespace mesavo
