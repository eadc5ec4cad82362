#pragma once

#include "models/generic_order.h"
#include "models/json_read.h"

#include <QString>
#include <optional>

namespace mesavo {

// One open order as the waiters' network carries it; its JSON form is a wire format shared by host and
// terminal.
struct GarcomOrderSummary {
    QString id;
    std::optional<int> orderNumber;
    QString label;
    QString type = QStringLiteral("balcao"); // GenericOrderType name
    QString status;                          // GenericOrderStatus name
    double total = 0;
    int syncVersion = 1;
    double discountValue = 0;
    double serviceFeePercent = 0;
    double deliveryFee = 0;
    QString deliveryStatus = QStringLiteral("pending"); // DeliveryStatus name
    int readyItems = 0;             // served
    int totalItems = 0;
    int productionPendingItems = 0; // not yet served
    double paidNowTotal = 0;        // delivery settlement; 0 for other order types
    double collectOnDeliveryTotal = 0;
    double remainingUnplannedTotal = 0;

    // The order's own fields, with total, item counts and settlement amounts zero.
    static GarcomOrderSummary fromOrder(const GenericOrder& order);

    Json toJson() const;
    // Throws JsonReadError unless "id", "label", "status" are texts and "total" a number, or when an optional
    // key holds another JSON type (a real where an integer belongs, a number where a text belongs).
    static GarcomOrderSummary fromJson(const Json& json);
    bool operator==(const GarcomOrderSummary&) const = default;
};

} // namespace mesavo
