/*
 * Turns a composed pizza into JSON and back, and into the texts that describe it. PizzaSelection
 * hands each flavour and the border to their own toJson and fromJson, so the nested objects keep
 * their format in one place. The texts are built from the names stored in the selection, with
 * labels from the given catalogue; the pizza configuration is not consulted, so later changes to
 * it leave an existing selection's text alone.
 */
#include "models/pizza_selection.h"

#include "models/catalogue_access.h"

namespace mesavo {

Json PizzaFlavorSelection::toJson() const
{
    Json j = Json::object();
    j["flavorId"] = json::text(flavorId);
    j["name"] = json::text(name);
    j["fraction"] = json::real(fraction);
    j["price"] = json::real(price);
    return j;
}

PizzaFlavorSelection PizzaFlavorSelection::fromJson(const Json& json)
{
    PizzaFlavorSelection f;
    f.flavorId = json::textFormOr(json, "flavorId");
    f.name = json::textFormOr(json, "name");
    // A flavour without a stored fraction counts as the whole pizza, the same default the struct
    // has.
    f.fraction = json::numberOr(json, "fraction", 1.0);
    f.price = json::numberOr(json, "price", 0.0);
    return f;
}

Json PizzaBorderSelection::toJson() const
{
    Json j = Json::object();
    j["borderId"] = json::text(borderId);
    j["name"] = json::text(name);
    j["price"] = json::real(price);
    return j;
}

PizzaBorderSelection PizzaBorderSelection::fromJson(const Json& json)
{
    PizzaBorderSelection b;
    b.borderId = json::textFormOr(json, "borderId");
    b.name = json::textFormOr(json, "name");
    b.price = json::numberOr(json, "price", 0.0);
    return b;
}

QString formatPizzaFlavorPosition(int index, int count, const AppLocalizations& l10n)
{
    // A count of 0 also takes this branch, and the index is then ignored. With index 1 and count 3
    // the line below gives "2/3".
    if (count <= 1)
        return l10n.uiInteira();
    return QString::number(index + 1) + u'/' + QString::number(count);
}

QString formatPizzaFlavorPosition(int index, int count)
{
    return formatPizzaFlavorPosition(index, count, *catalogue::interfaceLanguage());
}

QString PizzaSelection::summary(const AppLocalizations& l10n) const
{
    QStringList parts;
    const int count = static_cast<int>(flavors.size());
    // A lone flavour goes in by its bare name, so the whole-pizza label of
    // formatPizzaFlavorPosition does not appear in a summary.
    if (count == 1) {
        parts.append(flavors.front().name);
    } else {
        for (int i = 0; i < count; ++i)
            parts.append(formatPizzaFlavorPosition(i, count, l10n) + u' ' + flavors[i].name);
    }
    QString line = variationName + QStringLiteral(" | ") + parts.join(QStringLiteral(" | "));
    if (border)
        line += QStringLiteral(" | ") + l10n.uiBorda() + u' ' + border->name;
    return line;
}

QString PizzaSelection::summary() const { return summary(*catalogue::interfaceLanguage()); }

QStringList PizzaSelection::detailLines(const AppLocalizations& l10n) const
{
    QStringList lines;
    lines.append(l10n.uiTamanho() + QStringLiteral(": ") + variationName);
    const int count = static_cast<int>(flavors.size());
    for (int i = 0; i < count; ++i) {
        // A lone flavour is headed by the catalogue's flavour label. Two flavours give "1/2:
        // Calabresa" and "2/2: Mussarela".
        const QString head = count == 1 ? l10n.uiSabor() : QString::number(i + 1) + u'/' + QString::number(count);
        lines.append(head + QStringLiteral(": ") + flavors[i].name);
    }
    if (border)
        lines.append(l10n.uiBorda() + QStringLiteral(": ") + border->name);
    return lines;
}

QStringList PizzaSelection::detailLines() const { return detailLines(*catalogue::interfaceLanguage()); }

Json PizzaSelection::toJson() const
{
    Json j = Json::object();
    j["categoryId"] = json::text(categoryId);
    j["categoryName"] = json::text(categoryName);
    j["pricingRule"] = json::text(toStorage(pricingRule));
    j["variationId"] = json::text(variationId);
    j["variationName"] = json::text(variationName);
    j["basePrice"] = json::real(basePrice);
    Json list = Json::array();
    for (const PizzaFlavorSelection& f : flavors)
        list.push_back(f.toJson());
    j["flavors"] = std::move(list);
    // Without a border the key is left out instead of written as null; fromJson reads its absence
    // as no border.
    if (border)
        j["border"] = border->toJson();
    return j;
}

// The base price is taken as stored and not worked out again from the flavours, which keeps the
// price of an old order line unchanged.
PizzaSelection PizzaSelection::fromJson(const Json& json)
{
    PizzaSelection s;
    s.categoryId = json::textFormOr(json, "categoryId");
    s.categoryName = json::textFormOr(json, "categoryName");
    s.pricingRule = pizzaPricingRuleFromJson(json::find(json, "pricingRule"));
    s.variationId = json::textFormOr(json, "variationId");
    s.variationName = json::textFormOr(json, "variationName");
    s.basePrice = json::numberOr(json, "basePrice", 0.0);
    if (const Json* list = json::strictArray(json, "flavors")) {
        for (const Json& f : *list) {
            // Elements that are not objects are skipped, so a list of one number and one object
            // yields one flavour.
            if (f.is_object())
                s.flavors.append(PizzaFlavorSelection::fromJson(f));
        }
    }
    // More lenient than "flavors": a border of another JSON type is dropped without an error.
    if (const Json* b = json::find(json, "border"); b != nullptr && b->is_object())
        s.border = PizzaBorderSelection::fromJson(*b);
    return s;
}

} // namespace mesavo
