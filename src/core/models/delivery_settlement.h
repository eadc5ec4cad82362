#pragma once

#include "models/json_read.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

// The older single-record form of a delivery's payment state, still written and read.
struct DeliveryPaymentInfo {
    QString status = QStringLiteral("pending"); // "pending" or "paid"
    std::optional<QString> method;
    std::optional<double> amountToCollect;
    std::optional<double> cashAmount; // what the customer will hand over, for change

    static DeliveryPaymentInfo paid();
    static DeliveryPaymentInfo pending(std::optional<QString> method, std::optional<double> amountToCollect,
                                       std::optional<double> cashAmount);

    Json toJson() const;
    static DeliveryPaymentInfo fromJson(const Json& json);
    bool operator==(const DeliveryPaymentInfo&) const = default;
};

enum class DeliverySettlementStage { paidNow, collectOnDelivery };

QString toStorage(DeliverySettlementStage stage); // by name
DeliverySettlementStage deliverySettlementStageFromStorage(const std::optional<QString>& value); // else collectOnDelivery

struct DeliverySettlementLine {
    QString id;
    QString method;
    double amount = 0;
    DeliverySettlementStage stage = DeliverySettlementStage::collectOnDelivery;
    std::optional<double> cashTendered;

    Json toJson() const;
    static DeliverySettlementLine fromJson(const Json& json);
    bool operator==(const DeliverySettlementLine&) const = default;
};

// The planned collect-on-delivery lines of a delivery order.
struct DeliverySettlementPlan {
    QList<DeliverySettlementLine> lines;

    // Only collect-on-delivery lines above 0.01, in their order.
    DeliverySettlementPlan normalizedForStorage() const;

    Json toJson() const;
    // Normalized for storage. Throws JsonReadError when "lines" is neither an array nor null.
    static DeliverySettlementPlan fromJson(const Json& json);
    bool operator==(const DeliverySettlementPlan&) const = default;
};

} // namespace mesavo
