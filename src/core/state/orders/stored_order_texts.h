#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

// The readers of one stored order text and one stored lines text, as every reader of the two order lists
// reads them.
struct DecodedOrder {
    GenericOrderPtr order; // null: unreadable
    QString failure;
};
struct DecodedItems {
    std::optional<QString> orderId; // none: unreadable or not an entry
    QList<GenericOrderItem> items;
};

// The order with ensureClosedAt applied, as a load gives it.
DecodedOrder decodeStoredOrder(const QString& text);
// An entry {"orderId", "items"}; a missing "items" is an empty list.
DecodedItems decodeStoredLines(const QString& text);

} // namespace mesavo
