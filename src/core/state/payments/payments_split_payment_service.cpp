/*
 * Spreads one typed amount over the selected bill lines in whole cents and reads such spreads back
 * from stored payments. compute parses the text, runs distribute with it as the budget, and
 * returns either a refusal carrying the input's maps unchanged or the updated maps with metadata.
 * suggestedAmount runs the same pass without a limit and keeps only the charge. The metadata keys
 * and the "amount" and "discount" fields written by distribute are the ones ledgerFromPayments
 * looks for, so both sides must change together.
 */
#include "state/payments/payments_split_payment_service.h"

#include "models/currency_input.h"
#include "models/money.h"

#include <algorithm>
#include <limits>

namespace mesavo {

namespace {

// The paid, counts and granted maps start as copies of the input and hold running totals per line;
// the other fields describe this one pass only.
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

// Without a callback no line counts as delivery, and in totalOf each line is worth 0, which leaves
// nothing to pay on it.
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

    // Both lists keep the selection order, which decides who gets the money when the budget runs
    // short.
    QList<int> single;
    QList<int> divided;
    for (int index : input.selectedLines)
        (peopleOf(input, index) >= 2 ? divided : single).append(index);

    // Pays one line and updates the running totals. A 10.00 line for 3 people with a discount
    // share of 1.00 and nothing paid yet gives a part of 3.34 less 0.34 discount: 3.00 is charged,
    // 3.34 is covered, and 6.66 remains.
    const auto payLine = [&](int index, bool isDivided) {
        const Money total = Money::fromReal(totalOf(input, index));
        const Money remaining = (total - Money::fromReal(out.paid.value(index, 0))).atLeastZero();
        if (!remaining.exceedsOneCent())
            return;
        const int people = isDivided ? peopleOf(input, index) : 1;
        const int paidCount = out.counts.value(index, 0);
        const Money share = Money::fromReal(PaymentsSplitPaymentService::discountShare(input, index));
        const Money left = (share - Money::fromReal(out.granted.value(index, 0))).atLeastZero();
        // The smallest of three limits: this person's part of the line's discount, what of that
        // discount is not granted yet, and what the line still owes. This keeps repeated payments
        // from granting more than the line's share.
        const Money discount = std::min({PaymentsSplitPaymentService::personShare(share, people, paidCount), left, remaining});
        const Money person = PaymentsSplitPaymentService::personShare(total, people, paidCount);
        const Money personShare = suggestion ? person : std::min(person, remaining);
        const Money due = ((isDivided ? personShare : remaining) - discount).atLeastZero();
        // A short budget cuts the money only; the discount is still granted in full, so covered is
        // the cut payment plus the whole discount.
        const double pay = std::min(due.toReal(), budget);
        const double covered = (Money::fromReal(pay) + discount).toReal();

        out.paid[index] = (Money::fromReal(out.paid.value(index, 0)) + Money::fromReal(covered)).toReal();
        // A payment cut short by the budget counts as one too, so the next payment on a divided
        // line takes the next person's share.
        out.counts[index] = out.counts.value(index, 0) + 1;
        if (discount > Money()) {
            out.granted[index] = (Money::fromReal(out.granted.value(index, 0)) + discount).toReal();
            out.discountPerProduct[QString::number(index).toStdString()] = discount.toReal();
        }
        const QString key = isDelivery(input, index) ? QStringLiteral("delivery_fee")
                                                      : QStringLiteral("product_") + QString::number(index);
        out.metadata[json::utf8(key)] = Json{{"amount", covered}, {"split", people}, {"discount", discount.toReal()}};
        out.charged = (Money::fromReal(out.charged) + Money::fromReal(pay)).toReal();
        out.discountGranted = (Money::fromReal(out.discountGranted) + discount).toReal();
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

// Hands the input's maps back as they came, with appliedAmount left at 0, so a caller can take
// over the result's maps after a refusal without losing earlier payments.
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
    // Whole cents each, the left-over cents to the first lines.
    QList<int> lines(input.discountLines.begin(), input.discountLines.end());
    std::sort(lines.begin(), lines.end());
    return Money::fromReal(input.discountValue).split(int(lines.size())).at(int(lines.indexOf(index))).toReal();
}

Money PaymentsSplitPaymentService::personShare(Money total, int people, int paidCount)
{
    if (people < 2)
        return total;
    // The clamp keeps the index inside the split: for 3 people, a paidCount of 5 reads index 2.
    // distribute uses this for the line total and for its discount, so both hand out their odd
    // cents in the same order.
    return total.split(people).at(std::clamp(paidCount, 0, people - 1));
}

PaymentsSplitPaymentComputationResult PaymentsSplitPaymentService::compute(const Input& input) const
{
    const double typed = parseCurrencyInput(input.amountText);
    // Written as a negated comparison so that NaN is refused along with zero and negative amounts.
    if (!(typed > 0))
        return refusal(input, typed, QStringLiteral("Digite um valor válido maior que zero"));
    Distribution spread = distribute(input, typed);
    // Nothing is charged when no line is selected, when the lines are covered to within a cent, or
    // when the discount takes up the whole amount due. The spread is dropped and the refusal goes
    // back to the input's maps.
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
    // The per-line entries sit beside the two summary keys at the top level. ledgerFromPayments
    // passes over the summaries because their names match neither of its key forms.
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
    // With an infinite budget no payment is cut. For a 10.00 line for 2 people with one payment of
    // 7.00 on it, this asks 5.00, while compute would charge at most 3.00.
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
                // An index outside the bill is ignored, as is a suffix that is not a number.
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
            // operator[] creates a missing entry as zero, so the first payment on a line needs no
            // special case.
            addMoney(ledger.paidAmounts[*index], amount->get<double>());
            ledger.paymentCounts[*index] += 1;
            const auto discount = it.value().find("discount");
            if (discount != it.value().end() && discount->is_number() && discount->get<double>() > 0)
                addMoney(ledger.grantedDiscounts[*index], discount->get<double>());
        }
    }
    return ledger;
}

} // namespace mesavo
