#pragma once

#include "models/generic_order.h"
#include "models/product.h"
#include "state/orders/order_history.h"

#include <QList>
#include <QString>

namespace mesavo::ui {

// The quick search's matching, kept apart from its dialog. Queries are trimmed and lower-cased by the
// caller (normalizeQuickSearchQuery); matching is plain substring matching, accents not folded.
inline constexpr int kQuickSearchLimit = 5;

QString normalizeQuickSearchQuery(const QString& text);
// The number (0 when none) in plain digits, then the label, then the type's stored name.
bool matchesOrder(const GenericOrder& order, const QString& query);
// The first five matching orders, in the order given (creation order).
QList<GenericOrderPtr> quickSearchOrders(const QList<GenericOrderPtr>& orders, const QString& query);
// The same match as a history selection: the stored orders are picked in the index by the same rule.
OrderSelection quickSearchSelection(const QString& query);
// The first five matching orders of every order, stored ones included, in creation order.
QList<GenericOrderPtr> quickSearchOrders(const OrderHistory& history, const QString& query);
// The first five active products whose name contains the query, in catalog order.
QList<Product> quickSearchProducts(const QList<Product>& products, const QString& query);
// The label trimmed, or "Mesa", "Balcao", "Delivery" by type when it is blank.
QString quickSearchOrderTitle(const GenericOrder& order);
// "#" and the number padded to three digits ("#000" without a number).
QString quickSearchOrderSubtitle(const GenericOrder& order);

} // namespace mesavo::ui
