/*
 * Decides whether a payment may be added to an order, and computes an order's cash received and
 * grand total. The planning function changes nothing: it throws a StateError for a refusal, or
 * returns the payment and the mode to lock for the caller to apply. recalculateOrderReceivedAmount
 * works from the order's payments, so it gives the new sum once the payment is in that list.
 */
#include "state/payments/order_payment_rules.h"

#include "l10n/app_localizations.h"
#include "models/money.h"
#include "models/order_amounts.h"
#include "models/order_payment.h"
#include "state/state_error.h"

#include <cmath>

namespace mesavo {

bool OrderPaymentRules::isCashPaymentMethod(const QString& method)
{
    return isCashPaymentMethodName(method);
}

double OrderPaymentRules::cashReceivedForPayment(const OrderPayment& payment)
{
    if (payment.metadata && payment.metadata->is_object()) {
        const auto it = payment.metadata->find("cashReceivedAmount");
        if (it != payment.metadata->end() && it->is_number())
            return it->get<double>();
    }
    return payment.amount;
}

QString OrderPaymentRules::paymentMethodLabel(const QString& method, const AppLocalizations& l10n)
{
    const QString key = method.trimmed().toLower();
    if (key == QLatin1String("cash") || key == QLatin1String("dinheiro"))
        return l10n.cash();
    if (key == QLatin1String("credit") || key == QLatin1String("credito") || key == QStringLiteral("crédito"))
        return l10n.creditCard();
    if (key == QLatin1String("debit") || key == QLatin1String("debito") || key == QStringLiteral("débito"))
        return l10n.debitCard();
    if (key == QLatin1String("pix"))
        return QStringLiteral("PIX");
    // An unknown method is shown as it came, untrimmed.
    return method;
}

OrderPaymentAdditionPlan OrderPaymentRules::planOrderPaymentAddition(const OrderFinancialCheck& check,
                                                                     const std::optional<Json>& metadata,
                                                                     const QString& method, const GenericOrder& order,
                                                                     const std::optional<QString>& paymentMode,
                                                                     double amount, const AppLocalizations& l10n)
{
    // A NaN amount is no payment at all; every amount is judged on the cents it reads as.
    const double applied = std::isfinite(amount) ? countedMoney(amount) : 0;
    const double receivable = check.receivableTotal;
    const bool cash = isCashPaymentMethod(method);
    // Infinity was turned into 0 above as well, so it is refused here along with negative amounts.
    if (!(applied > 0))
        throw StateError(l10n.uiValorPagamentoDeveSerMaiorZero());
    if (!exceedsOneCent(receivable))
        throw StateError(l10n.uiEstePedidoJaEstaQuitado());
    // An amount of 80 against a balance of 50 is refused for cash too: what the customer hands
    // over belongs in cashReceivedAmount, so this payment is 50 with 80 received.
    if (exceedsOneCent(applied - receivable)) {
        if (cash)
            throw StateError(l10n.uiValorDinheiroNaoPodeUltrapassarSaldoRestante());
        throw StateError(l10n.uiPagamentoMetodoNaoPodeUltrapassarSaldoRestante(paymentMethodLabel(method, l10n)));
    }
    if (cash && metadata && metadata->is_object()) {
        // 40 received for 50 applied is refused, as 10 is lacking. Without a number here the check
        // is skipped, and cashReceivedForPayment later falls back to the amount.
        const auto it = metadata->find("cashReceivedAmount");
        if (it != metadata->end() && it->is_number() && exceedsOneCent(applied - it->get<double>()))
            throw StateError(l10n.uiValorRecebidoDinheiroNaoPodeSerMenorValorAplicado());
    }
    OrderPaymentAdditionPlan plan;
    plan.payment = OrderPayment(method, applied, metadata);
    plan.appliedAmount = applied;
    plan.isCashPayment = cash;
    if (!order.paymentMode)
        plan.paymentModeToLock = paymentMode;
    return plan;
}

void OrderPaymentRules::recalculateOrderReceivedAmount(GenericOrder& order)
{
    // Summed afresh from the payments, so one that was removed drops out. Cash of 50 with 80
    // received and cash of 20 with nothing recorded give 100.
    double sum = 0;
    for (const auto& payment : order.payments)
        if (isCashPaymentMethod(payment.method))
            sum += cashReceivedForPayment(payment);
    order.receivedAmount = normalizeMoney(sum);
}

double OrderPaymentRules::grandTotal(const GenericOrder& order, const QList<GenericOrderItem>& items)
{
    return OrderAmounts::of(order, items).grand.atLeastZero().toReal();
}

} // namespace mesavo
