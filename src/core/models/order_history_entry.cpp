/*
 * Converts one audit event of an order to a JSON object and back, with the action held as its
 * index and the actor type as its name. Reading is strict about the time, action, description and
 * user, but lenient about the actor type.
 */
#include "models/order_history_entry.h"

#include "models/epoch_stamp.h"

namespace mesavo {

Json OrderHistoryEntry::toJson() const
{
    Json j = Json::object();
    j["timestamp"] = timestamp.toEpochMilliseconds();
    j["action"] = toStorage(action);
    j["description"] = json::text(description);
    j["user"] = json::text(user);
    j["actorType"] = json::text(toStorage(actorType));
    j["actorId"] = json::textOrNull(actorId);
    j["actorName"] = json::textOrNull(actorName);
    j["sourceDeviceId"] = json::textOrNull(sourceDeviceId);
    j["actionGroup"] = json::textOrNull(actionGroup);
    return j;
}

OrderHistoryEntry OrderHistoryEntry::fromJson(const Json& json)
{
    OrderHistoryEntry e;
    e.timestamp = requireEpochStamp(json, "timestamp");
    const std::optional<OrderHistoryAction> action = orderHistoryActionFromStorage(json::requireInteger(json, "action"));
    // The failure has to throw: the next statement takes the value out of the optional without
    // another test. An index of 28 ends here.
    if (!action)
        json::fail("action", "an index within 0..27");
    e.action = *action;
    e.description = json::requireText(json, "description");
    e.user = json::requireText(json, "user");
    const Json* actor = json::find(json, "actorType");
    // A number or null under this key counts as a missing one and gives unknown, so the event can
    // still be read.
    e.actorType = orderActorTypeFromStorage(actor != nullptr && actor->is_string() ? json::textForm(actor) : std::nullopt);
    e.actorId = json::optionalText(json, "actorId");
    e.actorName = json::optionalText(json, "actorName");
    e.sourceDeviceId = json::optionalText(json, "sourceDeviceId");
    e.actionGroup = json::optionalText(json, "actionGroup");
    return e;
}

} // namespace mesavo
