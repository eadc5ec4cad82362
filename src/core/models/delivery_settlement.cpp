/*
 * Describes how a delivery is paid and moves that to and from JSON: a payment info holds the
 * overall status, and a plan holds lines, each with a method, an amount and a stage. Reading is
 * lenient about unknown statuses and stages, which are treated as money still to be collected or
 * kept as written. A plan read from JSON is filtered down to the lines to collect at the door.
 */
#include "models/delivery_settlement.h"

#include "models/money.h"

namespace mesavo {

// Method and amounts stay unset, so the JSON of a paid delivery holds the status alone.
DeliveryPaymentInfo DeliveryPaymentInfo::paid()
{
    DeliveryPaymentInfo info;
    info.status = QStringLiteral("paid");
    return info;
}

DeliveryPaymentInfo DeliveryPaymentInfo::pending(std::optional<QString> method, std::optional<double> amountToCollect,
                                                 std::optional<double> cashAmount)
{
    DeliveryPaymentInfo info;
    info.status = QStringLiteral("pending");
    info.method = std::move(method);
    info.amountToCollect = amountToCollect;
    info.cashAmount = cashAmount;
    return info;
}

Json DeliveryPaymentInfo::toJson() const
{
    Json j = Json::object();
    j["status"] = json::text(status);
    // Unset fields leave no key behind, which keeps "not given" distinct from an amount of 0 when
    // read back.
    if (method)
        j["method"] = json::text(*method);
    if (amountToCollect)
        j["amountToCollect"] = json::real(*amountToCollect);
    if (cashAmount)
        j["cashAmount"] = json::real(*cashAmount);
    return j;
}

DeliveryPaymentInfo DeliveryPaymentInfo::fromJson(const Json& json)
{
    DeliveryPaymentInfo info;
    // A missing status reads as pending, so a delivery is not taken for paid without saying so.
    info.status = json::textFormOr(json, "status", QStringLiteral("pending"));
    info.method = json::optionalTextForm(json, "method");
    info.amountToCollect = json::optionalNumber(json, "amountToCollect");
    info.cashAmount = json::optionalNumber(json, "cashAmount");
    return info;
}

QString toStorage(DeliverySettlementStage stage)
{
    return stage == DeliverySettlementStage::paidNow ? QStringLiteral("paidNow") : QStringLiteral("collectOnDelivery");
}

DeliverySettlementStage deliverySettlementStageFromStorage(const std::optional<QString>& value)
{
    // The match is exact and case-sensitive; an absent or unknown stage means the money is still
    // to be collected.
    return (value && *value == u"paidNow") ? DeliverySettlementStage::paidNow : DeliverySettlementStage::collectOnDelivery;
}

Json DeliverySettlementLine::toJson() const
{
    Json j = Json::object();
    j["id"] = json::text(id);
    j["method"] = json::text(method);
    j["amount"] = json::real(amount);
    j["stage"] = json::text(toStorage(stage));
    if (cashTendered)
        j["cashTendered"] = json::real(*cashTendered);
    return j;
}

DeliverySettlementLine DeliverySettlementLine::fromJson(const Json& json)
{
    DeliverySettlementLine line;
    line.id = json::textFormOr(json, "id");
    line.method = json::textFormOr(json, "method");
    line.amount = json::numberOr(json, "amount", 0.0);
    const Json* stage = json::find(json, "stage");
    // A stage that is not a JSON string is handled like a missing one, and the line becomes
    // collectOnDelivery.
    line.stage = deliverySettlementStageFromStorage(stage != nullptr && stage->is_string() ? json::textForm(stage) : std::nullopt);
    line.cashTendered = json::optionalNumber(json, "cashTendered");
    return line;
}

DeliverySettlementPlan DeliverySettlementPlan::normalizedForStorage() const
{
    DeliverySettlementPlan plan;
    for (const DeliverySettlementLine& line : lines) {
        // Lines paid now and amounts that do not exceed one cent are left out; the rest keep their
        // order, and this plan itself is unchanged.
        if (line.stage == DeliverySettlementStage::collectOnDelivery && exceedsOneCent(line.amount))
            plan.lines.append(line);
    }
    return plan;
}

Json DeliverySettlementPlan::toJson() const
{
    Json list = Json::array();
    // Lines are written unfiltered, so a caller that wants the storage form runs
    // normalizedForStorage first.
    for (const DeliverySettlementLine& line : lines)
        list.push_back(line.toJson());
    Json j = Json::object();
    j["lines"] = std::move(list);
    return j;
}

DeliverySettlementPlan DeliverySettlementPlan::fromJson(const Json& json)
{
    DeliverySettlementPlan plan;
    if (const Json* list = json::strictArray(json, "lines")) {
        for (const Json& element : *list) {
            // Elements that are not objects are skipped, and the remaining lines are still read.
            if (element.is_object())
                plan.lines.append(DeliverySettlementLine::fromJson(element));
        }
    }
    // Because of this filter, a paidNow line written by toJson does not come back.
    return plan.normalizedForStorage();
}

} // namespace mesavo
