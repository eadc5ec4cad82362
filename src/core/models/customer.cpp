/*
 * Writes a customer under short keys and reads it back; both directions must use the same keys, or
 * records already stored lose the field.
 */
#include "models/customer.h"

namespace mesavo {

Json Customer::toMap() const
{
    Json j = Json::object();
    j["i"] = json::text(id);
    j["n"] = json::text(name);
    j["a"] = json::text(address);
    j["nu"] = json::text(number);
    j["p"] = json::text(phone);
    j["df"] = json::real(defaultDeliveryFee);
    return j;
}

Customer Customer::fromMap(const Json& map)
{
    Customer c;
    // The id alone is required; a missing name, address, number or phone becomes empty text.
    c.id = json::requireText(map, "i");
    c.name = json::textOr(map, "n", QString());
    c.address = json::textOr(map, "a", QString());
    c.number = json::textOr(map, "nu", QString());
    c.phone = json::textOr(map, "p", QString());
    c.defaultDeliveryFee = json::numberOr(map, "df");
    return c;
}

} // namespace mesavo
