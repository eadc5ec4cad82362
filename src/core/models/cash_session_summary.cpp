/*
 * Works out the figures of a cash closing. The orders of a session are selected first, then summed
 * into sales, received, receivable and cash totals, and the conference functions compare the cash
 * that should be in the drawer with what was declared. Sums run in Money and become doubles again
 * only when stored. Summing adds to the totals already in the summary, so it can continue from a
 * given order, but summing the same orders twice counts them twice. The rest words the quantities
 * sold for display and for payloads.
 */
#include "models/cash_session_summary.h"

#include "models/catalogue_access.h"
#include "models/clock.h"
#include "models/kilogram_label.h"
#include "models/money.h"
#include "models/order_financial_check.h"
#include "models/order_payment.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mesavo {

// Orders tied to the session by id win outright: a single one is enough for the time window to be
// ignored. Only when none is tied are orders chosen by creation time, both ends included, with the
// present moment as the end of an open session. Null entries are dropped, which sumOrders relies
// on.
QList<GenericOrderPtr> CashSessionFinancialSummary::resolveOrdersForSession(const CashSession& session,
                                                                          const QList<GenericOrderPtr>& allOrders)
{
    QList<GenericOrderPtr> tied;
    for (const GenericOrderPtr& order : allOrders) {
        if (order && order->cashSessionId == session.id)
            tied.append(order);
    }
    if (!tied.isEmpty())
        return tied;
    const LocalDateTime end = session.closedAt ? *session.closedAt : Clock::now();
    QList<GenericOrderPtr> inWindow;
    for (const GenericOrderPtr& order : allOrders) {
        if (order && order->createdAt >= session.openedAt && order->createdAt <= end)
            inWindow.append(order);
    }
    return inWindow;
}

CashSessionFinancialSummary CashSessionFinancialSummary::evaluate(const OrderItemsById& itemsByOrderId,
                                                                  const QList<GenericOrderPtr>& allOrders,
                                                                  const CashSession& session)
{
    CashSessionFinancialSummary summary;
    summary.orders = resolveOrdersForSession(session, allOrders);
    summary.sumOrders(itemsByOrderId);
    return summary;
}

void CashSessionFinancialSummary::sumOrders(const OrderItemsById& itemsByOrderId) { sumOrders(itemsByOrderId, 0); }

// Adds the orders from this index on to the present totals, so those before it must already be
// counted. With 10 orders, a start of 8 adds the last two, and a start of 12 is clamped to 10 and
// adds none.
void CashSessionFinancialSummary::sumOrders(const OrderItemsById& itemsByOrderId, qsizetype from)
{
    // Static because the pointers collected below may refer to it for orders that have no lines.
    static const QList<GenericOrderItem> kNoItems;
    from = std::clamp<qsizetype>(from, 0, orders.size());
    const qsizetype count = orders.size() - from;
    // as_const keeps the list from detaching, which would copy it if it is shared.
    const GenericOrderPtr* list = std::as_const(orders).constData() + from;
    // The lines of every order are looked up first, in a loop of their own: each lookup waits on memory, and
    // with nothing between them the processor overlaps several of those waits.
    std::vector<const QList<GenericOrderItem>*> lines(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const auto found = itemsByOrderId.constFind(list[i]->id);
        lines[static_cast<std::size_t>(i)] = found != itemsByOrderId.cend() ? &*found : &kNoItems;
    }
    // A session sees a handful of methods over many payments: each one is tested for cash once, and its total
    // runs here, added in the same order as through the map.
    struct MethodTotal {
        QString method;
        Money total;
        bool cash;
    };
    std::vector<MethodTotal> methods;
    // Starts from the totals of an earlier call, so that the write-back at the end stores full
    // totals and not just this call's share.
    for (const auto& [method, total] : std::as_const(totalsByMethod))
        methods.push_back({method, Money::fromReal(total), isCashPaymentMethodName(method)});
    Money sales = Money::fromReal(salesTotal);
    Money received = Money::fromReal(receivedTotal);
    Money receivable = Money::fromReal(receivableTotal);
    Money cashReceived = Money::fromReal(cashReceivedTotal);
    constexpr qsizetype kAhead = 4;
    for (qsizetype i = 0; i < count; ++i) {
        // Only a hint to the processor; the results are the same without it. The test keeps the
        // index inside the list: with 10 orders the last prefetch happens at i = 5, for order 9.
        if (i + kAhead < count) {
            __builtin_prefetch(lines[static_cast<std::size_t>(i + kAhead)]->constData());
            __builtin_prefetch(list[i + kAhead]->payments.constData());
        }
        const GenericOrder& order = *list[i];
        const OrderFinancialCheck check = OrderFinancialCheck::evaluate(*lines[static_cast<std::size_t>(i)], order);
        sales += Money::fromReal(check.grandTotal);
        received += Money::fromReal(check.receivedTotal);
        receivable += Money::fromReal(check.receivableTotal);
        if (!check.isSettled)
            ++unsettledOrdersCount;
        for (const OrderPayment& payment : std::as_const(order.payments)) {
            // Methods are told apart by their exact text, so two spellings get two totals. The
            // slot is assigned again after an insertion because the vector may have moved.
            auto slot = std::find_if(methods.begin(), methods.end(),
                                     [&](const MethodTotal& m) { return m.method == payment.method; });
            if (slot == methods.end())
                slot = methods.insert(methods.end(), {payment.method, Money(), isCashPaymentMethodName(payment.method)});
            const Money amount = Money::fromReal(payment.amount);
            slot->total += amount;
            if (slot->cash)
                cashReceived += amount;
        }
    }
    for (const MethodTotal& m : methods)
        totalsByMethod.insert(m.method, m.total.toReal());
    salesTotal = sales.toReal();
    receivedTotal = received.toReal();
    receivableTotal = receivable.toReal();
    cashReceivedTotal = cashReceived.toReal();
}

