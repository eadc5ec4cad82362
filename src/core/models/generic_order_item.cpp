/*
 * Works out an order line's amount, its quantity label and its production state, and converts the
 * line to and from stored JSON. Amounts start as price and quantity terms, and Money rounds their
 * sum once, so no partial result is rounded on the way. The same effective quantity, weight or
 * count, feeds both the main price term and the comparison with what was sent to production.
 * Reading is strict for the product id, quantity and note, and falls back for prices, weight and
 * additions.
 */
#include "models/generic_order_item.h"

#include "models/catalogue_access.h"
#include "models/kilogram_label.h"

#include <cmath>

namespace mesavo {

namespace {
// Weights are doubles, so a plain equality test could report a change where only the last bits
// differ; this allows 0.0001 of a unit or kilogram.
constexpr double kProductionTolerance = 0.0001;
}

double GenericOrderItem::effectiveQuantity() const
{
    if (saleMode == ProductSaleMode::weight && weightKg)
        return *weightKg;
    return static_cast<double>(quantity);
}

namespace {
void appendAdditionTerms(const GenericOrderItem& item, QList<Money::Term>& terms)
{
    // Walking the prices means an addition with a count but no price adds nothing, and a price
    // without a count gives a zero term. Widening to qint64 first keeps count times quantity from
    // overflowing int. With quantity 3, two of an addition at 1.50 give the term 1.50 × 6.
    for (const auto& [id, price] : item.additionPrices)
        terms.append({price, double(qint64(item.additions.value(id, 0)) * item.quantity)});
}
} // namespace

QList<Money::Term> GenericOrderItem::amountTerms() const
{
    QList<Money::Term> terms{{unitPrice, effectiveQuantity()}};
    appendAdditionTerms(*this, terms);
    return terms;
}

Money GenericOrderItem::total() const { return Money::productSum(amountTerms()); }

Money GenericOrderItem::additionsTotal() const
{
    QList<Money::Term> terms;
    appendAdditionTerms(*this, terms);
    return Money::productSum(terms);
}

QString GenericOrderItem::displayQuantityLabel(const AppLocalizations& l10n) const
{
    if (saleMode == ProductSaleMode::weight)
        return kilogramLabel(weightKg.value_or(0.0), l10n);
    return l10n.uiX(quantity);
}

QString GenericOrderItem::displayQuantityLabel() const { return displayQuantityLabel(*catalogue::systemLocale()); }

bool GenericOrderItem::hasPendingProduction() const
{
    if (served)
        return false;
    if (!productionSentQuantity)
        return true;
    // The difference counts both ways: 3 sent and 2 now on the line is as pending as 3 sent and 5
    // now.
    return std::fabs(*productionSentQuantity - effectiveQuantity()) > kProductionTolerance;
}

bool GenericOrderItem::hasProductionCorrection() const
{
    // Unlike in hasPendingProduction, a line never sent gives false here, and served is not looked
    // at.
    return productionSentQuantity && std::fabs(*productionSentQuantity - effectiveQuantity()) > kProductionTolerance;
}

GenericOrderItem GenericOrderItem::copyWith(const Changes& c) const
{
    // An unset change keeps the old value, so a weight or pizza selection can be replaced but not
    // removed here. The copy also keeps productionSentQuantity, which is how a new quantity shows
    // up as a correction.
    GenericOrderItem copy = *this;
    if (c.quantity)
        copy.quantity = *c.quantity;
    if (c.saleMode)
        copy.saleMode = *c.saleMode;
    if (c.pizzaSelection)
        copy.pizzaSelection = *c.pizzaSelection;
    if (c.weightKg)
        copy.weightKg = *c.weightKg;
    return copy;
}

Json GenericOrderItem::toJson() const
{
    Json j = Json::object();
    j["productId"] = json::text(productId);
    j["unitPrice"] = json::real(unitPrice);
    j["quantity"] = quantity;
    j["saleMode"] = json::text(toStorage(saleMode));
    if (productionDestination)
        j["productionDestination"] = json::text(toStorage(*productionDestination));
    if (productionSectorId)
        j["productionSectorId"] = json::text(*productionSectorId);
    if (productionSectorName)
        j["productionSectorName"] = json::text(*productionSectorName);
    if (pizzaSelection)
        j["pizzaSelection"] = pizzaSelection->toJson();
    if (weightKg)
        j["weightKg"] = json::real(*weightKg);
    j["note"] = json::textOrNull(note);
    j["served"] = served;
    if (productionSentQuantity)
        j["productionSentQuantity"] = json::real(*productionSentQuantity);
    Json adds = Json::object();
    for (const auto& [id, count] : additions)
        adds[json::utf8(id)] = count;
    j["additions"] = std::move(adds);
    Json prices = Json::object();
    for (const auto& [id, price] : additionPrices)
        prices[json::utf8(id)] = json::real(price);
    j["additionPrices"] = std::move(prices);
    return j;
}

GenericOrderItem GenericOrderItem::fromJson(const Json& json)
{
    GenericOrderItem item;
    item.productId = json::requireText(json, "productId");
    item.unitPrice = json::numberOr(json, "unitPrice", 0.0);
    // A missing or null quantity reads as 1; 3.0, "3" or a value beyond int throws.
    item.quantity = json::toInt(json::strictOptionalInteger(json, "quantity").value_or(1), "quantity");
    item.saleMode = productSaleModeFromJson(json::find(json, "saleMode"));
    const std::optional<QString> destination = json::optionalTextForm(json, "productionDestination");
    if (destination && !destination->isEmpty())
        item.productionDestination = productionPrintDestinationFromStorage(destination);
    item.productionSectorId = json::optionalTextForm(json, "productionSectorId");
    item.productionSectorName = json::optionalTextForm(json, "productionSectorName");
    if (const Json* pizza = json::find(json, "pizzaSelection"); pizza != nullptr && pizza->is_object())
        item.pizzaSelection = PizzaSelection::fromJson(*pizza);
    item.weightKg = json::optionalNumber(json, "weightKg");
    item.note = json::optionalText(json, "note");
    item.served = json::isTrue(json, "served");
    // A record without served set to true still counts as served when its productionStatus is
    // "delivered"; toJson writes only served.
    if (!item.served) {
        const Json* legacy = json::find(json, "productionStatus");
        item.served = legacy != nullptr && legacy->is_string() && legacy->get_ref<const std::string&>() == "delivered";
    }
    item.productionSentQuantity = json::optionalNumber(json, "productionSentQuantity");
    if (const Json* adds = json::find(json, "additions"); adds != nullptr && adds->is_object()) {
        for (auto it = adds->begin(); it != adds->end(); ++it) {
            bool ok = false;
            // Going through the text form accepts both 2 and "2". 2.0 becomes the text "2.0",
            // which is no integer, so the addition stays listed with count 0.
            const qint64 count = json::textForm(&it.value()).value_or(QString()).trimmed().toLongLong(&ok);
            item.additions.insert(json::fromUtf8(it.key()), ok ? json::clampToInt(count) : 0);
        }
    }
    if (const Json* prices = json::find(json, "additionPrices"); prices != nullptr && prices->is_object()) {
        for (auto it = prices->begin(); it != prices->end(); ++it)
            item.additionPrices.insert(json::fromUtf8(it.key()), json::isNumber(&it.value()) ? it.value().get<double>() : 0.0);
    }
    return item;
}

} // namespace mesavo
