/*
 * Reads and writes one payment as JSON and answers questions about its method and metadata. The
 * metadata is kept as a whole object, so keys that this code does not know survive a round trip.
 */
#include "models/order_payment.h"

namespace mesavo {

std::optional<double> OrderPayment::cashReceivedAmount() const
{
    return metadata ? json::optionalNumber(*metadata, "cashReceivedAmount") : std::nullopt;
}

std::optional<QString> OrderPayment::deliverySettlementLineId() const
{
    return metadata ? json::optionalTextForm(*metadata, "deliverySettlementLineId") : std::nullopt;
}

Json OrderPayment::toJson() const
{
    Json j = Json::object();
    j["method"] = json::text(method);
    j["amount"] = json::real(amount);
    // Without metadata the key is left out, not written as null.
    if (metadata)
        j["metadata"] = *metadata;
    return j;
}

OrderPayment OrderPayment::fromJson(const Json& json)
{
    OrderPayment p;
    const Json* method = json::find(json, "method");
    // Only a missing or non-text method takes the fallback; an empty text is kept as it is.
    p.method = (method != nullptr && method->is_string()) ? json::fromUtf8(method->get_ref<const std::string&>())
                                                          : QStringLiteral("Outro");
    p.amount = json::numberOr(json, "amount", 0.0);
    if (const Json* meta = json::find(json, "metadata"); meta != nullptr && meta->is_object())
        p.metadata = *meta;
    return p;
}

bool isCashPaymentMethodName(QStringView method)
{
    return method.trimmed().compare(u"dinheiro", Qt::CaseInsensitive) == 0;
}

} // namespace mesavo
