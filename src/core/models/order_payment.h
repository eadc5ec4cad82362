#pragma once

#include "models/json_read.h"

#include <QString>
#include <optional>

namespace mesavo {

// One payment taken on an order.
struct OrderPayment {
    QString method; // the method's name as shown, e.g. "Dinheiro"
    double amount = 0;
    std::optional<Json> metadata; // a JSON object when present

    OrderPayment() = default;
    OrderPayment(QString method, double amount, std::optional<Json> metadata = std::nullopt)
        : method(std::move(method)), amount(amount), metadata(std::move(metadata)) {}

    // Metadata read elsewhere: the cash actually handed over, and the settlement line this payment settles.
    std::optional<double> cashReceivedAmount() const;
    std::optional<QString> deliverySettlementLineId() const;

    Json toJson() const;
    // Never fails: a missing method reads "Outro", a non-number amount 0, non-object metadata none.
    static OrderPayment fromJson(const Json& json);
    bool operator==(const OrderPayment&) const = default;
};

// Only "dinheiro" (trimmed, any case) is cash in the drawer. Compared in place: the cash figures ask this of
// every payment of every session shown.
bool isCashPaymentMethodName(QStringView method);

} // namespace mesavo
