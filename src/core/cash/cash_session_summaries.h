#pragma once

#include "models/cash_session.h"
#include "models/cash_session_summary.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "state/orders/order_history.h"
#include "state/orders/stored_order_index.h"

#include <QList>
#include <memory>
#include <optional>
#include <vector>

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

// The orders filed under any of these sessions (none for no id).
OrderSelection filedUnderCashSessions(const QStringList& ids);
// The session's open orders: filed under it, or filed under none and created since it opened.
OrderSelection cashSessionOpenOrders(const CashSession& session);

// The orders the sessions count, read through the history: those filed under any of their ids and, for a
// session none is filed under, those created within its opening and closing (now while it is open), in the
// store's order. The summaries of the sessions over these equal their summaries over every order, so a
// document of a few sessions decodes only their orders.
OrdersSnapshot cashSessionsOrders(const OrderHistory& history, const QList<const CashSession*>& sessions);
OrdersSnapshot cashSessionsOrders(const OrderHistory& history, const QList<std::shared_ptr<CashSession>>& sessions);

// A session's sums as the index rows of its orders give them, without decoding an order: each figure equals
// the one of CashSessionFinancialSummary (sums of cents per order: the total never below zero, what is left
// to receive only above one cent).
struct CashSessionTotals {
    int ordersCount = 0;
    int tableOrdersCount = 0;
    int counterOrdersCount = 0;
    int deliveryOrdersCount = 0;
    int openOrdersCount = 0; // status open
    int unsettledOrdersCount = 0;
    double salesTotal = 0;
    double receivedTotal = 0;
    double receivableTotal = 0;
    double cashReceivedTotal = 0;

    void add(const StoredOrderRow& row);
    // The same figures of stored orders already summed by the index.
    void add(const StoredOrderSums& sums);
    double averageTicket() const;
};

// The totals of many sessions from two selections of index rows (the orders filed under their ids, then the
// windows of those none is filed under); the same orders as evaluateCashSessionSummaries picks. Results
// follow the order of the sessions given; a null session gets empty totals.
QList<CashSessionTotals> cashSessionTotals(const OrderHistory& history, const QList<const CashSession*>& sessions);
QList<CashSessionTotals> cashSessionTotals(const OrderHistory& history,
                                           const QList<std::shared_ptr<CashSession>>& sessions);

// The cash each session received (CashSessionFinancialSummary::cashReceivedTotal), the same orders picked:
// its stored orders through the index's sums per method, memory's from their records. Results follow the
// order of the sessions given (a null session gets 0); none without a current index.
std::optional<QList<double>> cashReceivedOfSessions(const OrderHistory& history, const QList<const CashSession*>& sessions);

} // namespace mesavo
