#pragma once

#include "models/customer.h"
#include "models/generic_order.h"
#include "models/product.h"
#include "state/orders/order_history.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The quick search's matching, kept apart from its dialog. Queries are trimmed and folded by the caller
// (normalizeQuickSearchQuery); labels and product names are folded the same way, so "acai" finds "Açaí".
// Matching is substring matching on the folded texts.
inline constexpr int kQuickSearchLimit = 5;
// A query of fewer digits is an order number, not a phone.
inline constexpr int kQuickSearchPhoneDigitsFrom = 4;

// Trimmed, in lower case, with the accents of a, e, i, o, u and c removed, as the product picker folds.
QString normalizeQuickSearchQuery(const QString& text);
// The digits of a query that names a phone: one without letters and with at least
// kQuickSearchPhoneDigitsFrom digits ("(11) 91234" gives "1191234"); empty otherwise.
QString quickSearchPhoneDigits(const QString& query);
// The customers whose phone digits hold the query's phone digits, as the customer picker matches phones.
QStringList quickSearchCustomerIds(const QList<Customer>& customers, const QString& query);
// The number (0 when none) in plain digits, then the folded label, then the type's stored name.
bool matchesOrder(const GenericOrder& order, const QString& query);
// The first five matching orders, in the order given (creation order); an order of one of customerIds
// matches too.
QList<GenericOrderPtr> quickSearchOrders(const QList<GenericOrderPtr>& orders, const QString& query,
                                         const QStringList& customerIds = {});
// The same match as a history selection: the stored orders are picked in the index by the same rule.
OrderSelection quickSearchSelection(const QString& query, const QStringList& customerIds = {});
// The first five matching orders of every order, stored ones included, in creation order.
QList<GenericOrderPtr> quickSearchOrders(const OrderHistory& history, const QString& query,
                                         const QStringList& customerIds = {});
// The first five active products whose folded name contains the query, in catalog order.
QList<Product> quickSearchProducts(const QList<Product>& products, const QString& query);
// The label trimmed, or the type's name ("Mesa", "Balcão", "Delivery" in Portuguese) when it is blank.
QString quickSearchOrderTitle(const AppLocalizations& l10n, const GenericOrder& order);
// "#" and the number padded to three digits ("#000" without a number).
QString quickSearchOrderSubtitle(const GenericOrder& order);

} // namespace mesavo::ui
