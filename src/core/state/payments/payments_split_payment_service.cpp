#include "state/payments/payments_split_payment_service.h"

#include "models/currency_input.h"
#include "models/money.h"

#include <algorithm>
#include <limits>

namespace mesavo {

namespace {

// Below this a discount left to grant is float dust from dividing a share among people.
constexpr double kDiscountDust = 0.005;

struct Distribution {
    double charged = 0;
    double discountGranted = 0;
    Json metadata = Json::object();
    Json discountPerProduct = Json::object();
    QMap<int, double> paid;
    QMap<int, int> counts;
    QMap<int, double> granted;
};

int peopleOf(const PaymentsSplitPaymentService::Input& input, int index)
{
    return input.peopleCounts.value(index, 1);
}

bool isDelivery(const PaymentsSplitPaymentService::Input& input, int index)
{
    return input.isDeliveryIndex && input.isDeliveryIndex(index);
}

double totalOf(const PaymentsSplitPaymentService::Input& input, int index)
{
    return input.totalByIndex ? input.totalByIndex(index) : 0.0;
}

// One pass over the selection with the given budget. Money goes to single lines first, then one share of
// each divided line; a line's discount counts as covered only the first time it is granted.
// A suggestion asks one person's full share of a divided line even when less is left; the charge is capped.
Distribution distribute(const PaymentsSplitPaymentService::Input& input, double budget, bool suggestion = false)
{
    Distribution out;
    out.paid = input.paidAmounts;
    out.counts = input.paymentCounts;
    out.granted = input.grantedDiscounts;

    QList<int> single;
    QList<int> divided;
    for (int index : input.selectedLines)
        (peopleOf(input, index) >= 2 ? divided : single).append(index);

    const auto payLine = [&](int index, bool isDivided) {
        const double total = totalOf(input, index);
        const double remaining = std::max(0.0, total - out.paid.value(index, 0));
        if (!exceedsOneCent(remaining))
            return;
        const int people = isDivided ? peopleOf(input, index) : 1;
        const double share = PaymentsSplitPaymentService::discountShare(input, index);
        double left = std::max(0.0, share - out.granted.value(index, 0));
        if (left < kDiscountDust)
            left = 0;
        const double discount = std::min({share / people, left, remaining});
        const double personShare = suggestion ? total / people : std::min(total / people, remaining);
        const double due = (isDivided ? personShare : remaining) - discount;
        const double pay = std::min(std::max(0.0, due), budget);
        const double covered = pay + discount;

        out.paid[index] = out.paid.value(index, 0) + covered;
        out.counts[index] = out.counts.value(index, 0) + 1;
        if (discount > 0) {
            out.granted[index] = out.granted.value(index, 0) + discount;
            out.discountPerProduct[QString::number(index).toStdString()] = discount;
        }
        const QString key = isDelivery(input, index) ? QStringLiteral("delivery_fee")
                                                      : QStringLiteral("product_") + QString::number(index);
        out.metadata[json::utf8(key)] = Json{{"amount", covered}, {"split", people}, {"discount", discount}};
        out.charged += pay;
        out.discountGranted += discount;
        budget -= pay;
    };

    for (int index : single) {
        if (!exceedsOneCent(budget))
            break;
        payLine(index, false);
    }
    for (int index : divided) {
        if (!exceedsOneCent(budget))
            break;
        payLine(index, true);
    }
    return out;
}

PaymentsSplitPaymentComputationResult refusal(const PaymentsSplitPaymentService::Input& input, double typed,
                                              const QString& message)
{
    PaymentsSplitPaymentComputationResult result;
    result.requestedAmount = typed;
    result.paidAmounts = input.paidAmounts;
    result.paymentCounts = input.paymentCounts;
    result.grantedDiscounts = input.grantedDiscounts;
    result.errorMessage = message;
    return result;
}

} // namespace

double PaymentsSplitPaymentService::discountShare(const Input& input, int index)
{
    if (input.discountValue <= 0 || input.discountLines.isEmpty() || !input.discountLines.contains(index)
        || isDelivery(input, index))
        return 0;
    return input.discountValue / input.discountLines.size();
}

PaymentsSplitPaymentComputationResult PaymentsSplitPaymentService::compute(const Input& input) const
{
    const double typed = parseCurrencyInput(input.amountText);
    if (!(typed > 0))
        return refusal(input, typed, QStringLiteral("Digite um valor válido maior que zero"));
    Distribution spread = distribute(input, typed);
    if (spread.charged <= 0) {
        auto result = refusal(input, typed, QStringLiteral("Não há saldo restante para este pagamento"));
        result.discountLineCount = int(input.discountLines.size());
        return result;
    }

    PaymentsSplitPaymentComputationResult result;
    result.requestedAmount = typed;
    result.appliedAmount = spread.charged;
    result.totalDiscount = spread.discountGranted;
    result.discountLineCount = int(input.discountLines.size());
    Json metadata = Json::object();
    metadata["totalDiscount"] = spread.discountGranted;
    metadata["discountPerProduct"] = spread.discountPerProduct;
    for (auto it = spread.metadata.begin(); it != spread.metadata.end(); ++it)
        metadata[it.key()] = it.value();
    result.metadata = std::move(metadata);
    result.paidAmounts = std::move(spread.paid);
    result.paymentCounts = std::move(spread.counts);
    result.grantedDiscounts = std::move(spread.granted);
    return result;
}

double PaymentsSplitPaymentService::suggestedAmount(const Input& input) const
{
    return distribute(input, std::numeric_limits<double>::infinity(), true).charged;
}

SplitPaymentLedger PaymentsSplitPaymentService::ledgerFromPayments(const QList<OrderPayment>& payments, int lineCount,
                                                                   std::optional<int> deliveryIndex)
{
    SplitPaymentLedger ledger;
    const QString productPrefix = QStringLiteral("product_");
    for (const auto& payment : payments) {
        if (!payment.metadata || !payment.metadata->is_object())
            continue;
        for (auto it = payment.metadata->begin(); it != payment.metadata->end(); ++it) {
            const QString key = json::fromUtf8(it.key());
            std::optional<int> index;
            if (key.startsWith(productPrefix)) {
                bool ok = false;
                const int value = key.mid(productPrefix.size()).toInt(&ok);
                if (ok && value >= 0 && value < lineCount)
                    index = value;
            } else if (key == QLatin1String("delivery_fee") && deliveryIndex) {
                index = *deliveryIndex;
            }
            if (!index || !it.value().is_object())
                continue;
            const auto amount = it.value().find("amount");
            if (amount == it.value().end() || !amount->is_number())
                continue;
            ledger.paidAmounts[*index] += amount->get<double>();
            ledger.paymentCounts[*index] += 1;
            const auto discount = it.value().find("discount");
            if (discount != it.value().end() && discount->is_number() && discount->get<double>() > 0)
                ledger.grantedDiscounts[*index] += discount->get<double>();
        }
    }
    return ledger;
}

} // namespace mesavo
