#pragma once

#include "models/currency_format.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "state/payments/payments_split_payment_service.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace mesavo {

class AppLocalizations;

// Split mode of the payments sheet: the bill's lines (each item, then the delivery fee, then the service
// fee), what each line has had paid, how lines are divided and over which lines the discount is shared.
// Customers pay one after another; a payment is recorded through the split computation. Paid amounts and
// the discount lines are read back from the payments' metadata, so a sheet opened again goes on where the
// last one stopped.
class PaymentsSplitState {
public:
    PaymentsSplitState(GenericOrderPtr order, QList<GenericOrderItem> items);

    // Lines.
    int itemCount() const { return int(m_items.size()); }
    bool hasDelivery() const;
    int deliveryIndex() const { return itemCount(); }
    bool hasServiceFee() const;
    int serviceFeeIndex() const { return itemCount() + (hasDelivery() ? 1 : 0); }
    double serviceFeeAmount() const;
    bool isDeliveryIndex(int index) const { return hasDelivery() && index == deliveryIndex(); }
    bool isServiceFeeIndex(int index) const { return hasServiceFee() && index == serviceFeeIndex(); }
    bool isItemIndex(int index) const { return index >= 0 && index < itemCount(); }
    QList<int> lines() const;
    double totalByIndex(int index) const;

    // Per line.
    double paidAmount(int index) const { return m_paid.value(index, 0); }
    int paymentCount(int index) const { return m_counts.value(index, 0); }
    int peopleCount(int index) const { return m_people.value(index, 0); }
    double lineRemaining(int index) const;
    bool fullyPaid(int index) const;
    bool partiallyPaid(int index) const;
    // The line's share of the order discount for one person.
    double lineDiscount(int index) const;
    // What the next person to pay on a divided line owes of it, before any discount: the share the
    // suggestion asks for (the line in whole cents, the left-over cents to the first to pay).
    double nextPersonShare(int index) const;
    // A divided line left with less than the next person's share: someone paid more than theirs.
    bool overpaid(int index) const;

    const QList<int>& selection() const { return m_selection; }
    const QList<int>& discountLines() const { return m_discountLines; }
    int customerNumber() const { return m_customerNumber; }

    // Rebuilds paid amounts, counts and granted discounts from the order's payments, the service-fee line
    // from its "product_<index>" entries too.
    void recalculatePaidAmounts();
    // A newly ticked product line joins the discount lines while the discount is not locked.
    void setSelected(int index, bool selected, bool discountLocked);
    void toggleDiscountLine(int index);
    // The people count of a line: item lines 2 to 20, the fee lines 2 to 10. The refusal text otherwise.
    std::optional<QString> confirmCount(int index, const QString& text, const AppLocalizations& l10n);
    void resetCount(int index);
    static int minimumPeople() { return 2; }
    int maximumPeople(int index) const { return isItemIndex(index) ? 20 : 10; }

    // What the selected lines ask of the next customer, and that as money-input text (empty when nothing).
    double suggestedAmount() const;
    QString suggestionText(const QString& localeName) const;

    // One customer's payment as it would be recorded: the computation (its metadata naming the discount lines
    // under "discountLines" while a discount is divided) and the message announcing it.
    struct Recording {
        PaymentsSplitPaymentComputationResult result;
        std::optional<QString> announcement;
        bool announcementGreen = false;
        int announcementMs = 0;
    };
    // cash: the method takes notes, so a typed amount above what the ticked lines owe is what was handed over:
    // it is kept as the payment's received amount and the change is announced.
    Recording prepare(const QString& amountText, const CurrencyFormat& format, const AppLocalizations& l10n,
                      bool cash = false) const;
    // After the owner accepted it: the lines take the computed amounts, the next customer is called.
    void recorded(const PaymentsSplitPaymentComputationResult& result);
    QString customerAddedMessage(const AppLocalizations& l10n) const;
    // "Limpar tudo": every line back to nothing paid, no granted discount, customer 1.
    void resetAll();

    PaymentsSplitPaymentService::Input input(const QString& amountText) const;

private:
    // The discount lines the latest split payment names, else the lines granted a share.
    void restoreDiscountLines();

    GenericOrderPtr m_order;
    QList<GenericOrderItem> m_items;
    PaymentsSplitPaymentService m_service;
    QList<int> m_selection;
    QList<int> m_discountLines;
    QMap<int, int> m_people;
    QMap<int, double> m_paid;
    QMap<int, int> m_counts;
    QMap<int, double> m_granted;
    int m_customerNumber = 1;
};

} // namespace mesavo
