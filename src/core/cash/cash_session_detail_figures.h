#pragma once

#include "models/cash_session.h"
#include "models/cash_session_summary.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/product.h"
#include "printing/print_report_records.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace mesavo {

class AppLocalizations;
class OrderHistory;

// The session detail's figures: the session's orders (by id, else within its hours), their counts by type,
// the ten products with the largest totals (their lines with additions; a product no longer in the catalog is
// "Produto"), and the close sheet's breakdown of what was sold.
CashSessionDetail computeCashSessionDetail(const OrderItemsById& items, const QList<GenericOrderPtr>& orders,
                                           const QList<Product>& products, const CashSession& session);
// The same over the session's orders read through the history: only they are decoded.
CashSessionDetail computeCashSessionDetail(const OrderHistory& history, const QList<Product>& products,
                                           const CashSession& session);

// "2h 5m"; an open session reads 0h 0m.
QString formatCashSessionDuration(const CashSessionDetail& detail);
// A method's share of the total received with one decimal and the language's separator: "33,3%"; 0,0% when
// nothing was received.
QString cashMethodShareText(double amount, double receivedTotal, QChar decimalSeparator);

// The thermal report of the detail: its sold items are the close sheet's breakdown (every product, then the
// fees and discounts), so they add up to the sales total.
CashReportInput cashSessionDetailReportInput(const CashSessionDetail& detail, const CashSession& session,
                                             const AppLocalizations& l10n);

} // namespace mesavo
