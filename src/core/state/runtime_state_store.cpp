/*
 * Converts the service fee between its stored JSON object and the fields in memory, and picks the
 * percentage that applies to an order type. The mode alone decides which field the getter reads,
 * so a percentage the current mode ignores still stays in memory and is written back.
 */
#include "state/runtime_state_store.h"

namespace mesavo {

void RuntimeStateStore::applyLoadedServiceFeeConfig(const std::optional<Json>& config)
{
    // Cleared first because the loop below only adds or overwrites: a type missing from the new
    // object would otherwise keep its earlier percentage.
    serviceFeeMode = ServiceFeeMode::none;
    globalServiceFeePercent = 0;
    serviceFeeByType.clear();
    if (!config || !config->is_object())
        return;
    const Json* mode = json::find(*config, "mode");
    serviceFeeMode = mode && mode->is_string() ? serviceFeeModeFromStorage(json::fromUtf8(mode->get<std::string>()))
                                               : ServiceFeeMode::none;
    const Json* global = json::find(*config, "global");
    globalServiceFeePercent = json::isNumber(global) ? global->get<double>() : 0.0;
    const Json* byType = json::find(*config, "byType");
    if (byType && byType->is_object()) {
        for (auto it = byType->begin(); it != byType->end(); ++it) {
            if (!json::isNumber(&it.value()))
                continue;
            const auto type = genericOrderTypeByName(json::fromUtf8(it.key())).value_or(GenericOrderType::mesa);
            serviceFeeByType[type] = it.value().get<double>();
        }
    }
}

double RuntimeStateStore::getServiceFeeForOrderType(GenericOrderType type) const
{
    switch (serviceFeeMode) {
    // A type without an entry gets 0 and does not fall back to the global value: with global 10
    // and only delivery set to 5, balcao yields 0.
    case ServiceFeeMode::porTipo: return serviceFeeByType.value(type, 0.0);
    case ServiceFeeMode::global: return globalServiceFeePercent;
    case ServiceFeeMode::none: return 0;
    }
    return 0;
}

Json RuntimeStateStore::serviceFeeConfigJson() const
{
    Json byType = Json::object();
    // Types without an entry are left out, so reading the object back keeps them absent instead of
    // turning them into 0.
    for (GenericOrderType type : {GenericOrderType::mesa, GenericOrderType::balcao, GenericOrderType::delivery})
        if (serviceFeeByType.contains(type))
            byType[json::utf8(toStorage(type))] = json::real(serviceFeeByType.value(type));
    Json result = Json::object();
    result["mode"] = json::text(toStorage(serviceFeeMode));
    result["global"] = json::real(globalServiceFeePercent);
    result["byType"] = std::move(byType);
    return result;
}

} // namespace mesavo
