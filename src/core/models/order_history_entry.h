#pragma once

#include "models/json_read.h"
#include "models/local_date_time.h"
#include "models/order_enums.h"

#include <QString>
#include <optional>

namespace mesavo {

// The group of a courier change: filed under deliveryAddressChanged, since an action index beyond 27 makes
// the whole order unreadable to every reader that lacks it (the waiters' frames, older copies).
inline const QString kDeliveryCourierActionGroup = QStringLiteral("delivery_courier");

// One event of an order's audit trail. The description is already localized when written.
struct OrderHistoryEntry {
    LocalDateTime timestamp; // stored as epoch milliseconds
    OrderHistoryAction action = OrderHistoryAction::created;
    QString description;
    QString user;
    OrderActorType actorType = OrderActorType::unknown;
    std::optional<QString> actorId;
    std::optional<QString> actorName;
    std::optional<QString> sourceDeviceId; // the waiter device the command came from
    std::optional<QString> actionGroup;    // e.g. "order_lifecycle"

    Json toJson() const;
    // Throws JsonReadError for a missing or non-integer "timestamp", an "action" outside 0..27, a non-text
    // "description" or "user", or an optional text of another JSON type.
    static OrderHistoryEntry fromJson(const Json& json);
    bool operator==(const OrderHistoryEntry&) const = default;
};

} // namespace mesavo
