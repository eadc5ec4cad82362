#pragma once

#include "models/json_read.h"
#include "models/local_date_time.h"

#include <QString>
#include <optional>

namespace mesavo {

// One price change of a product.
struct PriceHistory {
    QString id;
    QString productId;
    double oldPrice = 0;
    double newPrice = 0;
    LocalDateTime changedAt;
    std::optional<QString> reason;
    std::optional<QString> changedBy;

    Json toJson() const;
    // Throws JsonReadError unless every key but "reason" and "changedBy" is present with its type and
    // "changedAt" is a valid date-time text.
    static PriceHistory fromJson(const Json& json);
    bool operator==(const PriceHistory&) const = default;
};

} // namespace mesavo
