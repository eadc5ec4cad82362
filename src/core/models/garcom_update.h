#pragma once

#include "models/json_read.h"
#include "models/local_date_time.h"

#include <QString>
#include <optional>

namespace mesavo {

// Stored by index.
enum class GarcomUpdateType { orderCreated, itemAdded, itemRemoved, quantityUp, quantityDown, served, noteChanged, additionsChanged, paymentAdded };
inline constexpr int kGarcomUpdateTypeCount = 9;

// The mark a waiter's change leaves on an order until the desktop has seen it.
struct GarcomUpdate {
    GarcomUpdateType type = GarcomUpdateType::orderCreated;
    LocalDateTime timestamp; // "ts", epoch milliseconds
    std::optional<QString> productId; // "pid"
    std::optional<int> itemIndex;     // "idx": position of the item in the order's list

    Json toJson() const;
    // Throws JsonReadError unless "type" is an integer within 0..8 and "ts" an integer.
    static GarcomUpdate fromJson(const Json& json);
    bool operator==(const GarcomUpdate&) const = default;
};

} // namespace mesavo
