/*
 * Flattens an order into the record the waiters' network carries and converts that record to and
 * from JSON. fromOrder fills in only what the order itself holds, so the caller sets the total,
 * item counts and settlement amounts before calling toJson, or zeros go out. toJson and fromJson
 * must agree on every key: one renamed on a single side is refused if required and otherwise
 * silently read as its default.
 */
#include "models/garcom_order_summary.h"

namespace mesavo {

GarcomOrderSummary GarcomOrderSummary::fromOrder(const GenericOrder& order)
{
    GarcomOrderSummary s;
    s.id = order.id;
    s.orderNumber = order.orderNumber;
    s.label = order.label;
    // Enums travel as their storage names, so the terminal compares texts and not enum positions.
    s.type = toStorage(order.type);
    s.status = toStorage(order.status);
    s.syncVersion = order.syncVersion;
    s.discountValue = order.discountValue;
    s.serviceFeePercent = order.serviceFeePercent;
    s.deliveryFee = order.deliveryFee;
    s.deliveryStatus = toStorage(order.deliveryStatus);
    return s;
}

Json GarcomOrderSummary::toJson() const
{
    Json j = Json::object();
    j["id"] = json::text(id);
    // An order without a number leaves the key out instead of writing null.
    if (orderNumber)
        j["orderNumber"] = *orderNumber;
    j["label"] = json::text(label);
    j["type"] = json::text(type);
    j["status"] = json::text(status);
    j["total"] = json::real(total);
    j["syncVersion"] = syncVersion;
    j["discountValue"] = json::real(discountValue);
    j["serviceFeePercent"] = json::real(serviceFeePercent);
    j["deliveryFee"] = json::real(deliveryFee);
    j["deliveryStatus"] = json::text(deliveryStatus);
    j["readyItems"] = readyItems;
    j["totalItems"] = totalItems;
    j["productionPendingItems"] = productionPendingItems;
    j["paidNowTotal"] = json::real(paidNowTotal);
    j["collectOnDeliveryTotal"] = json::real(collectOnDeliveryTotal);
    j["remainingUnplannedTotal"] = json::real(remainingUnplannedTotal);
    return j;
}

GarcomOrderSummary GarcomOrderSummary::fromJson(const Json& json)
{
    GarcomOrderSummary s;
    s.id = json::requireText(json, "id");
    // Read through the truncating and clamping helpers, unlike the strict counts below. A value
    // that is present but gives no number is refused, while an absent one leaves orderNumber
    // empty.
    if (const std::optional<qint64> number = json::truncatedInteger(json, "orderNumber"))
        s.orderNumber = json::clampToInt(*number);
    else if (!json::isAbsent(json, "orderNumber"))
        json::fail("orderNumber", "number");
    s.label = json::requireText(json, "label");
    s.type = json::textOr(json, "type", QStringLiteral("balcao"));
    s.status = json::requireText(json, "status");
    // Has no default: a summary without a total is refused instead of being shown as zero.
    s.total = json::requireNumber(json, "total");
    // A missing version counts as 1, the same start value GenericOrder::create and
    // GenericOrder::fromJson use.
    s.syncVersion = json::toInt(json::strictOptionalInteger(json, "syncVersion").value_or(1), "syncVersion");
    s.discountValue = json::strictOptionalNumber(json, "discountValue").value_or(0.0);
    s.serviceFeePercent = json::strictOptionalNumber(json, "serviceFeePercent").value_or(0.0);
    s.deliveryFee = json::strictOptionalNumber(json, "deliveryFee").value_or(0.0);
    s.deliveryStatus = json::textOr(json, "deliveryStatus", QStringLiteral("pending"));
    // From here on a missing key reads as 0, which the receiver cannot tell from a real zero.
    s.readyItems = json::toInt(json::strictOptionalInteger(json, "readyItems").value_or(0), "readyItems");
    s.totalItems = json::toInt(json::strictOptionalInteger(json, "totalItems").value_or(0), "totalItems");
    s.productionPendingItems =
        json::toInt(json::strictOptionalInteger(json, "productionPendingItems").value_or(0), "productionPendingItems");
    s.paidNowTotal = json::strictOptionalNumber(json, "paidNowTotal").value_or(0.0);
    s.collectOnDeliveryTotal = json::strictOptionalNumber(json, "collectOnDeliveryTotal").value_or(0.0);
    s.remainingUnplannedTotal = json::strictOptionalNumber(json, "remainingUnplannedTotal").value_or(0.0);
    return s;
}

} // namespace mesavo
