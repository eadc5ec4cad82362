#include "models/order_financial_check.h"

#include "models/catalogue_access.h"
#include "models/localization_preferences.h"
#include "models/money.h"

#include <cmath>

namespace mesavo {

OrderFinancialCheck OrderFinancialCheck::evaluate(const QList<GenericOrderItem>& items, const GenericOrder& order)
{
    OrderFinancialCheck check;
    check.orderId = order.id;
    check.orderNumber = order.orderNumber;
    check.label = order.label;
    check.type = order.type;
    check.status = order.status;

    double itemsTotal = 0;
    for (const GenericOrderItem& item : items)
        itemsTotal += item.unitPrice * item.effectiveQuantity() + item.additionsTotal();
    check.itemsTotal = itemsTotal;
    check.serviceFeeValue = order.serviceFeePercent / 100.0 * itemsTotal;
    const double grand = itemsTotal + check.serviceFeeValue + order.deliveryFee - order.discountValue;
    // NaN stays NaN (rather than clamping to a harmless-looking 0) so the settled test below refuses it.
    check.grandTotal = (std::isnan(grand) || grand > 0) ? grand : 0;
    check.receivedTotal = order.paymentsTotal();
    // Judged on the cents it reads as, so what shows as one cent left is settled.
    check.receivableTotal = countedMoney(check.grandTotal - check.receivedTotal);
    // A NaN or infinite amount anywhere must never read as "nothing left to pay".
    const bool finite = std::isfinite(check.grandTotal) && std::isfinite(check.receivedTotal)
        && std::isfinite(check.receivableTotal);
    check.isSettled = finite && !exceedsOneCent(check.receivableTotal);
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
