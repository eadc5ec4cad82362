#pragma once

#include "models/json_read.h"
#include "models/money.h"
#include "models/order_payment.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace mesavo {

// What one split payment charges and how it spreads over the selected bill lines.
struct PaymentsSplitPaymentComputationResult {
    double requestedAmount = 0;
    double appliedAmount = 0;  // what the sheet charges: never more than the selected lines still owe
    double totalDiscount = 0;  // the discount granted by this payment
    int discountLineCount = 0;
    Json metadata = Json::object();
    QMap<int, double> paidAmounts;   // covered per line: money paid plus discount granted
    QMap<int, int> paymentCounts;
    QMap<int, double> grantedDiscounts; // discount granted so far per line
    std::optional<QString> errorMessage;
};

// The split state of a bill as its payments' metadata record it.
struct SplitPaymentLedger {
    QMap<int, double> paidAmounts;
    QMap<int, int> paymentCounts;
    QMap<int, double> grantedDiscounts;
};

// The split computation of the payments sheet. Stateless; inputs are copied, never changed.
class PaymentsSplitPaymentService {
public:
    struct Input {
        QString amountText;
        std::function<bool(int)> isDeliveryIndex;
        QMap<int, double> paidAmounts;
        QMap<int, int> paymentCounts;
        QSet<int> discountLines;
        double discountValue = 0;
        QList<int> selectedLines; // in selection order
        QMap<int, int> peopleCounts; // absent means 1
        std::function<double(int)> totalByIndex;
        // Discount already granted per line; a line's share is granted once over all its payments.
        QMap<int, double> grantedDiscounts;
    };

    PaymentsSplitPaymentComputationResult compute(const Input& input) const;
    // What the selected lines ask of the next customer: the rest of a single line, one person's full share
    // of a divided line (even when less is left; compute caps it), each less the discount still to grant.
    double suggestedAmount(const Input& input) const;
    // The discount share of a line for one person.
    static double discountShare(const Input& input, int index);
    // One person's part of a line divided among `people`: the line in whole cents, the left-over cents to the
    // first to pay; `paidCount` payments were already made on it (the last share once all have paid).
    static Money personShare(Money total, int people, int paidCount);

    // Rebuilds the per-line amounts from the order's payments: entries "product_<i>" with i below
    // lineCount, and "delivery_fee" when a delivery line is shown.
    static SplitPaymentLedger ledgerFromPayments(const QList<OrderPayment>& payments, int lineCount,
                                                 std::optional<int> deliveryIndex);
};

} // namespace mesavo
