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

// The session detail's figures: the session's orders (by id, else within its hours), their counts by type,
// and the ten products with the largest totals (additions left out; a product no longer in the catalog is
// "Produto").
CashSessionDetail computeCashSessionDetail(const OrderItemsById& items, const QList<GenericOrderPtr>& orders,
                                           const QList<Product>& products, const CashSession& session);

// "2h 5m"; an open session reads 0h 0m.
QString formatCashSessionDuration(const CashSessionDetail& detail);
// A method's share of the total received with one decimal: "33.3%"; 0.0% when nothing was received.
QString cashMethodShareText(double amount, double receivedTotal);

// The thermal report of the detail: the top products as "name", "quantity", "quantityLabel", "total",
// "saleMode".
QList<QVariantMap> cashTopProductsPayload(const QList<SoldProductSummary>& products, const AppLocalizations& l10n);
CashReportInput cashSessionDetailReportInput(const CashSessionDetail& detail, const CashSession& session,
                                             const AppLocalizations& l10n);

} // namespace mesavo
