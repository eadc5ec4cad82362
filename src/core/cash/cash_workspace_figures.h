#pragma once

#include "models/cash_session.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/local_date_time.h"
#include "models/ordered_map.h"

#include <QList>
#include <QString>
#include <chrono>
#include <memory>

namespace mesavo {

class AppLocalizations;
class OrderHistory;

// The figures of one session as the cash page shows them; computed on each rebuild, never stored. The open
// session's carry its orders and their lines; a row of the day's history carries only its sums (read from
// the index rows of its orders), so a past day decodes no order.
struct CashSessionMetrics {
    std::shared_ptr<CashSession> session;
    int ordersCount = 0;
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
    OrderedMap<QString, double> totalsByMethod; // method name as stored on the payment
    double soldTotal = 0;
    double receivedTotal = 0;
    double pendingTotal = 0;
    double cashReceived = 0;
    int openOrderCount = 0;

    // A plain sum, not money-normalised: withdrawals beyond the float show as a negative amount.
    double expectedCash() const;
};

// What the cash page shows: the open session (whatever day is shown) and the sessions opened on the shown
// day, newest first. The open session's orders are read through the history; the day's sessions are summed
// from their orders' index rows.
struct CashWorkspaceFigures {
    std::optional<CashSessionMetrics> open;
    QList<CashSessionMetrics> history;
};

CashWorkspaceFigures computeCashWorkspaceFigures(const QList<std::shared_ptr<CashSession>>& sessions,
                                                 std::shared_ptr<CashSession> openSession, const OrderHistory& history,
                                                 const LocalDateTime& shownDay);
// The open session's figures alone (the close and withdrawal dialogs).
CashSessionMetrics openCashSessionMetrics(std::shared_ptr<CashSession> session, const OrderHistory& history);

// The sessions opened on the day, newest opening first.
QList<std::shared_ptr<CashSession>> cashSessionsForDate(const QList<std::shared_ptr<CashSession>>& sessions,
                                                        const LocalDateTime& day);
bool isSameCalendarDay(const LocalDateTime& a, const LocalDateTime& b);

// "45min", "3h", "3h 5min".
QString formatCashElapsed(std::chrono::microseconds elapsed);
// Open on another calendar date than today's (a month-long session counts too).
bool isCashSessionCarriedOver(const CashSession& session, const LocalDateTime& now);
// "Caixa aberto desde 20min" when carried over, else "Caixa aberto há 3h".
QString cashAttentionHeadline(const CashSession& session, const LocalDateTime& now, const AppLocalizations& l10n);
// "1 pedido ainda precisa ser finalizado." / "3 pedidos ainda precisam ser finalizados."
QString cashOpenOrdersLine(int openOrderCount, const AppLocalizations& l10n);
// "Mesa · 12", "Balcão #7", "Delivery": the order type's own message, then the stored label or number.
QString cashOrderLabel(const GenericOrder& order, const AppLocalizations& l10n);

} // namespace mesavo
