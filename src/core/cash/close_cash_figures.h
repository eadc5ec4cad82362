#pragma once

#include "models/cash_session.h"
#include "models/cash_session_summary.h"
#include "models/currency_format.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/order_financial_check.h"
#include "models/ordered_map.h"
#include "models/product.h"
#include "printing/print_report_records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace mesavo {

class AppLocalizations;
class AppState;
class OrderHistory;

// The orders a closing works from: the session's orders read through the history (by id, else within its
// hours; by id alone for a session the state no longer knows) when the history holds any order, else what
// the opener passed.
struct CloseCashSource {
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
};
CloseCashSource closeCashSource(const AppState& state, const QString& sessionId,
                                const QList<GenericOrderPtr>& initialOrders, const OrderItemsById& initialItems);
CloseCashSource closeCashSource(const OrderHistory& history, const CashSession* session, const QString& sessionId,
                                const QList<GenericOrderPtr>& initialOrders, const OrderItemsById& initialItems);

// Everything the close sheet shows of the session's orders.
struct CloseCashFigures {
    double receivedTotal = 0;
    double soldTotal = 0;
    double pendingTotal = 0;
    double deliveryFeesTotal = 0;
    double serviceFeesTotal = 0;
    // The orders' discounts: sold items + fees − discounts is the sold total.
    double discountsTotal = 0;
    QList<CashClosureSoldItem> soldItems; // one per product, each line's amount with its additions
    OrderedMap<QString, double> totalsByMethod;
    QList<OrderFinancialCheck> blockingChecks;
    QHash<QString, GenericOrderPtr> ordersById;

    // Sum of the methods whose trimmed, lower-cased name is "dinheiro".
    double cashPaymentsTotal() const;
    bool ordersNotFound() const;
};

CloseCashFigures computeCloseCashFigures(const CloseCashSource& source, const QList<Product>& products);

// The count typed in the close sheet: "1.234,56" and "1234.56" read 1234.56; empty, unparsable, infinite or
// not-a-number text reads none.
std::optional<double> parseCountedCash(const QString& text);

enum class CashDifferenceStatus { balanced, surplus, shortage };
CashDifferenceStatus cashDifferenceStatus(double difference);
// "Caixa equilibrado", "Sobra no caixa", "Falta no caixa"
QString cashDifferenceStatusText(CashDifferenceStatus status, const AppLocalizations& l10n);

// The sheet's conference: the count typed now against the expected cash, without the rule for old saved
// closings.
CashConferenceData closeSheetConference(std::optional<double> counted, const CloseCashFigures& figures,
                                        const CashSession* session);
// What the close sheet expects in the drawer; the fallback when the sum is not a number.
double closeSheetExpectedCash(const CloseCashFigures& figures, const CashSession* session, double fallbackCashAmount);
// The review's expected cash: opening + cash received + supplies − withdrawals, and the same with every
// method's receipts in place of the cash ones (shown beside it when they differ).
struct CloseSheetReviewExpected {
    double cash = 0;
    double allMethods = 0;
    bool showsAllMethods() const { return cash != allMethods; }
};
CloseSheetReviewExpected closeSheetReviewExpected(const CloseCashFigures& figures, const CashSession& session,
                                                  double cashAmount);

// The question before closing with a difference of 0.01 or more; none when the count matches.
std::optional<QString> closeCashConfirmationText(double counted, double expected, const CurrencyFormat& format,
                                                 const AppLocalizations& l10n);

// The report payloads: sold items as CashClosureSoldItem::toPayload writes them, and the session's orders in
// full (items with their additions, payments).
QList<QVariantMap> closeCashSoldItemsPayload(const QList<CashClosureSoldItem>& items, const AppLocalizations& l10n);
// The printed reports' sold items: the products, then the delivery fees, service fees and discounts as rows of
// their own ("adjustment": true, no quantity), so the rows add up to the sold total.
QList<QVariantMap> closeCashBreakdownPayload(const CloseCashFigures& figures, const AppLocalizations& l10n);
QList<QVariantMap> cashSoldBreakdownPayload(const QList<CashClosureSoldItem>& items, double deliveryFeesTotal,
                                            double serviceFeesTotal, double discountsTotal, const AppLocalizations& l10n);
QList<QVariantMap> closeCashDetailedOrdersPayload(const CloseCashSource& source, const QList<Product>& products,
                                                  const AppLocalizations& l10n);

CashReportInput closeCashReportInput(const CloseCashFigures& figures, const CashSession* session,
                                     const QString& sessionId, const AppLocalizations& l10n);
PdfCashReportInput closeCashPdfReportInput(const CloseCashFigures& figures, const CashSession* session,
                                           const QString& sessionId, QList<QVariantMap> detailedOrders,
                                           const AppLocalizations& l10n);

} // namespace mesavo
