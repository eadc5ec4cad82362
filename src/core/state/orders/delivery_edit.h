#pragma once

#include "models/local_date_time.h"

#include <QString>
#include <optional>

namespace mesavo {

// The delivery data of one order as the delivery sheet hands it over, written in one step.
struct DeliveryEdit {
    std::optional<QString> deliveryAddress;
    double deliveryFee = 0; // clamped to 0..9999 when written
    std::optional<QString> customerId;
    std::optional<QString> courierId;
    std::optional<QString> courierName; // also the order's courier name snapshot
    double courierCost = 0; // clamped to 0..999999 when written
    std::optional<LocalDateTime> courierAssignedAt;

    bool operator==(const DeliveryEdit&) const = default;
};

inline constexpr double kMaxDeliveryFee = 9999;
inline constexpr double kMaxCourierCost = 999999;

} // namespace mesavo