// Unsettled orders count as well, in the sales and in the divisor: three orders worth 90 together
// give 30.
double CashSessionFinancialSummary::averageTicket() const
{
    return Money::fromReal(salesTotal).dividedBy(orders.size()).toReal();
}

// Expected cash is the opening amount plus cash received and supplies, less withdrawals: 100 + 250
// + 50 - 80 = 320. A declared 315 gives a difference of -5, a shortage. With nothing declared, the
// counted amount and the difference are left as they were constructed.
CashConferenceData buildCashConferenceData(std::optional<double> declared, double cashReceived, double initialAmount,
                                           double totalReceivedAllMethods, double supplyTotal, double withdrawalTotal,
                                           bool oldClosing)
{
    CashConferenceData data;
    const Money expected = Money::fromReal(initialAmount) + Money::fromReal(cashReceived) + Money::fromReal(supplyTotal)
        - Money::fromReal(withdrawalTotal);
    data.expectedCashAmount = normalizeMoney(expected.toReal());
    if (declared)
        data.countedCashAmount = normalizeMoney(*declared);
    if (data.countedCashAmount) {
        // Example of an old closing: opening 100, cash 200 and card 300 make 300 expected and 500
        // received in all. A declared 500 is taken for that total, so the count becomes 300 and
        // the difference 0. The last condition needs payments other than cash: if only the 200 in
        // cash came in, a declared 200 may be a real count, and its shortage of 100 must still
        // show.
        const double counted = *data.countedCashAmount;
        // Sessions closed before the conference existed stored the total of all methods as their closing.
        if (oldClosing && std::fabs(counted - totalReceivedAllMethods) < kMoneyEpsilon
            && std::fabs(counted - data.expectedCashAmount) > kMoneyEpsilon
            && std::fabs(totalReceivedAllMethods - cashReceived) > kMoneyEpsilon) {
            data.legacyClosingAdjusted = true;
            data.countedCashAmount = data.expectedCashAmount;
        }
        const Money difference = Money::fromReal(*data.countedCashAmount) - Money::fromReal(data.expectedCashAmount);
        // Both signs are tested so that a shortage is noticed like a surplus. A gap of one cent or
        // less is reported as 0.
        data.difference = difference.exceedsOneCent() || (-difference).exceedsOneCent() ? difference.toReal() : 0.0;
    }
    return data;
}

double resolveAutomaticCashClosingAmount(double cashReceived, double fallbackAmount, double initialAmount,
                                         double supplyTotal, double withdrawalTotal)
{
    // Tested on the plain doubles before any conversion to Money. The fallback is used only if the
    // sum is not a number, not when it is zero or negative. Otherwise this is the formula of the
    // expected cash, so an automatic closing with the same inputs shows no difference.
    if (std::isnan(initialAmount + cashReceived + supplyTotal - withdrawalTotal))
        return normalizeMoney(fallbackAmount);
    const Money sum = Money::fromReal(initialAmount) + Money::fromReal(cashReceived) + Money::fromReal(supplyTotal)
        - Money::fromReal(withdrawalTotal);
    return normalizeMoney(sum.toReal());
}

QString CashClosureSoldItem::displayQuantityLabel(const AppLocalizations& l10n) const
{
    if (saleMode == ProductSaleMode::weight)
        return kilogramLabel(quantity, l10n);
    // Cuts the fraction off, so 2.9 shows as 2. Weighed goods keep theirs through the kilogram
    // label.
    return l10n.soldUnitSuffix(static_cast<qint64>(std::trunc(quantity)));
}

QString CashClosureSoldItem::displayQuantityLabel() const { return displayQuantityLabel(*catalogue::systemLocale()); }

// The label follows the language passed in, while quantity and saleMode do not depend on it.
Json CashClosureSoldItem::toPayload(const AppLocalizations& l10n) const
{
    Json j = Json::object();
    j["productId"] = json::text(productId);
    j["name"] = json::text(name);
    j["quantity"] = json::real(quantity);
    j["quantityLabel"] = json::text(displayQuantityLabel(l10n));
    j["total"] = json::real(total);
    j["saleMode"] = json::text(toStorage(saleMode));
    return j;
}

Json CashClosureSoldItem::toPayload() const { return toPayload(*catalogue::systemLocale()); }

QString SoldProductSummary::displayQuantityLabel(const AppLocalizations& l10n) const
{
    if (saleMode == ProductSaleMode::weight)
        return kilogramLabel(quantity, l10n);
    // Rounds to the nearest unit, so 2.9 shows as 3 here.
    return l10n.soldUnitSuffix(static_cast<qint64>(std::round(quantity)));
}

QString SoldProductSummary::displayQuantityLabel() const { return displayQuantityLabel(*catalogue::systemLocale()); }

// Zero while the session is open, not the time elapsed so far.
std::chrono::microseconds CashSessionDetail::duration() const
{
    return closedAt ? (*closedAt - openedAt) : std::chrono::microseconds(0);
}

} // namespace mesavo
