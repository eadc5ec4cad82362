#include "models/cash_session_summary.h"

#include "models/catalogue_access.h"
#include "models/clock.h"
#include "models/kilogram_label.h"
#include "models/money.h"
#include "models/order_financial_check.h"
#include "models/order_payment.h"

#include <cmath>

namespace mesavo {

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

void CashSessionFinancialSummary::sumOrders(const OrderItemsById& itemsByOrderId)
{
    static const QList<GenericOrderItem> kNoItems;
    for (const GenericOrderPtr& order : std::as_const(orders)) {
        const auto found = itemsByOrderId.constFind(order->id);
        const OrderFinancialCheck check =
            OrderFinancialCheck::evaluate(found != itemsByOrderId.cend() ? *found : kNoItems, *order);
        salesTotal += check.grandTotal;
        receivedTotal += check.receivedTotal;
        receivableTotal += check.receivableTotal;
        if (!check.isSettled)
            ++unsettledOrdersCount;
        for (const OrderPayment& payment : order->payments) {
            totalsByMethod[payment.method] += payment.amount;
            if (isCashPaymentMethodName(payment.method))
                cashReceivedTotal += payment.amount;
        }
    }
}

double CashSessionFinancialSummary::averageTicket() const
{
    return orders.isEmpty() ? 0.0 : salesTotal / static_cast<double>(orders.size());
}

CashConferenceData buildCashConferenceData(std::optional<double> declared, double cashReceived, double initialAmount,
                                           double totalReceivedAllMethods, double supplyTotal, double withdrawalTotal,
                                           bool legacyRule)
{
    CashConferenceData data;
    data.expectedCashAmount = normalizeMoney(initialAmount + cashReceived + supplyTotal - withdrawalTotal);
    if (declared)
        data.countedCashAmount = normalizeMoney(*declared);
    if (data.countedCashAmount) {
        const double counted = *data.countedCashAmount;
        // Sessions closed before the conference existed stored the total of all methods as their closing.
        if (legacyRule && std::fabs(counted - totalReceivedAllMethods) < kMoneyEpsilon
            && std::fabs(counted - data.expectedCashAmount) > kMoneyEpsilon
            && std::fabs(totalReceivedAllMethods - cashReceived) > kMoneyEpsilon) {
            data.legacyClosingAdjusted = true;
            data.countedCashAmount = data.expectedCashAmount;
        }
        const double difference = *data.countedCashAmount - data.expectedCashAmount;
        data.difference = std::fabs(difference) <= kMoneyEpsilon ? 0.0 : difference;
    }
    return data;
}

double resolveAutomaticCashClosingAmount(double cashReceived, double fallbackAmount, double initialAmount,
                                         double supplyTotal, double withdrawalTotal)
{
    const double sum = initialAmount + cashReceived + supplyTotal - withdrawalTotal;
    if (std::isnan(sum))
        return normalizeMoney(fallbackAmount);
    return normalizeMoney(sum);
}

QString CashClosureSoldItem::displayQuantityLabel(const AppLocalizations& l10n) const
{
    if (saleMode == ProductSaleMode::weight)
        return kilogramLabel(quantity, l10n);
    return l10n.soldUnitSuffix(static_cast<qint64>(std::trunc(quantity)));
}

QString CashClosureSoldItem::displayQuantityLabel() const { return displayQuantityLabel(*catalogue::systemLocale()); }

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
    return l10n.soldUnitSuffix(static_cast<qint64>(std::round(quantity)));
}

QString SoldProductSummary::displayQuantityLabel() const { return displayQuantityLabel(*catalogue::systemLocale()); }

std::chrono::microseconds CashSessionDetail::duration() const
{
    return closedAt ? (*closedAt - openedAt) : std::chrono::microseconds(0);
}

} // namespace mesavo
