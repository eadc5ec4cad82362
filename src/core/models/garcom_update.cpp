/*
 * Converts a waiter's change mark to and from a small JSON object with short keys. The type
 * travels as its enum position, so reordering the enumerators would change the meaning of stored
 * marks.
 */
#include "models/garcom_update.h"

#include "models/epoch_stamp.h"

namespace mesavo {

Json GarcomUpdate::toJson() const
{
    Json j = Json::object();
    j["type"] = static_cast<int>(type);
    j["ts"] = timestamp.toEpochMilliseconds();
    if (productId)
        j["pid"] = json::text(*productId);
    if (itemIndex)
        j["idx"] = *itemIndex;
    return j;
}

GarcomUpdate GarcomUpdate::fromJson(const Json& json)
{
    GarcomUpdate u;
    const qint64 type = json::requireInteger(json, "type");
    // Checked before the cast, since 9 would otherwise become a value without an enumerator.
    if (type < 0 || type >= kGarcomUpdateTypeCount)
        json::fail("type", "an index within 0..8");
    u.type = static_cast<GarcomUpdateType>(type);
    u.timestamp = requireEpochStamp(json, "ts");
    u.productId = json::optionalText(json, "pid");
    if (const std::optional<qint64> index = json::strictOptionalInteger(json, "idx"))
        u.itemIndex = json::toInt(*index, "idx");
    return u;
}

} // namespace mesavo
