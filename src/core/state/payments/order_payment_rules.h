#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/order_financial_check.h"
#include "models/order_payment.h"

#include <QString>
#include <optional>

namespace mesavo {

class AppLocalizations;

// What accepting a payment does to an order.
struct OrderPaymentAdditionPlan {
    OrderPayment payment;
    double appliedAmount = 0;
    bool isCashPayment = false;
    std::optional<QString> paymentModeToLock; // none when the order already has a mode
};

// The money rules of taking a payment. Refusals are StateErrors in the given catalogue.
class OrderPaymentRules {
public:
    // Only "dinheiro" (trimmed, any case) is cash.
    static bool isCashPaymentMethod(const QString& method);
    // "cashReceivedAmount" when it is a number, else the payment's amount.
    static double cashReceivedForPayment(const OrderPayment& payment);
    static QString paymentMethodLabel(const QString& method, const AppLocalizations& l10n);

    static OrderPaymentAdditionPlan planOrderPaymentAddition(const OrderFinancialCheck& check,
                                                             const std::optional<Json>& metadata, const QString& method,
                                                             const GenericOrder& order,
                                                             const std::optional<QString>& paymentMode, double amount,
                                                             const AppLocalizations& l10n);
    // receivedAmount = the cash handed over for every cash payment.
    static void recalculateOrderReceivedAmount(GenericOrder& order);
    // Lines plus additions, service fee, delivery fee, less the discount; never below 0.
    static double grandTotal(const GenericOrder& order, const QList<GenericOrderItem>& items);
};

} // namespace mesavo
