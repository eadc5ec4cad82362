#pragma once

#include "models/cash_session.h"
#include "reports/date_range.h"
#include "state/orders/order_history.h"

#include <QList>

namespace mesavo::reports {

// The orders each report reads, as selections of the one reader of order history. A selection may take in
// more than the report counts (the engine still applies each rule to each order), never less.
namespace ReportSelections {

// The first and last instants `contains` admits: strictly after start − 1 s and strictly before end + 1 s.
LocalDateTime firstAdmitted(const DateRange& range);
LocalDateTime pastAdmitted(const DateRange& range);

// Closed orders whose closing time the range contains: sales, payment methods, products and their trend.
OrderSelection closedIn(const DateRange& range);
// Orders whose closing time the range contains, whatever their status: the commission report.
OrderSelection closingIn(const DateRange& range);
// The operator report: orders created or closed in the range (whatever the status), and every order with
// a history entry in it (an item served after closing writes its entry past the closing time).
OrderSelection operatorsIn(const DateRange& range);
// The daily summary of [dayStart, nextDay): orders created or closed that day (the top products' wider
// range included) and the orders of the cash sessions it considers.
OrderSelection dailySummaryOf(const LocalDateTime& dayStart, const LocalDateTime& nextDay,
                              const QList<const CashSession*>& sessions);
// A cash session's orders: those filed under its id, and those created while it was open (its figures fall
// back on those when none is filed under it).
OrderSelection ofSession(const CashSession& session);
// Closed deliveries of the range by their reference date (closedAt, else deliveredAt, else createdAt).
OrderSelection closedDeliveriesIn(const DateRange& range);
// Every closed delivery with a customer id, whatever its date: the delivery customers report (which still
// leaves out an id of blanks).
OrderSelection customerDeliveries();

} // namespace ReportSelections

} // namespace mesavo::reports
