/*
 * Rewrites the prices of an online pizza selection from cents to units in a copy of its JSON,
 * which PizzaSelection::fromJson then reads.
 */
#include "models/online_order_snapshot.h"

namespace mesavo {

std::optional<PizzaSelection> onlinePizzaSelection(const Json* value)
{
    if (json::isAbsent(value))
        return std::nullopt;
    if (!value->is_object())
        throw JsonReadError("pizzaSelection: expected an object");
    // The copy keeps every other key as received; the prices are added under the names without
    // "Cents", 4590 becoming 45.9.
    Json selection = *value;
    selection["basePrice"] = json::requireNumber(*value, "basePriceCents") / 100.0;

    const Json* flavors = json::find(*value, "flavors");
    if (flavors == nullptr || !flavors->is_array())
        json::fail("flavors", "array");
    Json converted = Json::array();
    for (const Json& flavor : *flavors) {
        if (!flavor.is_object())
            json::fail("flavors", "array of objects");
        Json copy = flavor;
        copy["price"] = json::requireNumber(flavor, "priceCents") / 100.0;
        converted.push_back(std::move(copy));
    }
    selection["flavors"] = std::move(converted);

    // An absent or null border is no error and stays as it was copied; one that is present must
    // carry its price.
    if (const Json* border = json::find(*value, "border"); !json::isAbsent(border)) {
        if (!border->is_object())
            json::fail("border", "object");
        Json copy = *border;
        copy["price"] = json::requireNumber(*border, "priceCents") / 100.0;
        selection["border"] = std::move(copy);
    }
    return PizzaSelection::fromJson(selection);
}

} // namespace mesavo
