/*
 * Converts products and their enums between memory and JSON, copies products with selected
 * changes, and works out stock amounts. Each enum has a toStorage writer and a FromStorage reader;
 * the FromJson readers only extract the text and pass it on, so the fallback for unknown values is
 * decided in one place. Weighed stock is counted in whole grams: weightKgToStockGrams converts on
 * the way in, and formatWeightStockGrams divides by 1000 again for display.
 */
#include "models/product.h"

#include "models/catalogue_access.h"
#include "models/kilogram_label.h"

#include <cmath>

namespace mesavo {

QString toStorage(ProductSaleMode mode)
{
    return mode == ProductSaleMode::weight ? QStringLiteral("weight") : QStringLiteral("unit");
}

QString toStorage(ProductKind kind)
{
    return kind == ProductKind::pizza ? QStringLiteral("pizza") : QStringLiteral("standard");
}

QString toStorage(ProductionPrintDestination destination)
{
    switch (destination) {
    case ProductionPrintDestination::beverages:
        return QStringLiteral("beverages");
    case ProductionPrintDestination::none:
        return QStringLiteral("none");
    // Kitchen leaves the switch and shares the final return, which also covers a value outside the
    // enumerators. It matches the reader, where kitchen is the fallback too.
    case ProductionPrintDestination::kitchen:
        break;
    }
    return QStringLiteral("kitchen");
}

namespace {
struct BadgeName {
    MenuProductBadge badge;
    const char16_t* name;
};
// Both directions search this table, so a new badge needs a row here. Without one it would be
// written as "bestSeller" and come back as that badge.
constexpr BadgeName kBadges[] = {
    {MenuProductBadge::bestSeller, u"bestSeller"}, {MenuProductBadge::newItem, u"newItem"},
    {MenuProductBadge::promotion, u"promotion"},   {MenuProductBadge::vegetarian, u"vegetarian"},
    {MenuProductBadge::spicy, u"spicy"},           {MenuProductBadge::servesTwo, u"servesTwo"},
};
} // namespace

QString toStorage(MenuProductBadge badge)
{
    for (const BadgeName& b : kBadges) {
        if (b.badge == badge)
            return QString::fromUtf16(b.name);
    }
    return QStringLiteral("bestSeller");
}

ProductSaleMode productSaleModeFromStorage(const std::optional<QString>& value)
{
    return (value && value->trimmed().toLower() == u"weight") ? ProductSaleMode::weight : ProductSaleMode::unit;
}

ProductKind productKindFromStorage(const std::optional<QString>& value)
{
    if (!value)
        return ProductKind::standard;
    // " Pizza_Base " becomes "pizza_base" and is read as a pizza. toStorage then writes "pizza",
    // so the older form disappears once the product is saved.
    const QString v = value->trimmed().toLower();
    return (v == u"pizza" || v == u"pizza_base") ? ProductKind::pizza : ProductKind::standard;
}

ProductionPrintDestination productionPrintDestinationFromStorage(const std::optional<QString>& value)
{
    // The text is compared as it stands, unlike the sale mode and the kind: "None" or " none" ends
    // up as kitchen.
    if (value && *value == u"beverages")
        return ProductionPrintDestination::beverages;
    if (value && *value == u"none")
        return ProductionPrintDestination::none;
    return ProductionPrintDestination::kitchen;
}

MenuProductBadge menuProductBadgeFromStorage(const std::optional<QString>& value)
{
    if (value) {
        for (const BadgeName& b : kBadges) {
            if (*value == QStringView(b.name))
                return b.badge;
        }
    }
    return MenuProductBadge::bestSeller;
}

ProductSaleMode productSaleModeFromJson(const Json* value) { return productSaleModeFromStorage(json::textForm(value)); }
ProductKind productKindFromJson(const Json* value) { return productKindFromStorage(json::textForm(value)); }
ProductionPrintDestination productionPrintDestinationFromJson(const Json* value)
{
    return productionPrintDestinationFromStorage(json::textForm(value));
}
MenuProductBadge menuProductBadgeFromJson(const Json* value) { return menuProductBadgeFromStorage(json::textForm(value)); }

// An empty optional means "keep", so a list is cleared by passing an empty list, not by leaving
// the field out.
Product Product::copyWith(const Changes& c) const
{
    Product p = *this;
    if (c.active)
        p.active = *c.active;
    if (c.additionalCategoryIds)
        p.additionalCategoryIds = *c.additionalCategoryIds;
    if (c.kind)
        p.kind = *c.kind;
    if (c.lowStockThreshold)
        p.lowStockThreshold = *c.lowStockThreshold;
    if (c.pizzaConfig)
        p.pizzaConfig = *c.pizzaConfig;
    if (c.price)
        p.price = *c.price;
    if (c.sortOrder)
        p.sortOrder = *c.sortOrder;
    if (c.stock)
        p.stock = *c.stock;
    if (c.stockTracking)
        p.stockTracking = *c.stockTracking;
    return p;
}

Json Product::toJson() const
{
    Json j = Json::object();
    j["id"] = json::text(id);
    j["name"] = json::text(name);
    j["price"] = json::real(price);
    j["saleMode"] = json::text(toStorage(saleMode));
    j["kind"] = json::text(toStorage(kind));
    // The key is omitted without a configuration, whereas a missing category, description or image
    // is written as null.
    if (pizzaConfig)
        j["pizzaConfig"] = pizzaConfig->toJson();
    j["categoryId"] = json::textOrNull(categoryId);
    j["stockTracking"] = stockTracking;
    j["stock"] = stock;
    j["lowStockThreshold"] = lowStockThreshold;
    j["sortOrder"] = sortOrder;
    j["active"] = active;
    j["additionalCategoryIds"] = json::textArray(additionalCategoryIds);
    j["quickNotes"] = json::textArray(quickNotes);
    j["menuDescription"] = json::textOrNull(menuDescription);
    j["menuImagePath"] = json::textOrNull(menuImagePath);
    Json badges = Json::array();
    for (MenuProductBadge b : menuBadges)
        badges.push_back(json::utf8(toStorage(b)));
    j["menuBadges"] = std::move(badges);
    j["highlightInMenu"] = highlightInMenu;
    return j;
}

std::optional<Product> Product::fromJson(const Json& json)
{
    // Checked before everything else, so an entry without an id is passed over before the stricter
    // reads below get a chance to throw.
    const std::optional<QString> id = json::optionalTextForm(json, "id");
    if (!id)
        return std::nullopt;
    Product p;
    p.id = *id;
    p.name = json::textOr(json, "name", QString());
    p.price = json::numberOr(json, "price", 0.0);
    p.saleMode = productSaleModeFromJson(json::find(json, "saleMode"));
    p.kind = productKindFromJson(json::find(json, "kind"));
    // A configuration that is not an object is ignored. For an object, a JsonReadError from
    // PizzaCategoryConfig::fromJson passes through and ends the reading of the whole product.
    if (const Json* config = json::find(json, "pizzaConfig"); config != nullptr && config->is_object())
        p.pizzaConfig = PizzaCategoryConfig::fromJson(*config);
    p.categoryId = json::optionalTextForm(json, "categoryId");
    p.stockTracking = json::isTrue(json, "stockTracking");
    // The numbers are read as 64-bit and limited to the int range, so an oversized stock does not
    // wrap into a negative one.
    p.stock = json::clampToInt(json::integerOr(json, "stock", 0));
    p.lowStockThreshold = json::clampToInt(json::integerOr(json, "lowStockThreshold", 0));
    p.sortOrder = json::clampToInt(json::integerOr(json, "sortOrder", 0));
    // A missing flag leaves the product active, while the flags read with isTrue are off when
    // missing. Both agree with the struct's defaults.
    p.active = json::notFalse(json, "active");
    p.additionalCategoryIds = json::textElements(json::strictArray(json, "additionalCategoryIds"));
    p.quickNotes = json::textElements(json::strictArray(json, "quickNotes"));
    // The description holds a value after reading even when the key is missing, so has_value()
    // does not tell whether one was stored.
    p.menuDescription = json::textFormOr(json, "menuDescription");
    const std::optional<QString> image = json::optionalTextForm(json, "menuImagePath");
    // A blank path counts as no image. Any other path is kept untrimmed.
    if (image && !image->trimmed().isEmpty())
        p.menuImagePath = image;
    if (const Json* badges = json::strictArray(json, "menuBadges")) {
        // Each element adds a badge, so an unknown text adds bestSeller and duplicates stay.
        for (const Json& b : *badges)
            p.menuBadges.append(menuProductBadgeFromJson(&b));
    }
    p.highlightInMenu = json::isTrue(json, "highlightInMenu");
    return p;
}

int weightKgToStockGrams(double kilograms)
{
    // Rounding is needed because the product can fall just short of the whole gram: 1.001 * 1000.0
    // gives 1000.9999999999999, which the cast alone would cut to 1000. An exact half such as
    // 0.3125 kg gives 313, and -0.3125 kg gives -313.
    return json::clampToInt(static_cast<qint64>(std::round(kilograms * 1000.0)));
}

int stockDeltaForOrderItem(int quantity, ProductSaleMode saleMode, std::optional<double> weightKg)
{
    if (saleMode == ProductSaleMode::unit)
        return quantity;
    // A given weight stands for the whole line and the quantity is not multiplied in: quantity 2
    // with 0.75 kg gives 750, quantity 2 without a weight gives 2000.
    return weightKgToStockGrams(weightKg.value_or(static_cast<double>(quantity)));
}

QString formatWeightStockGrams(int grams, const AppLocalizations& l10n)
{
    // The divisor must be a double; integer division would turn 1500 grams into 1 instead of 1.5.
    return kilogramLabel(grams / 1000.0, l10n);
}

QString formatWeightStockGrams(int grams)
{
    return formatWeightStockGrams(grams, *catalogue::interfaceLanguage());
}

} // namespace mesavo
