#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/local_date_time.h"
#include "models/order_financial_check.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace mesavo::reports {

// What the reports and the cash figures read of each order's lines and history, worked out on first use and
// kept, so that a year's report or a busy cash day sums kept figures instead of looking up and walking every
// order's lines again. Only what an order's own fields cannot give is kept; fees, discount, payments and
// status are read live on every call, so a change of them needs no name.
// - An order's lines total is kept while the order is closed, until its lines are named changed
//   (linesChanged: the state's order store names every line list it hands out for a change) or the whole
//   cache is dropped. A reopen anywhere drops everything, and an order closed again at another moment is
//   evaluated anew: screens may edit an open order's lines in place without naming them. An order that is not
//   closed is evaluated on every call.
// - An order's history span is kept with a shallow copy of its history list, so an edit in place detaches
//   the order's list and the span is worked out again.
// Entries hold the order weakly: an order that went away is never mistaken for a new one at its address.
// The state's thread only.
class OrderFiguresCache {
public:
    // OrderFinancialCheck::itemsTotalOf of the order's lines filed in `items`: with evaluateWithItemsTotal or
    // amountsWithItemsTotal it gives the same check as evaluate.
    double itemsTotal(const GenericOrderPtr& order, const OrderItemsById& items);

    // The earliest and latest timestamp of the order's history; none when it has no entries.
    struct HistorySpan {
        LocalDateTime first;
        LocalDateTime last;
    };
    // That of orders[i], kept by position for a walk over the whole list in order: the kept spans are read one
    // after another rather than looked up. A slot whose order or history is not the one it was worked out from
    // is worked out again, so an order added in the middle costs one span per order after it, once.
    std::optional<HistorySpan> historySpanAt(const QList<GenericOrderPtr>& orders, qsizetype i);

    // The lines filed under the id were (or are about to be) added, changed or removed.
    void linesChanged(const QString& orderId);
    // The line map as a whole was replaced or emptied.
    void clear();

    qsizetype size() const { return m_entries.size() + qsizetype(m_placedSpans.size()); }

private:
    struct Entry {
        std::weak_ptr<GenericOrder> owner;
        // Lines total, with the closing it was taken under.
        bool hasTotal = false;
        double itemsTotal = 0;
        std::optional<LocalDateTime> closedAt;
    };
    Entry& entryOf(const GenericOrderPtr& order);
    void dropAllOnReopen();
    void pruneExpired();

    struct PlacedSpan {
        const GenericOrder* order = nullptr;
        // Held so that an edit in place of the order's list detaches it, and so that a new order at a freed
        // order's address never shows that order's history buffer.
        QList<OrderHistoryEntry> history;
        std::optional<HistorySpan> span;
    };

    QHash<const GenericOrder*, Entry> m_entries;
    std::vector<PlacedSpan> m_placedSpans;
    // Which entry holds the lines of an id: line changes are named by id.
    QHash<QString, const GenericOrder*> m_byId;
    quint64 m_reopened = GenericOrder::reopenedCount();
    qsizetype m_prunedAt = 0;
};

} // namespace mesavo::reports
