#include "models/order_financial_check.h"

#include "models/catalogue_access.h"
#include "models/localization_preferences.h"
#include "models/money.h"

#include <cmath>

namespace mesavo {

OrderFinancialCheck OrderFinancialCheck::evaluate(const QList<GenericOrderItem>& items, const GenericOrder& order)
{
    return evaluateWithItemsTotal(itemsTotalOf(items), order);
}

double OrderFinancialCheck::itemsTotalOf(const QList<GenericOrderItem>& items)
{
    double itemsTotal = 0;
    for (const GenericOrderItem& item : items)
        itemsTotal += item.unitPrice * item.effectiveQuantity() + item.additionsTotal();
    return itemsTotal;
}

OrderFinancialCheck::Amounts OrderFinancialCheck::amountsWithItemsTotal(double itemsTotal, const GenericOrder& order)
{
    Amounts a;
    a.itemsTotal = itemsTotal;
    a.serviceFeeValue = order.serviceFeePercent / 100.0 * itemsTotal;
    const double grand = itemsTotal + a.serviceFeeValue + order.deliveryFee - order.discountValue;
    // NaN stays NaN (rather than clamping to a harmless-looking 0) so the settled test below refuses it.
    a.grandTotal = (std::isnan(grand) || grand > 0) ? grand : 0;
    a.receivedTotal = order.paymentsTotal();
    // Judged on the cents it reads as, so what shows as one cent left is settled.
    a.receivableTotal = countedMoney(a.grandTotal - a.receivedTotal);
    // A NaN or infinite amount anywhere must never read as "nothing left to pay".
    const bool finite = std::isfinite(a.grandTotal) && std::isfinite(a.receivedTotal) && std::isfinite(a.receivableTotal);
    a.isSettled = finite && !exceedsOneCent(a.receivableTotal);
    return a;
}

OrderFinancialCheck OrderFinancialCheck::evaluateWithItemsTotal(double itemsTotal, const GenericOrder& order)
{
    OrderFinancialCheck check;
    check.orderId = order.id;
    check.orderNumber = order.orderNumber;
    check.label = order.label;
    check.type = order.type;
    check.status = order.status;
    const Amounts a = amountsWithItemsTotal(itemsTotal, order);
    check.itemsTotal = a.itemsTotal;
    check.serviceFeeValue = a.serviceFeeValue;
    check.grandTotal = a.grandTotal;
    check.receivedTotal = a.receivedTotal;
    check.receivableTotal = a.receivableTotal;
    check.isSettled = a.isSettled;
    check.canCloseOrder = check.isSettled;
    check.canCloseCash = order.status == GenericOrderStatus::closed && check.isSettled;
    return check;
}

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
