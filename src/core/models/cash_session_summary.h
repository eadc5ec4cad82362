#pragma once

#include "models/cash_session.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/ordered_map.h"
#include "models/product.h"

#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace mesavo {

class AppLocalizations;

// The money of one cash session over its orders; computed, never stored.
struct CashSessionFinancialSummary {
    QList<GenericOrderPtr> orders;
    double salesTotal = 0;
    double receivedTotal = 0;
    double receivableTotal = 0;
    double cashReceivedTotal = 0; // payments by "Dinheiro", trimmed and in any case
    int unsettledOrdersCount = 0;
    OrderedMap<QString, double> totalsByMethod; // method name as written, in order of first appearance

    static CashSessionFinancialSummary evaluate(const OrderItemsById& itemsByOrderId, const QList<GenericOrderPtr>& allOrders,
                                                const CashSession& session);
    // The orders tied to the session by id; when none is, those created within its opening and closing (now
    // while it is open), both ends included.
    static QList<GenericOrderPtr> resolveOrdersForSession(const CashSession& session, const QList<GenericOrderPtr>& allOrders);
    double averageTicket() const;
    // Adds up the figures of `orders` (their items looked up by order id) into the totals.
    void sumOrders(const OrderItemsById& itemsByOrderId);
    // The same for the orders from index `from` on: summing a list in pieces, in order, gives the same totals
    // as summing it whole.
    void sumOrders(const OrderItemsById& itemsByOrderId, qsizetype from);
};

// Cash expected in the drawer against cash counted.
struct CashConferenceData {
    double expectedCashAmount = 0;
    std::optional<double> countedCashAmount;
    double difference = 0; // positive: more cash than expected
    bool legacyClosingAdjusted = false;
};

// oldClosing: the closing amount of a session closed before the count existed, the total of all methods; one
// equal to that total reads as the expected cash. A count (a session this program closed, or one typed now)
// is never one: its difference is counted − expected.
CashConferenceData buildCashConferenceData(std::optional<double> declaredClosingAmount, double cashReceived,
                                           double initialAmount, double totalReceivedAllMethods, double supplyTotal,
                                           double withdrawalTotal, bool oldClosing);
// The amount the closing sheet proposes to declare; the fallback when the sum is not a number.
double resolveAutomaticCashClosingAmount(double cashReceived, double fallbackAmount, double initialAmount,
                                         double supplyTotal, double withdrawalTotal);

// One product line of the closing review.
struct CashClosureSoldItem {
    QString productId;
    QString name;
    double quantity = 0; // units, or kilograms for weighed products
    double total = 0;
    ProductSaleMode saleMode = ProductSaleMode::unit;

    // "1,5 kg" or "3 un" (units cut to an integer); the one-argument form uses the system locale's catalogue.
    QString displayQuantityLabel(const AppLocalizations& l10n) const;
    QString displayQuantityLabel() const;
    Json toPayload(const AppLocalizations& l10n) const;
    Json toPayload() const;
};

// One product line of the session detail.
struct SoldProductSummary {
    QString name;
    double quantity = 0;
    double total = 0;
    ProductSaleMode saleMode = ProductSaleMode::unit;

    // Units rounded to the nearest integer.
    QString displayQuantityLabel(const AppLocalizations& l10n) const;
    QString displayQuantityLabel() const;
};

// What the session detail screen shows; the cash screens fill it.
struct CashSessionDetail {
    LocalDateTime openedAt;
    std::optional<LocalDateTime> closedAt;
    double initialAmount = 0;
    std::optional<double> closingAmount;
    int ordersCount = 0;
    int tableOrdersCount = 0;
    int counterOrdersCount = 0;
    int deliveryOrdersCount = 0;
    double salesTotal = 0;
    double receivedTotal = 0;
    double receivableTotal = 0;
    double cashReceivedTotal = 0;
    int unsettledOrdersCount = 0;
    double averageTicket = 0;
    OrderedMap<QString, double> totalsByMethod;
    QList<SoldProductSummary> topProducts; // the first ten by total, largest first
    // What was sold as the close sheet lists it, for the printed report: every product (its lines with their
    // additions), and the fees and discounts that take them to the sales total.
    QList<CashClosureSoldItem> soldItems;
    double deliveryFeesTotal = 0;
    double serviceFeesTotal = 0;
    double discountsTotal = 0;

    // Zero while the session is open.
    std::chrono::microseconds duration() const;
};

} // namespace mesavo
