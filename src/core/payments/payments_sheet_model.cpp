/*
 * Keeps the figures, field texts and locks of the payments sheet of one order, without sending
 * anything itself. planPayment checks a typed payment and returns a plan; once the payment is
 * accepted, paymentAccepted takes that same plan, and takeUpdate copies in the order's new state.
 * Removal and clearing have their own follow-up methods, which can release the discount lock.
 * Totals are worked out from the order and the items on each call, so they follow the last update.
 */
#include "payments/payments_sheet_model.h"

#include "l10n/app_localizations.h"
#include "models/currency_input.h"
#include "models/order_amounts.h"
#include "state/payments/order_payment_rules.h"
#include "state/store/record_repositories.h"

#include <cmath>

namespace mesavo {

namespace {
// Comparisons add 1e-9 to this because a one-cent difference of doubles can come out slightly
// above 0.01, as 0.30 - 0.29 does.
constexpr double kCent = 0.01;

bool hasDigit(const QString& text)
{
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return true;
    return false;
}
} // namespace

PaymentsSheetModel::PaymentsSheetModel(GenericOrderPtr order, QList<GenericOrderItem> items,
                                       const AppLocalizations& l10n, PaymentsMoneyFormat format)
    : m_order(std::move(order)), m_items(std::move(items)), m_l10n(l10n), m_format(std::move(format)),
      m_methods(PaymentMethodsRepository::defaultMethodsForCurrency(PaymentMethodsRepository::currentCurrencyCode()))
{
    // A missing or unknown stored mode opens the sheet as normal. An order that already has
    // payments starts with its discount locked.
    m_mode = modeFromStorage(m_order->paymentMode).value_or(PaymentMode::normal);
    m_discountLocked = !m_order->payments.isEmpty();
}

std::optional<PaymentMode> PaymentsSheetModel::modeFromStorage(const std::optional<QString>& stored)
{
    if (stored == QLatin1String("split"))
        return PaymentMode::split;
    if (stored == QLatin1String("normal"))
        return PaymentMode::normal;
    return std::nullopt;
}

double PaymentsSheetModel::itemsTotal() const { return OrderAmounts::itemsOf(m_items).toReal(); }

double PaymentsSheetModel::totalWithDiscount() const { return OrderAmounts::of(*m_order, m_items).grand.toReal(); }

double PaymentsSheetModel::remaining() const
{
    // A remainder that does not pass exceedsOneCent counts as 0. planPayment and closeRefusal both
    // start from this figure, so they agree on when the order is settled.
    const Money left = OrderAmounts::of(*m_order, m_items).grand - paymentsAmount(*m_order);
    return left.exceedsOneCent() ? left.toReal() : 0;
}

double PaymentsSheetModel::cashPaymentsTotal() const { return cashPaymentsAmount(*m_order).toReal(); }

double PaymentsSheetModel::change() const
{
    return cashChange(*m_order, OrderAmounts::of(*m_order, m_items).grand).toReal();
}

bool PaymentsSheetModel::modeEnabled(PaymentMode mode) const
{
    const auto stored = modeFromStorage(m_order->paymentMode);
    // Both modes are open until the order has a recognised stored mode; after that only the stored
    // one is.
    return !m_order->paymentMode || !stored || *stored == mode;
}

void PaymentsSheetModel::setMethods(const QStringList& methods)
{
    m_methods = methods;
    // The first method is picked only when nothing is selected yet; an earlier selection is kept.
    if (!m_selectedMethod && !m_methods.isEmpty())
        m_selectedMethod = m_methods.first();
}

void PaymentsSheetModel::takeUpdate(const GenericOrder& updated)
{
    // Payments, received amount, mode and discount are the fields taken over, written into the
    // order object this model holds. An empty payment list does not release the discount lock
    // here; paymentRemoved and cleared do that.
    const QList<OrderPayment> payments = updated.payments;
    m_order->payments = payments;
    m_order->receivedAmount = updated.receivedAmount;
    m_order->paymentMode = updated.paymentMode;
    m_order->discountValue = updated.discountValue;
    // Payments recorded elsewhere (another terminal, the host) lock the discount here too.
    if (!payments.isEmpty())
        m_discountLocked = true;
    if (const auto mode = modeFromStorage(updated.paymentMode))
        m_mode = *mode;
    const double discount = updated.discountValue;
    if (discount != 0) {
        // A text that already stands for the same cents is left as typed: for a discount of 5.00,
        // "5,00" reads as 500 and stays, while "5" reads as 5 and is replaced.
        if (digitsAsCents(m_discountAmountText) != std::llround(discount * 100))
            m_discountAmountText = formatCurrencyInputValueForLocale(discount, m_format.localeName, m_format.inputSymbol);
    } else {
        clearDiscountFields();
        m_showDiscount = false;
    }
}

PaymentsSheetModel::PaymentPlan PaymentsSheetModel::planPayment(const QString& amountText,
                                                                const QString& receivedText) const
{
    PaymentPlan plan;
    if (!m_selectedMethod || m_selectedMethod->trimmed().isEmpty()) {
        plan.refusal = PaymentPlan::Refusal::noMethod;
        plan.message = m_l10n.uiSelecioneMetodoPagamento();
        return plan;
    }
    plan.method = *m_selectedMethod;
    // The digits are cents, so "12,50" reads as 1250 and becomes 12.5.
    plan.typed = double(digitsAsCents(amountText)) / 100.0;
    if (!(plan.typed > 0)) {
        plan.refusal = PaymentPlan::Refusal::noAmount;
        plan.message = m_l10n.uiDigiteValorPagamento();
        return plan;
    }
    plan.cash = OrderPaymentRules::isCashPaymentMethod(plan.method);
    const double left = remaining();
    // Cash may exceed the balance and only the balance is applied: 50.00 typed with 32.40 left
    // applies 32.40. Other methods give no change, so they may pass the balance by one cent at
    // most: 32.41 goes through, 32.42 is refused.
    plan.applied = plan.cash ? std::min(plan.typed, left) : plan.typed;
    if (!plan.cash && plan.typed - left > kCent + 1e-9) {
        plan.refusal = PaymentPlan::Refusal::message;
        plan.message = m_l10n.uiPagamentoNaoPodeUltrapassarSaldo(plan.method, money(left));
        return plan;
    }
    // Cash alone can fail here, when the cap brings it to 0 because nothing is left; for other
    // methods this is the typed amount, already known to be above 0.
    if (!(plan.applied > 0)) {
        plan.refusal = PaymentPlan::Refusal::message;
        plan.message = m_l10n.uiEstePedidoJaEstaQuitado();
        return plan;
    }
    Money received = Money::fromCents(std::llround(plan.typed * 100));
    // Without a digit in the received text, the typed amount counts as the cash handed over. With
    // 32.40 applied, a received "40,00" gives 7.60 change, and anything below 32.40 is refused.
    if (plan.cash && hasDigit(receivedText)) {
        received = Money::fromCents(digitsAsCents(receivedText));
        if (received < Money::fromReal(plan.applied)) {
            plan.refusal = PaymentPlan::Refusal::message;
            plan.message = m_l10n.uiValorRecebidoDinheiroNaoPodeSerMenorValorAplicado();
            return plan;
        }
    }
    plan.changeDue = plan.cash ? (received - Money::fromReal(plan.applied)).toReal() : 0;
    if (plan.cash)
        plan.metadata = Json{{"cashReceivedAmount", received.toReal()}};
    return plan;
}

QString PaymentsSheetModel::changeText(const QString& amountText, const QString& receivedText) const
{
    // Planned anew from the texts on each call; a refused payment or change of one cent or less
    // shows nothing.
    const PaymentPlan plan = planPayment(amountText, receivedText);
    if (plan.refusal != PaymentPlan::Refusal::none || !plan.cash || !(plan.changeDue > kCent + 1e-9))
        return QString();
    return m_l10n.paymentsChangeLine(money(plan.changeDue));
}

std::optional<QString> PaymentsSheetModel::paymentAccepted(const PaymentPlan& plan)
{
    // The change comes from the plan made before sending. Planning again now could give another
    // figure, since an update may already have lowered the balance.
    m_discountLocked = true;
    if (plan.cash && plan.changeDue > kCent + 1e-9)
        return m_l10n.paymentsChangeLine(money(plan.changeDue));
    return std::nullopt;
}

bool PaymentsSheetModel::stillShown(int index, const OrderPayment& shown) const
{
    // The list may have changed since the row was drawn, so the index alone could point at a
    // different payment; the payment there must also equal the one shown.
    return index >= 0 && index < m_order->payments.size() && m_order->payments.at(index) == shown;
}

void PaymentsSheetModel::paymentRemoved()
{
    // Reads the model's own payment list, so the update without the removed payment has to be
    // taken first. While payments remain, the mode and the lock stay.
    if (m_order->payments.isEmpty()) {
        m_order->paymentMode.reset();
        m_discountLocked = false;
    }
}

void PaymentsSheetModel::cleared()
{
    clearDiscountFields();
    m_order->paymentMode.reset();
    m_order->deliverySettlementPlan.reset();
    m_discountLocked = false;
    m_showDiscount = false;
}

std::optional<QString> PaymentsSheetModel::closeRefusal() const
{
    const double left = remaining();
    if (left > kCent + 1e-9)
        return m_l10n.uiAindaFaltamQuitar(money(left));
    return std::nullopt;
}

void PaymentsSheetModel::setDiscountAmountText(const QString& text)
{
    m_discountAmountText = text;
    // An empty text leaves the percent alone, so emptying one field does not erase the other.
    if (!text.isEmpty())
        m_discountPercentText.clear();
}

void PaymentsSheetModel::setDiscountPercentText(const QString& text)
{
    m_discountPercentText = filterPercent(text);
    // Tested after filtering: a text with nothing usable in it does not wipe the amount.
    if (!m_discountPercentText.isEmpty())
        m_discountAmountText.clear();
}

void PaymentsSheetModel::clearDiscountFields()
{
    m_discountAmountText.clear();
    m_discountPercentText.clear();
}

double PaymentsSheetModel::typedDiscount() const
{
    // The amount wins when both texts are filled, which can happen after takeUpdate writes the
    // amount. A percent is taken of the items total alone: 10 on items of 80.00 gives 8.00.
    if (hasDigit(m_discountAmountText))
        return double(digitsAsCents(m_discountAmountText)) / 100.0;
    if (!m_discountPercentText.isEmpty()) {
        bool ok = false;
        const double percent = m_discountPercentText.toDouble(&ok);
        // Rounded to the cent once, here: the order stores the amount.
        return ok ? OrderAmounts::itemsOf(m_items).percent(percent).toReal() : 0.0;
    }
    return 0;
}

void PaymentsSheetModel::editDiscountFromTag()
{
    m_discountAmountText =
        formatCurrencyInputValueForLocale(m_order->discountValue, m_format.localeName, m_format.inputSymbol);
    m_discountPercentText.clear();
    m_showDiscount = true;
}

std::optional<int> PaymentsSheetModel::discountTagPercent() const
{
    const double total = itemsTotal();
    // The total is checked first to avoid dividing by 0. Halves round up: a discount of 5 on items
    // of 40 is 12.5 and shows as 13.
    const double percent = total > 0 ? m_order->discountValue / total * 100.0 : 0.0;
    if (!(percent > 0))
        return std::nullopt;
    return int(std::floor(percent + 0.5));
}

bool PaymentsSheetModel::beginOperation(PaymentsOperation operation)
{
    // The same operation cannot start twice, but different ones may overlap. Each true result
    // needs a matching endOperation, or that operation stays blocked.
    if (m_running.contains(int(operation)))
        return false;
    m_running.insert(int(operation));
    return true;
}

void PaymentsSheetModel::endOperation(PaymentsOperation operation) { m_running.remove(int(operation)); }

qint64 PaymentsSheetModel::digitsAsCents(const QString& text)
{
    // Signs, symbols and separators are dropped: "1.234,56" gives 123456 and "12" gives 12 cents.
    // A number too large for 64 bits gives 0.
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : 0;
}

QString PaymentsSheetModel::filterPercent(const QString& text)
{
    QString kept;
    bool point = false;
    int decimals = 0;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // Reading stops at the first character that does not fit instead of skipping it:
            // "12.345" gives "12.34", "1.2.3" gives "1.2", and "7,5" gives "7" because only a dot
            // is taken as the decimal point.
            if (point && decimals == 2)
                break;
            if (point)
                ++decimals;
            kept.append(c);
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            kept.append(c);
        } else {
            break;
        }
    }
    return kept;
}

} // namespace mesavo
