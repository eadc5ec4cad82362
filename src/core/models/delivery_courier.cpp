/*
 * Stores couriers as JSON with full field names and makes copies that differ in the active flag
 * alone, so a courier can be switched off with the other details kept.
 */
#include "models/delivery_courier.h"

namespace mesavo {

DeliveryCourier DeliveryCourier::copyWith(bool newActive) const
{
    DeliveryCourier copy = *this;
    copy.active = newActive;
    return copy;
}

Json DeliveryCourier::toJson() const
{
    Json j = Json::object();
    j["id"] = json::text(id);
    j["name"] = json::text(name);
    j["phone"] = json::text(phone);
    j["defaultDeliveryCost"] = json::real(defaultDeliveryCost);
    j["note"] = json::text(note);
    j["active"] = active;
    return j;
}

DeliveryCourier DeliveryCourier::fromJson(const Json& json)
{
    DeliveryCourier c;
    c.id = json::textOr(json, "id", QString());
    c.name = json::textOr(json, "name", QString());
    c.phone = json::textOr(json, "phone", QString());
    c.defaultDeliveryCost = json::numberOr(json, "defaultDeliveryCost");
    c.note = json::textOr(json, "note", QString());
    // A record without the flag counts as active; a value that is present must be a boolean.
    c.active = json::strictOptionalBool(json, "active").value_or(true);
    return c;
}

} // namespace mesavo
