/*
 * Turns one stored JSON text into an order, or into an order id with its lines, and reports an
 * exception from the model's fromJson as a failed result. An order that cannot be read comes back
 * as null with a message. A lines entry that cannot be read comes back without an orderId, which
 * is the sign of failure there, as an empty items list is also a valid result.
 */
#include "state/orders/stored_order_texts.h"

namespace mesavo {

DecodedOrder decodeStoredOrder(const QString& text)
{
    auto value = json::parse(text.toStdString());
    if (!value)
        return {nullptr, QStringLiteral("texto JSON invalido")};
    if (!value->is_object())
        return {nullptr, QStringLiteral("nao e um objeto")};
    try {
        auto order = std::make_shared<GenericOrder>(GenericOrder::fromJson(*value));
        order->ensureClosedAt();
        return {std::move(order), {}};
    } catch (const std::exception& e) {
        return {nullptr, QString::fromUtf8(e.what())};
    }
}

DecodedItems decodeStoredLines(const QString& text)
{
    auto value = json::parse(text.toStdString());
    if (!value || !value->is_object())
        return {};
    const Json* id = json::find(*value, "orderId");
    if (!id || !id->is_string())
        return {};
    DecodedItems result;
    try {
        if (const Json* list = json::find(*value, "items"); list && !list->is_null()) {
            if (!list->is_array())
                return {};
            // Elements that are not objects are skipped; they do not fail the entry.
            for (const auto& element : *list)
                if (element.is_object())
                    result.items.append(GenericOrderItem::fromJson(element));
        }
    } catch (const std::exception&) {
        return {};
    }
    result.orderId = json::fromUtf8(id->get<std::string>());
    return result;
}

} // namespace mesavo
