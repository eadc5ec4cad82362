/*
 * Builds a money snapshot of one order from the order and its item lines, then words the reason
 * when the order cannot be closed or used in a cash closing. evaluate fills the snapshot in one
 * go, and the reason methods read only its stored fields, so it must be evaluated again after the
 * order, its lines or its payments change. The overloads without a catalogue pass on the interface
 * language's one.
 */
#include "models/order_financial_check.h"

#include "models/catalogue_access.h"
#include "models/localization_preferences.h"
#include "models/money.h"
#include "models/order_amounts.h"

#include <cmath>
#include <limits>

namespace mesavo {

OrderFinancialCheck OrderFinancialCheck::evaluate(const QList<GenericOrderItem>& items, const GenericOrder& order)
{
    OrderFinancialCheck check;
    check.orderId = order.id;
    check.orderNumber = order.orderNumber;
    check.label = order.label;
    check.type = order.type;
    check.status = order.status;

    const OrderAmounts amounts = OrderAmounts::of(order, items);
    check.itemsTotal = amounts.items.toReal();
    check.serviceFeeValue = amounts.serviceFee.toReal();
    check.grandTotal = amounts.grand.atLeastZero().toReal();
    check.receivedTotal = order.paymentsTotal();
    // One cent or less left counts as nothing: an old order paid at the old rounding stays settled.
    const Money receivable = amounts.grand.atLeastZero() - paymentsAmount(order);
    // With 50.00 due and 49.99 paid, the last 0.01 shows as 0; with 49.98 paid, 0.02 stays
    // receivable. An overpaid order has a negative rest, which also shows as 0.
    check.receivableTotal = receivable.exceedsOneCent() ? receivable.toReal() : 0;
    // A NaN or infinite amount anywhere must never read as "nothing left to pay".
    bool finite = std::isfinite(order.serviceFeePercent) && std::isfinite(order.discountValue)
        && std::isfinite(order.deliveryFee);
    for (const GenericOrderItem& item : items) {
        finite = finite && std::isfinite(item.unitPrice) && std::isfinite(item.effectiveQuantity());
        for (const auto& [id, price] : item.additionPrices)
            finite = finite && std::isfinite(price);
    }
    for (const OrderPayment& payment : order.payments)
        finite = finite && std::isfinite(payment.amount);
    check.isSettled = finite && !receivable.exceedsOneCent();
    if (!finite) // what is left to receive is not known: no amount is named for it
        check.receivableTotal = std::numeric_limits<double>::quiet_NaN();
    check.canCloseOrder = check.isSettled;
    check.canCloseCash = order.status == GenericOrderStatus::closed && check.isSettled;
    return check;
}

bool hasAmountToSettle(double grandTotal)
{
    // The finiteness test runs first, so NaN or infinity is never converted to Money.
    return std::isfinite(grandTotal) && Money::fromReal(grandTotal).exceedsOneCent();
}

bool OrderFinancialCheck::isPaid() const { return isSettled && hasAmountToSettle(grandTotal); }

namespace {
QString formattedAmount(double amount)
{
    return LocalizationPreferences::currentCurrencyFormat(AppLocale::system()).format(amount);
}
} // namespace

std::optional<QString> OrderFinancialCheck::closeOrderBlockingReason(const AppLocalizations& l10n) const
{
    if (canCloseOrder)
        return std::nullopt;
    // An amount is named only when more than a cent is left. An order blocked by a non-finite
    // input has no amount to show and gets the general message below.
    if (exceedsOneCent(receivableTotal))
        return l10n.uiAindaFaltamQuitar(formattedAmount(receivableTotal));
    return l10n.uiPedidoAindaNaoPodeSerFechado();
}

std::optional<QString> OrderFinancialCheck::closeOrderBlockingReason() const
{
    return closeOrderBlockingReason(*catalogue::interfaceLanguage());
}

std::optional<QString> OrderFinancialCheck::closeCashBlockingReason(const AppLocalizations& l10n) const
{
    if (canCloseCash)
        return std::nullopt;
    // The status is tested before the money, so an open order that still owes is reported as open,
    // not as unpaid. Past both status tests the order is closed, and only its payments can block
    // it.
    if (status == GenericOrderStatus::open)
        return l10n.uiPedidoAindaEstaAberto();
    if (status == GenericOrderStatus::outForDelivery)
        return l10n.uiPedidoAindaEstaEmRota();
    if (exceedsOneCent(receivableTotal))
        return l10n.uiPedidoFechadoSemBaixaFinanceira(formattedAmount(receivableTotal));
    return l10n.uiPedidoNaoPodeSerUsadoFecharCaixa();
}

std::optional<QString> OrderFinancialCheck::closeCashBlockingReason() const
{
    return closeCashBlockingReason(*catalogue::interfaceLanguage());
}

} // namespace mesavo
