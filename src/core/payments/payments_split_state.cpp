/*
 * Keeps the books of a bill that several customers pay one after another. Items, delivery fee and
 * service fee share one run of indexes, and the paid amounts, payment counts, people counts and
 * granted discounts are maps keyed by it. On construction the maps are rebuilt from the order's
 * payments, then the discount lines are restored. For each customer, input() gathers selection,
 * counts and discount lines for the split service, prepare() turns the answer into a payment and a
 * message without changing any state, and recorded() takes the amounts over.
 * customerAddedMessage() is meant to follow recorded().
 */
#include "payments/payments_split_state.h"

#include "l10n/app_localizations.h"
#include "models/currency_input.h"
#include "models/order_amounts.h"

#include <QSet>

namespace mesavo {

namespace {
// One cent plus a margin for binary rounding: 1.01 - 1.00 comes out slightly above 0.01 in doubles
// and must still count as a single cent.
constexpr double kSplitCent = 0.01 + 1e-9;
// Split payment metadata: the item lines the order discount is divided over, as indexes.
constexpr const char* kDiscountLinesKey = "discountLines";
} // namespace

PaymentsSplitState::PaymentsSplitState(GenericOrderPtr order, QList<GenericOrderItem> items)
    : m_order(std::move(order)), m_items(std::move(items))
{
    // The ledger comes first: restoreDiscountLines() falls back on the granted shares, which would
    // still be empty the other way round.
    recalculatePaidAmounts();
    restoreDiscountLines();
}

void PaymentsSplitState::restoreDiscountLines()
{
    if (!(m_order->discountValue > 0))
        return;
    // The latest split payment that names them: every split payment after the first carries the same lines,
    // since the first one locks them.
    for (auto it = m_order->payments.crbegin(); it != m_order->payments.crend(); ++it) {
        if (!it->metadata || !it->metadata->is_object())
            continue;
        const auto named = it->metadata->find(kDiscountLinesKey);
        if (named == it->metadata->end() || !named->is_array())
            continue;
        // Values that are no integer, no item index or a repeat are dropped: with 3 items, [0, 2,
        // 2, 5] gives 0 and 2.
        QList<int> lines;
        for (const auto& value : *named)
            if (value.is_number_integer() && isItemIndex(value.get<int>()) && !lines.contains(value.get<int>()))
                lines.append(value.get<int>());
        // A list with nothing usable in it does not end the search; the next older payment is
        // tried.
        if (!lines.isEmpty()) {
            m_discountLines = lines;
            return;
        }
    }
    // Payments that do not name them: the lines that were granted a share.
    for (int index = 0; index < itemCount(); ++index)
        if (m_granted.value(index, 0) > 0)
            m_discountLines.append(index);
}

// A fee of one cent or less makes no line, and the service fee then takes the index the delivery
// would have had.
bool PaymentsSplitState::hasDelivery() const { return m_order->deliveryFee > 0.01; }
bool PaymentsSplitState::hasServiceFee() const { return m_order->serviceFeePercent > 0; }

double PaymentsSplitState::serviceFeeAmount() const
{
    // The percent is taken of the items alone, without delivery or discount: 10 percent on items
    // of 80.00 gives 8.00.
    return OrderAmounts::itemsOf(m_items).percent(m_order->serviceFeePercent).toReal();
}

// Lists the indexes in ascending order. With 3 items and both fees that is 0 to 4; without
// delivery the service fee is 3.
QList<int> PaymentsSplitState::lines() const
{
    QList<int> all;
    for (int i = 0; i < itemCount(); ++i)
        all.append(i);
    if (hasDelivery())
        all.append(deliveryIndex());
    if (hasServiceFee())
        all.append(serviceFeeIndex());
    return all;
}

double PaymentsSplitState::totalByIndex(int index) const
{
    if (isDeliveryIndex(index))
        return Money::fromReal(m_order->deliveryFee).toReal();
    if (isServiceFeeIndex(index))
        return serviceFeeAmount();
    // An index that belongs to no line totals 0, so nothing is left to pay on it.
    return isItemIndex(index) ? m_items.at(index).total().toReal() : 0.0;
}

double PaymentsSplitState::lineRemaining(int index) const
{
    // Paying 30.50 on a line of 30.00 leaves 0, not a negative rest that would lower other sums.
    return std::max(0.0, totalByIndex(index) - paidAmount(index));
}

// A last cent does not keep a line open: 9.99 paid of 10.00 is fully paid.
bool PaymentsSplitState::fullyPaid(int index) const { return lineRemaining(index) <= kSplitCent; }
// Stays true once the line is fully paid, so callers that need the difference must ask fullyPaid()
// too.
bool PaymentsSplitState::partiallyPaid(int index) const { return paidAmount(index) > kSplitCent; }

double PaymentsSplitState::lineDiscount(int index) const
{
    if (!(m_order->discountValue > 0) || !m_discountLines.contains(index))
        return 0;
    // The discount is divided twice: first over the discount lines, then this line's share over
    // its people. No typed amount is involved, hence the empty text.
    const Money share = Money::fromReal(PaymentsSplitPaymentService::discountShare(input(QString()), index));
    return PaymentsSplitPaymentService::personShare(share, m_people.value(index, 0), m_counts.value(index, 0)).toReal();
}

double PaymentsSplitState::nextPersonShare(int index) const
{
    // Worked out from the whole line and the number of payments so far, not from what is left.
    // overpaid() relies on that difference.
    return PaymentsSplitPaymentService::personShare(Money::fromReal(totalByIndex(index)), m_people.value(index, 0),
                                                    m_counts.value(index, 0))
        .toReal();
}

bool PaymentsSplitState::overpaid(int index) const
{
    if (m_people.value(index, 0) < 2)
        return false;
    // A line of 30.00 for 3 people, with 25.00 paid by the first, has 5.00 left against a share of
    // 10.00, so it is overpaid. A rest of one cent is not, since the line already counts as paid.
    const Money left = Money::fromReal(lineRemaining(index));
    return left.exceedsOneCent() && left < Money::fromReal(nextPersonShare(index));
}

void PaymentsSplitState::recalculatePaidAmounts()
{
    const std::optional<int> delivery = hasDelivery() ? std::optional<int>(deliveryIndex()) : std::nullopt;
    const auto ledger = PaymentsSplitPaymentService::ledgerFromPayments(m_order->payments, itemCount(), delivery);
    m_paid = ledger.paidAmounts;
    m_counts = ledger.paymentCounts;
    m_granted = ledger.grantedDiscounts;
    if (hasServiceFee()) {
        // Recorded under "product_<index>" like an item line; read it the same way.
        const int fee = serviceFeeIndex();
        // This pass stretches the item range up to the fee: 3 items and a delivery put the fee at
        // 4, so 5 lines are read. Only the fee's entries are copied, because the delivery index
        // falls among the items here.
        const auto withFee = PaymentsSplitPaymentService::ledgerFromPayments(m_order->payments, fee + 1, std::nullopt);
        if (withFee.paidAmounts.contains(fee))
            m_paid[fee] = withFee.paidAmounts.value(fee);
        if (withFee.paymentCounts.contains(fee))
            m_counts[fee] = withFee.paymentCounts.value(fee);
        if (withFee.grantedDiscounts.contains(fee))
            m_granted[fee] = withFee.grantedDiscounts.value(fee);
    }
}

void PaymentsSplitState::setSelected(int index, bool selected, bool discountLocked)
{
    if (selected) {
        if (!m_selection.contains(index))
            m_selection.append(index);
        // Fee lines never join the discount lines by being ticked, and a locked discount keeps the
        // lines it has.
        if (m_order->discountValue > 0 && !discountLocked && isItemIndex(index) && !m_discountLines.contains(index))
            m_discountLines.append(index);
    } else {
        m_selection.removeAll(index);
        if (!discountLocked)
            m_discountLines.removeAll(index);
    }
}

// Neither the lock nor the index is checked here, so the caller has to settle both first.
void PaymentsSplitState::toggleDiscountLine(int index)
{
    if (m_discountLines.contains(index))
        m_discountLines.removeAll(index);
    else
        m_discountLines.append(index);
}

std::optional<QString> PaymentsSplitState::confirmCount(int index, const QString& text, const AppLocalizations& l10n)
{
    const int low = minimumPeople();
    const int high = maximumPeople(index);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // A refused text leaves the stored count as it was. " 4 " is accepted; "21" is refused on an
    // item line and "11" on a fee line.
    if (!ok || value < low || value > high)
        return l10n.uiDigiteNumeroEntre(QString::number(low), QString::number(high));
    m_people[index] = value;
    return std::nullopt;
}

// 0 stands for an undivided line; input() leaves such lines out of the people counts.
void PaymentsSplitState::resetCount(int index) { m_people[index] = 0; }

PaymentsSplitPaymentService::Input PaymentsSplitState::input(const QString& amountText) const
{
    PaymentsSplitPaymentService::Input in;
    in.amountText = amountText;
    // This callback and totalByIndex below hold a pointer to this object, so the input must not be
    // used after the object is gone.
    in.isDeliveryIndex = [this](int index) { return isDeliveryIndex(index); };
    in.paidAmounts = m_paid;
    in.paymentCounts = m_counts;
    in.discountLines = QSet<int>(m_discountLines.begin(), m_discountLines.end());
    in.discountValue = m_order->discountValue;
    in.selectedLines = m_selection;
    for (auto it = m_people.begin(); it != m_people.end(); ++it)
        if (it.value() >= 1)
            in.peopleCounts.insert(it.key(), it.value());
    in.totalByIndex = [this](int index) { return totalByIndex(index); };
    in.grantedDiscounts = m_granted;
    return in;
}

double PaymentsSplitState::suggestedAmount() const { return m_service.suggestedAmount(input(QString())); }

QString PaymentsSplitState::suggestionText(const QString& localeName) const
{
    const double amount = suggestedAmount();
    return amount > 0 ? formatCurrencyInputValueForLocale(amount, localeName) : QString();
}

PaymentsSplitState::Recording PaymentsSplitState::prepare(const QString& amountText, const CurrencyFormat& format,
                                                          const AppLocalizations& l10n, bool cash) const
{
    Recording recording;
    recording.result = m_service.compute(input(amountText));
    // A reference into the recording, so the metadata added below is part of the result handed
    // back.
    const auto& result = recording.result;
    if (result.errorMessage) {
        recording.announcement = result.errorMessage;
        return recording;
    }
    // The lines the discount is divided over live only in the sheet; the payments keep them, so a sheet
    // opened again divides it over the same lines.
    if (m_order->discountValue > 0 && !m_discountLines.isEmpty()) {
        Json lines = Json::array();
        for (const int index : m_discountLines)
            lines.push_back(index);
        recording.result.metadata[kDiscountLinesKey] = std::move(lines);
    }
    // Typing 50.00 when 42.00 is applied gives a change of 8.00. With cash, 50.00 is kept as
    // received and the 8.00 announced; otherwise the message says the amount was adjusted to
    // 42.00.
    const Money change = Money::fromReal(result.requestedAmount) - Money::fromReal(result.appliedAmount);
    if (cash && change.exceedsOneCent()) {
        recording.result.metadata["cashReceivedAmount"] = Money::fromReal(result.requestedAmount).toReal();
        QString text = l10n.paymentsChangeLine(format.format(change.toReal()));
        if (result.totalDiscount > kSplitCent)
            text += u'\n' + l10n.paymentsDiscountAppliedLine(format.format(result.totalDiscount));
        recording.announcement = text;
        recording.announcementMs = 3000;
    } else if (result.requestedAmount - result.appliedAmount > kSplitCent) {
        QString text = l10n.paymentsAdjustedToRemaining(format.format(result.appliedAmount));
        if (result.totalDiscount > kSplitCent)
            text += u'\n' + l10n.paymentsDiscountAppliedLine(format.format(result.totalDiscount));
        recording.announcement = text;
        recording.announcementMs = 3000;
    } else if (result.totalDiscount > kSplitCent) {
        // Reached when the typed amount was applied to within a cent, so the discount is the only
        // news. The "s" is the plural ending, from two lines up.
        const int lines = result.discountLineCount;
        recording.announcement = l10n.uiDescontoAplicadoProduto(format.format(result.totalDiscount),
                                                                QString::number(lines),
                                                                lines >= 2 ? QStringLiteral("s") : QString());
        recording.announcementGreen = true;
        recording.announcementMs = 2000;
    }
    return recording;
}

// The maps are replaced, not added to, so the result must have been computed from the current
// state; an older one would undo payments recorded since. People counts and discount lines stay
// for the next customer.
void PaymentsSplitState::recorded(const PaymentsSplitPaymentComputationResult& result)
{
    m_paid = result.paidAmounts;
    m_counts = result.paymentCounts;
    m_granted = result.grantedDiscounts;
    ++m_customerNumber;
    m_selection.clear();
}

QString PaymentsSplitState::customerAddedMessage(const AppLocalizations& l10n) const
{
    // recorded() has already moved on to the next customer: after the first payment the number is
    // 2 and the message names 1.
    return l10n.uiPagamentoClienteAdicionado(QString::number(m_customerNumber - 1));
}

// Selection, people counts and discount lines are left alone, and so are the order's own payments.
void PaymentsSplitState::resetAll()
{
    m_paid.clear();
    m_counts.clear();
    m_granted.clear();
    m_customerNumber = 1;
}

} // namespace mesavo
