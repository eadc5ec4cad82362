#pragma once

#include "models/cash_session.h"
#include "models/cash_session_summary.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"

#include <QList>
#include <memory>

namespace mesavo {

// The financial summaries of many sessions from one walk of the orders, each the same as
// CashSessionFinancialSummary::evaluate of that session: orders are filed by their cashSessionId, and only a
// session that has none by id falls back to the orders created within its opening and closing (now, read
// once, while it is open). Results follow the order of the sessions given; a null session gets an empty
// summary.
QList<CashSessionFinancialSummary> evaluateCashSessionSummaries(const OrderItemsById& itemsByOrderId,
                                                                const QList<GenericOrderPtr>& allOrders,
                                                                const QList<const CashSession*>& sessions);
QList<CashSessionFinancialSummary> evaluateCashSessionSummaries(const OrderItemsById& itemsByOrderId,
                                                                const QList<GenericOrderPtr>& allOrders,
                                                                const QList<std::shared_ptr<CashSession>>& sessions);
QList<CashSessionFinancialSummary> evaluateCashSessionSummaries(const OrderItemsById& itemsByOrderId,
                                                                const QList<GenericOrderPtr>& allOrders,
                                                                const QList<CashSession>& sessions);

} // namespace mesavo
