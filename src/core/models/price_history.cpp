/*
 * Writes one price change as JSON and reads it back strictly, so an incomplete record ends in an
 * exception instead of a history entry with made-up values.
 */
#include "models/price_history.h"

namespace mesavo {

Json PriceHistory::toJson() const
{
    Json j = Json::object();
    j["id"] = json::text(id);
    j["productId"] = json::text(productId);
    j["oldPrice"] = json::real(oldPrice);
    j["newPrice"] = json::real(newPrice);
    j["changedAt"] = json::text(changedAt.toIsoString());
    j["reason"] = json::textOrNull(reason);
    j["changedBy"] = json::textOrNull(changedBy);
    return j;
}

PriceHistory PriceHistory::fromJson(const Json& json)
{
    PriceHistory h;
    h.id = json::requireText(json, "id");
    h.productId = json::requireText(json, "productId");
    h.oldPrice = json::requireNumber(json, "oldPrice");
    h.newPrice = json::requireNumber(json, "newPrice");
    const std::optional<LocalDateTime> changedAt = LocalDateTime::parse(json::requireText(json, "changedAt"));
    // The text can be present and still not be a date-time. json::fail throws, so the dereference
    // below is reached only with a parsed value.
    if (!changedAt)
        json::fail("changedAt", "a date-time text");
    h.changedAt = *changedAt;
    h.reason = json::optionalText(json, "reason");
    h.changedBy = json::optionalText(json, "changedBy");
    return h;
}

} // namespace mesavo
