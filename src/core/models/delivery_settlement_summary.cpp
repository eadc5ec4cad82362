/*
 * Splits a delivery order's money into what is paid now and what is collected at the door, then
 * compares both with a grand total the caller supplies. Recorded payments become paid-now lines;
 * collect lines come from the settlement plan when the order has one, otherwise from the older
 * payment info. Only the collect lines are handed back as a list, while the paid-now lines survive
 * as a sum. The order itself is read and not changed.
 */
#include "models/delivery_settlement_summary.h"

#include "models/catalogue_access.h"
#include "models/money.h"

#include <cmath>

namespace mesavo {

namespace {

// Turns a pending payment info into at most one collect line. The "paid" status gives none here,
// because fromOrder handles it after both lists are known.
QList<DeliverySettlementLine> legacyCollectLines(const GenericOrder& order, double grandTotal, const AppLocalizations& l10n)
{
    const std::optional<DeliveryPaymentInfo>& info = order.deliveryPaymentInfo;
    if (!info || info->status != u"pending")
        return {};
    // A stored amount wins, even a zero one. Without it the open remainder is used: a total of
    // 50.00 with 20.00 paid leaves 30.00 to collect.
    const double amount = info->amountToCollect ? *info->amountToCollect
                                                : countedMoney(grandTotal - order.paymentsTotal());
    if (!exceedsOneCent(amount))
        return {};
    DeliverySettlementLine line;
    line.id = QStringLiteral("legacy_collect_on_delivery");
    line.method = info->method ? *info->method : l10n.pix();
    line.amount = amount;
    line.stage = DeliverySettlementStage::collectOnDelivery;
    line.cashTendered = info->cashAmount;
    return {line};
}

} // namespace

DeliverySettlementSummary DeliverySettlementSummary::fromOrder(const GenericOrder& order, double grandTotal,
                                                               const AppLocalizations& l10n)
{
    QList<DeliverySettlementLine> paidNow;
    for (qsizetype i = 0; i < order.payments.size(); ++i) {
        const OrderPayment& payment = order.payments[i];
        DeliverySettlementLine line;
        line.id = payment.deliverySettlementLineId().value_or(QStringLiteral("payment_") + QString::number(i));
        line.method = payment.method;
        line.amount = payment.amount;
        line.stage = DeliverySettlementStage::paidNow;
        line.cashTendered = payment.cashReceivedAmount();
        paidNow.append(line);
    }

    // A plan that is present but empty still wins, so the legacy info is not consulted for collect
    // lines.
    const QList<DeliverySettlementLine> source = order.deliverySettlementPlan
        ? order.deliverySettlementPlan->normalizedForStorage().lines
        : legacyCollectLines(order, grandTotal, l10n);
    DeliverySettlementSummary summary;
    for (const DeliverySettlementLine& line : source) {
        if (line.stage == DeliverySettlementStage::collectOnDelivery && exceedsOneCent(line.amount))
            summary.collectOnDeliveryLines.append(line);
    }

    // An order marked paid may hold no payment at all, and then the whole total counts as paid
    // now. Both lists must be empty, or the total would be added on top of real lines.
    if (paidNow.isEmpty() && summary.collectOnDeliveryLines.isEmpty() && order.deliveryPaymentInfo
        && order.deliveryPaymentInfo->status == u"paid" && exceedsOneCent(grandTotal)) {
        DeliverySettlementLine line;
        line.id = QStringLiteral("legacy_paid_now");
        line.method = l10n.uiPAGO();
        line.amount = grandTotal;
        line.stage = DeliverySettlementStage::paidNow;
        paidNow.append(line);
    }

    double paid = 0;
    for (const DeliverySettlementLine& line : paidNow)
        paid += line.amount;
    double collect = 0;
    for (const DeliverySettlementLine& line : summary.collectOnDeliveryLines)
        collect += line.amount;
    summary.paidNowTotal = countedMoney(paid);
    summary.collectOnDeliveryTotal = countedMoney(collect);
    // Built from the raw sums and not from the two counted totals above.
    summary.plannedTotal = countedMoney(paid + collect);
    summary.remainingUnplannedTotal = countedMoney(grandTotal - summary.plannedTotal);
    // As with the financial check: a NaN or infinite amount never counts as fully planned.
    summary.isFullyPlanned = std::isfinite(grandTotal) && std::isfinite(summary.plannedTotal)
        && std::isfinite(summary.remainingUnplannedTotal) && !exceedsOneCent(summary.remainingUnplannedTotal);
    return summary;
}

DeliverySettlementSummary DeliverySettlementSummary::fromOrder(const GenericOrder& order, double grandTotal)
{
    // The result is dereferenced unchecked, so systemLocale must yield a catalogue.
    return fromOrder(order, grandTotal, *catalogue::systemLocale());
}

} // namespace mesavo
