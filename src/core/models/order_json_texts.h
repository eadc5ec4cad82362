#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"

#include <QHash>
#include <QList>
#include <QString>
#include <string>
#include <vector>

namespace mesavo {

// Compact JSON texts of orders (GenericOrder::toJson) and of their line arrays, kept for the records
// encoded last. A waiter's change is encoded for the store and, a moment later, for the waiters' frames:
// the second time it comes from here. Every entry is checked against a copy of its record, so an order
// edited in place is never served stale. One per thread.
class OrderJsonTexts {
public:
    static OrderJsonTexts& local();

    std::string order(const GenericOrder& order);
    // The array of the lines' toJson.
    std::string lines(const QString& orderId, const QList<GenericOrderItem>& items);

private:
    struct OrderEntry {
        GenericOrder order;
        std::string text;
    };
    struct LinesEntry {
        QList<GenericOrderItem> items;
        std::vector<std::string> itemTexts; // each line's own text: an added line leaves the others' as they were
        std::string text;
    };
    // Only the last changes matter; a save of every order must not keep them all.
    static constexpr qsizetype kKept = 128;
    QHash<QString, OrderEntry> m_orders;
    QHash<QString, LinesEntry> m_lines;
};

} // namespace mesavo
