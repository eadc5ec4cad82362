/*
 * Collects the orders of a cash session, sums them for its closing and shapes the result for the
 * closing sheet and the reports. closeCashSource picks the orders, computeCloseCashFigures walks
 * them once, and the conference, breakdown and report inputs read the CloseCashFigures it returns.
 * The detailed order list is built from the source again, since the figures keep no order lines.
 * During the walk amounts add up as Money and quantities as whole millionths; they become doubles
 * at the end, so rounding errors do not pile up from order to order.
 */
#include "cash/close_cash_figures.h"

#include "l10n/app_localizations.h"
#include "models/money.h"
#include "models/order_amounts.h"
#include "models/order_payment.h"
#include "state/app_state.h"
#include "state/orders/order_history.h"
#include "state/orders/stored_order_details.h"

#include <cmath>

namespace mesavo {

namespace {

// The values point into the given list, so the map must not outlive that list or a change to it.
// When an id is repeated, the first product is kept.
QHash<QString, const Product*> closeFiguresProductsById(const QList<Product>& products)
{
    QHash<QString, const Product*> byId;
    byId.reserve(products.size());
    for (const auto& product : products)
        if (!byId.contains(product.id))
            byId.insert(product.id, &product);
    return byId;
}

const QList<GenericOrderItem>& closeFiguresItemsOf(const OrderItemsById& items, const QString& orderId)
{
    // The function returns a reference, so an order without lines needs an empty list that
    // outlives the call; a local one would be gone by the time the caller reads it.
    static const QList<GenericOrderItem> kNone;
    const auto found = items.constFind(orderId);
    return found != items.cend() ? *found : kNone;
}

} // namespace

CloseCashSource closeCashSource(const AppState& state, const QString& sessionId,
                                const QList<GenericOrderPtr>& initialOrders, const OrderItemsById& initialItems)
{
    CashSessionPtr session;
    for (const CashSessionPtr& s : state.cashSessions())
        if (s && s->id == sessionId) {
            // This copy shares ownership, so the raw pointer handed to the overload below stays
            // valid for the whole call. When no session matches, that pointer is null and the
            // orders are looked up by the id alone.
            session = s;
            break;
        }
    return closeCashSource(state.orderHistory(), session.get(), sessionId, initialOrders, initialItems);
}

CloseCashSource closeCashSource(const OrderHistory& history, const CashSession* session, const QString& sessionId,
                                const QList<GenericOrderPtr>& initialOrders, const OrderItemsById& initialItems)
{
    OrdersSnapshot selected =
        session ? history.ofSession(*session) : history.orders(OrderSelection::ofCashSession(sessionId));
    // Orders found in the history win over the ones the opener passed, which may be older. Orders
    // and lines are moved out together, so each order keeps the lines filed under its id.
    if (!selected.orders.isEmpty())
        return {std::move(selected.orders), std::move(selected.items)};
    // Only a state without any order at all works from what the opener passed.
    if (history.any(OrderSelection::all()))
        return {};
    return {initialOrders, initialItems};
}

double CloseCashFigures::cashPaymentsTotal() const
{
    // More than one stored method name can count as cash, so each name is tested and the matches
    // are added up. Adding as Money avoids results such as 0.1 + 0.2 = 0.30000000000000004, which
    // plain doubles would give.
    Money sum;
    for (const auto& [method, amount] : totalsByMethod)
        if (isCashPaymentMethodName(method))
            sum += Money::fromReal(amount);
    return sum.toReal();
}

bool CloseCashFigures::ordersNotFound() const
{
    // Comparing with exactly zero works here because computeCloseCashFigures converts each total
    // once from a Money sum. A single line, even one that cost nothing, fills soldItems and makes
    // the result false.
    return soldItems.isEmpty() && totalsByMethod.isEmpty() && receivedTotal == 0 && soldTotal == 0;
}

CloseCashFigures computeCloseCashFigures(const CloseCashSource& source, const QList<Product>& products)
{
    CloseCashFigures figures;
    // Maps a product id to its position in soldItems, soldMicros and soldAmounts. The three lists
    // run in parallel: they must grow together and keep their order until the loop after the walk
    // has joined them.
    QHash<QString, qsizetype> soldIndex;
    Money sold, received, pending, deliveryFees, serviceFees, discounts;
    OrderedMap<QString, Money> byMethod;
    QList<Money> soldAmounts;
    QList<qint64> soldMicros; // quantities in millionths: exact sums, as the stored product rows give them
    for (const auto& order : source.orders) {
        if (!order)
            continue;
        figures.ordersById.insert(order->id, order);
        const auto& items = closeFiguresItemsOf(source.items, order->id);
        const auto check = OrderFinancialCheck::evaluate(items, *order);
        const OrderAmounts amounts = OrderAmounts::of(*order, items);
        sold += Money::fromReal(check.grandTotal);
        received += Money::fromReal(check.receivedTotal);
        pending += Money::fromReal(check.receivableTotal);
        // An order that fails the check is still counted in the sums; its check is only set aside
        // for the caller to act on.
        if (!check.canCloseCash)
            figures.blockingChecks.append(check);
        // Amounts are grouped by the method text exactly as stored, so two spellings of one method
        // stay separate entries.
        for (const auto& payment : order->payments)
            byMethod[payment.method] += Money::fromReal(payment.amount);
        if (amounts.deliveryFee > Money())
            deliveryFees += amounts.deliveryFee;
        // The percentage on the order decides whether a service fee is counted; the amount itself
        // comes from the evaluated order amounts.
        if (order->serviceFeePercent > 0)
            serviceFees += amounts.serviceFee;
        // What the grand total leaves out of lines, fees and discount (a discount above the rest) counts too,
        // so the breakdown adds up to what was sold.
        discounts += amounts.discount + amounts.grand.atLeastZero() - amounts.grand;
        for (const auto& item : items) {
            // Lines of one product merge into one entry. Quantities of 0.35 and 1.2 become 350000
            // and 1200000, add up to 1550000 and read back as 1.55 after the walk.
            const qint64 quantity = StoredOrderDetails::quantityMicrosOf(item);
            const Money total = item.total(); // additions included, as the line was charged
            const auto found = soldIndex.constFind(item.productId);
            if (found != soldIndex.cend()) {
                soldMicros[*found] += quantity;
                soldAmounts[*found] += total;
            } else {
                // The size before the append is the index the new entry is about to get, so this
                // insert has to come first.
                soldIndex.insert(item.productId, figures.soldItems.size());
                // The product id serves as the name for now. It stays when the product is not in
                // the list passed in, as does the sale mode of the first line met. Quantity and
                // total are filled in after the walk.
                figures.soldItems.append({item.productId, item.productId, 0, 0, item.saleMode});
                soldMicros.append(quantity);
                soldAmounts.append(total);
            }
        }
    }
    for (qsizetype i = 0; i < figures.soldItems.size(); ++i) {
        figures.soldItems[i].quantity = double(soldMicros[i]) / 1e6;
        figures.soldItems[i].total = soldAmounts[i].toReal();
    }
    for (const auto& [method, amount] : byMethod)
        figures.totalsByMethod.insert(method, amount.toReal());
    figures.soldTotal = sold.toReal();
    figures.receivedTotal = received.toReal();
    figures.pendingTotal = pending.toReal();
    figures.deliveryFeesTotal = deliveryFees.toReal();
    figures.serviceFeesTotal = serviceFees.toReal();
    figures.discountsTotal = discounts.toReal();
    const auto byId = closeFiguresProductsById(products);
    for (auto& entry : figures.soldItems) {
        // value() gives null for an unknown id, and such an entry is left as it is. For a known
        // product, its present name and sale mode replace what the lines gave.
        if (const Product* product = byId.value(entry.productId)) {
            entry.name = product->name;
            entry.saleMode = product->saleMode;
        }
    }
    return figures;
}

std::optional<double> parseCountedCash(const QString& text)
{
    QString value = text.trimmed();
    // Blank input gives no value rather than 0, so a field left empty can be told from a counted
    // amount of zero.
    if (value.isEmpty())
        return std::nullopt;
    // With a comma present, dots are read as thousands marks: "1.234,56" becomes "1234.56". The
    // dots must go before the comma is turned into one, or the decimal mark would be removed with
    // them. Without a comma, a dot is the decimal mark, so "12.50" reads as 12.5. Two commas leave
    // two dots, which the conversion rejects.
    if (value.contains(u',')) {
        value.remove(u'.');
        value.replace(u',', u'.');
    }
    bool ok = false;
    const double parsed = value.toDouble(&ok);
    // toDouble takes "inf" and "nan", and reads an overflow as infinity.
    if (!ok || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}

CashDifferenceStatus cashDifferenceStatus(double difference)
{
    // Balanced means exactly zero, with no tolerance, so the difference should come in already
    // rounded to cents. The leftover of an unrounded subtraction would count as a surplus or a
    // shortage.
    if (difference == 0)
        return CashDifferenceStatus::balanced;
    return difference > 0 ? CashDifferenceStatus::surplus : CashDifferenceStatus::shortage;
}

QString cashDifferenceStatusText(CashDifferenceStatus status, const AppLocalizations& l10n)
{
    switch (status) {
    case CashDifferenceStatus::balanced:
        return l10n.cashDifferenceBalanced();
    case CashDifferenceStatus::surplus:
        return l10n.cashDifferenceSurplus();
    case CashDifferenceStatus::shortage:
        return l10n.cashDifferenceShortage();
    }
    // Reached only by a value outside the listed cases. Leaving out a default lets the compiler
    // warn when a new status has no text.
    return {};
}

CashConferenceData closeSheetConference(std::optional<double> counted, const CloseCashFigures& figures,
                                        const CashSession* session)
{
    // Without a session the float, supplies and withdrawals go in as 0. An empty counted amount is
    // passed on as it is, not turned into 0.
    return buildCashConferenceData(counted, figures.cashPaymentsTotal(), session ? session->initialAmount : 0,
                                   figures.receivedTotal, session ? session->supplyTotal() : 0,
                                   session ? session->withdrawalTotal() : 0, /*oldClosing=*/false);
}

double closeSheetExpectedCash(const CloseCashFigures& figures, const CashSession* session, double fallbackCashAmount)
{
    return resolveAutomaticCashClosingAmount(figures.cashPaymentsTotal(), fallbackCashAmount,
                                             session ? session->initialAmount : 0, session ? session->supplyTotal() : 0,
                                             session ? session->withdrawalTotal() : 0);
}

CloseSheetReviewExpected closeSheetReviewExpected(const CloseCashFigures& figures, const CashSession& session,
                                                  double cashAmount)
{
    // The part of the drawer that does not come from orders. A float of 100, supplies of 50 and
    // withdrawals of 30 give 120; with a cash amount of 200 and 500 received in all, the two
    // results are 320 and 620.
    const Money rest = Money::fromReal(session.initialAmount) + Money::fromReal(session.supplyTotal())
        - Money::fromReal(session.withdrawalTotal());
    return {(rest + Money::fromReal(cashAmount)).toReal(), (rest + Money::fromReal(figures.receivedTotal)).toReal()};
}

std::optional<QString> closeCashConfirmationText(double counted, double expected, const CurrencyFormat& format,
                                                 const AppLocalizations& l10n)
{
    const double difference = counted - expected;
    // A tiny difference needs no confirmation, so no text is returned: 100 counted against 99.995
    // expected gives none. Beyond that the sign picks the message, and a shortage is shown as a
    // positive amount.
    if (std::fabs(difference) < 0.01)
        return std::nullopt;
    if (difference > 0)
        return l10n.closeCashSurplusEntered(format.format(difference));
    return l10n.closeCashShortageEntered(format.format(std::fabs(difference)));
}

QList<QVariantMap> closeCashSoldItemsPayload(const QList<CashClosureSoldItem>& items, const AppLocalizations& l10n)
{
    QList<QVariantMap> payload;
    payload.reserve(items.size());
    for (const auto& item : items) {
        QVariantMap map;
        map.insert(QStringLiteral("productId"), item.productId);
        map.insert(QStringLiteral("name"), item.name);
        map.insert(QStringLiteral("quantity"), item.quantity);
        // The label is localized for display, while saleMode below is written in its storage form
        // and does not change with the language.
        map.insert(QStringLiteral("quantityLabel"), item.displayQuantityLabel(l10n));
        map.insert(QStringLiteral("total"), item.total);
        map.insert(QStringLiteral("saleMode"), toStorage(item.saleMode));
        payload.append(map);
    }
    return payload;
}

QList<QVariantMap> closeCashDetailedOrdersPayload(const CloseCashSource& source, const QList<Product>& products,
                                                  const AppLocalizations& l10n)
{
    const auto byId = closeFiguresProductsById(products);
    QList<QVariantMap> payload;
    for (const auto& order : source.orders) {
        if (!order)
            continue;
        const auto& items = closeFiguresItemsOf(source.items, order->id);
        const auto check = OrderFinancialCheck::evaluate(items, *order);
        QVariantList itemMaps;
        // Lines stay separate here, even when two are of the same product, unlike the merged
        // entries in soldItems. A product missing from the list shows its id as the name.
        for (const auto& item : items) {
            const Product* product = byId.value(item.productId);
            QVariantMap map;
            map.insert(QStringLiteral("name"), product ? product->name : item.productId);
            map.insert(QStringLiteral("quantity"), item.effectiveQuantity());
            map.insert(QStringLiteral("quantityLabel"), item.displayQuantityLabel(l10n));
            map.insert(QStringLiteral("total"), item.total().toReal());
            map.insert(QStringLiteral("saleMode"), toStorage(item.saleMode));
            itemMaps.append(map);
        }
        QVariantList payments;
        for (const auto& payment : order->payments) {
            QVariantMap map;
            map.insert(QStringLiteral("method"), payment.method);
            map.insert(QStringLiteral("amount"), payment.amount);
            payments.append(map);
        }
        QVariantMap map;
        map.insert(QStringLiteral("id"), order->id);
        // The key is present for every order; one without a number gets an invalid QVariant, not
        // 0.
        map.insert(QStringLiteral("orderNumber"), order->orderNumber ? QVariant(*order->orderNumber) : QVariant());
        map.insert(QStringLiteral("type"), toStorage(order->type));
        map.insert(QStringLiteral("label"), order->label);
        map.insert(QStringLiteral("createdAt"), order->createdAt.toIsoString());
        map.insert(QStringLiteral("items"), itemMaps);
        // The totals and the service fee value come from the check, while the fee percentage,
        // delivery fee and discount are copied as stored on the order.
        map.insert(QStringLiteral("itemsTotal"), check.itemsTotal);
        map.insert(QStringLiteral("serviceFeePercent"), order->serviceFeePercent);
        map.insert(QStringLiteral("serviceFeeValue"), check.serviceFeeValue);
        map.insert(QStringLiteral("deliveryFee"), order->deliveryFee);
        map.insert(QStringLiteral("discountValue"), order->discountValue);
        map.insert(QStringLiteral("grandTotal"), check.grandTotal);
        map.insert(QStringLiteral("receivedTotal"), check.receivedTotal);
        map.insert(QStringLiteral("receivableTotal"), check.receivableTotal);
        map.insert(QStringLiteral("payments"), payments);
        payload.append(map);
    }
    return payload;
}

QList<QVariantMap> closeCashBreakdownPayload(const CloseCashFigures& figures, const AppLocalizations& l10n)
{
    return cashSoldBreakdownPayload(figures.soldItems, figures.deliveryFeesTotal, figures.serviceFeesTotal,
                                    figures.discountsTotal, l10n);
}

QList<QVariantMap> cashSoldBreakdownPayload(const QList<CashClosureSoldItem>& items, double deliveryFeesTotal,
                                            double serviceFeesTotal, double discountsTotal, const AppLocalizations& l10n)
{
    QList<QVariantMap> rows = closeCashSoldItemsPayload(items, l10n);
    // Without sold items the breakdown stays empty, even when there are fees or discounts to show.
    if (rows.isEmpty())
        return rows;
    // Adds a row marked as an adjustment, which has no product id, quantity or sale mode; a reader
    // has to look at the mark before expecting those keys. An amount of zero adds no row.
    const auto adjustment = [&rows](const QString& name, double total) {
        if (total == 0)
            return;
        rows.append({{QStringLiteral("name"), name}, {QStringLiteral("total"), total}, {QStringLiteral("adjustment"), true}});
    };
    adjustment(l10n.deliveryFee(), deliveryFeesTotal);
    adjustment(l10n.serviceFee(), serviceFeesTotal);
    // The sign is turned so that a discount of 5 shows as -5. With no discount the value is -0.0,
    // which still equals 0 and is skipped.
    adjustment(l10n.discount(), -discountsTotal);
    return rows;
}

CashReportInput closeCashReportInput(const CloseCashFigures& figures, const CashSession* session,
                                     const QString& sessionId, const AppLocalizations& l10n)
{
    CashReportInput input;
    // Without a session these fields keep the defaults of CashReportInput, and the report rests on
    // the sums of the orders alone.
    if (session) {
        input.countedClosingAmount = session->closingAmount;
        input.oldClosing = session->readsAsOldClosing();
        input.closingNote = session->note;
        input.initialAmount = session->initialAmount;
        input.movements = session->movements;
    }
    input.totalsByPaymentMethod = figures.totalsByMethod;
    // cashReceived covers only the payments whose method counts as cash, while totalReceived below
    // is the sum over the orders' checks, whatever the method.
    input.cashReceived = figures.cashPaymentsTotal();
    input.totalSold = figures.soldTotal;
    input.pendingAmount = figures.pendingTotal;
    input.totalReceived = figures.receivedTotal;
    input.sessionId = sessionId;
    input.soldItems = closeCashBreakdownPayload(figures, l10n);
    return input;
}

PdfCashReportInput closeCashPdfReportInput(const CloseCashFigures& figures, const CashSession* session,
                                           const QString& sessionId, QList<QVariantMap> detailedOrders,
                                           const AppLocalizations& l10n)
{
    PdfCashReportInput input;
    // Takes the same values from the session as closeCashReportInput, so a change to one of the
    // two functions usually belongs in the other as well.
    if (session) {
        input.countedClosingAmount = session->closingAmount;
        input.oldClosing = session->readsAsOldClosing();
        input.closingNote = session->note;
        input.initialAmount = session->initialAmount;
        input.movements = session->movements;
    }
    // The list was passed by value, so it can be moved in; a caller that hands over a temporary
    // pays for no copy of the order maps.
    input.detailedOrders = std::move(detailedOrders);
    input.cashReceived = figures.cashPaymentsTotal();
    input.totalSold = figures.soldTotal;
    input.totalPending = figures.pendingTotal;
    input.totalReceived = figures.receivedTotal;
    input.totalsByPaymentMethod = figures.totalsByMethod;
    input.sessionLabel = sessionId;
    input.soldItems = closeCashBreakdownPayload(figures, l10n);
    return input;
}

} // namespace mesavo
