/*
 * Keeps a pizza category's sizes, flavors and borders, reads and writes them as JSON, and works
 * out prices from them. Flavors and borders hold a price per size under the size's id, so pricing
 * looks up the entry first and then its price for that id. The configured rule decides how several
 * flavors make one base price; the border price is resolved separately. Small templates do the
 * list work for the different entry types.
 */
#include "models/pizza_category_config.h"

#include "models/catalogue_access.h"

#include <algorithm>

namespace mesavo {

QString toStorage(PizzaPricingRule rule)
{
    switch (rule) {
    case PizzaPricingRule::averageFlavor:
        return QStringLiteral("average_flavor");
    case PizzaPricingRule::fixedByVariation:
        return QStringLiteral("fixed_by_variation");
    case PizzaPricingRule::highestFlavor:
        break;
    }
    // The default rule leaves the switch and ends here, so a value outside the enum is also stored
    // as the highest-flavor rule.
    return QStringLiteral("highest_flavor");
}

PizzaPricingRule pizzaPricingRuleFromStorage(const std::optional<QString>& value)
{
    if (!value)
        return PizzaPricingRule::highestFlavor;
    // Case and outer spaces are ignored, so " Average_Flavor " still matches. A text that is not
    // recognized gives the same rule as no text, and the configuration stays readable.
    const QString v = value->trimmed().toLower();
    if (v == u"average_flavor")
        return PizzaPricingRule::averageFlavor;
    if (v == u"fixed_by_variation")
        return PizzaPricingRule::fixedByVariation;
    return PizzaPricingRule::highestFlavor;
}

PizzaPricingRule pizzaPricingRuleFromJson(const Json* value)
{
    return pizzaPricingRuleFromStorage(json::textForm(value));
}

QString pizzaPricingRuleLabel(PizzaPricingRule rule, const AppLocalizations& l10n)
{
    switch (rule) {
    case PizzaPricingRule::averageFlavor:
        return l10n.uiRegraMediaSabores();
    case PizzaPricingRule::fixedByVariation:
        return l10n.uiRegraPrecoFixoPorTamanho();
    case PizzaPricingRule::highestFlavor:
        break;
    }
    return l10n.uiRegraMaiorValor();
}

QString pizzaPricingRuleLabel(PizzaPricingRule rule)
{
    return pizzaPricingRuleLabel(rule, *catalogue::interfaceLanguage());
}

// --- entries ---

namespace {

// Fills the fields that flavors and borders share, so both are read by the same rules. An option
// counts as active unless its flag says otherwise.
void readOption(PizzaPricedOption& out, const Json& json)
{
    out.id = json::textFormOr(json, "id");
    out.name = json::textFormOr(json, "name");
    out.sortOrder = json::clampToInt(json::integerOr(json, "sortOrder", 0));
    out.active = json::notFalse(json, "active");
    if (const Json* prices = json::find(json, "priceByVariationId"); prices != nullptr && prices->is_object()) {
        // A price that is not a number is kept as 0 under its size id, so one bad value does not
        // cost the option its other prices.
        for (auto it = prices->begin(); it != prices->end(); ++it)
            out.priceByVariationId.insert(json::fromUtf8(it.key()), json::isNumber(&it.value()) ? it.value().get<double>() : 0.0);
    }
}

template <typename T>
QList<T> readEntries(const Json& json, std::string_view key)
{
    QList<T> out;
    if (const Json* array = json::strictArray(json, key)) {
        for (const Json& element : *array) {
            // An element that is not an object is skipped and the rest keep their order. Errors
            // raised while reading an object are not caught here.
            if (element.is_object())
                out.append(T::fromJson(element));
        }
    }
    return out;
}

template <typename T>
Json writeEntries(const QList<T>& entries)
{
    Json out = Json::array();
    for (const T& e : entries)
        out.push_back(e.toJson());
    return out;
}

template <typename T>
QList<T> activeSorted(const QList<T>& entries)
{
    QList<T> out;
    for (const T& e : entries) {
        if (e.active)
            out.append(e);
    }
    // The sort must be stable so that entries with equal sortOrder keep their stored order: A(1),
    // B(0), C(1) becomes B, A, C. It works on copies, so the configuration itself is not
    // reordered.
    std::stable_sort(out.begin(), out.end(), [](const T& a, const T& b) { return a.sortOrder < b.sortOrder; });
    return out;
}

// Returns a copy of the first match, so with duplicate ids the later entries are never reached.
// Inactive entries are found too, unlike in the active lists.
template <typename T>
std::optional<T> firstById(const QList<T>& entries, const QString& id)
{
    for (const T& e : entries) {
        if (e.id == id)
            return e;
    }
    return std::nullopt;
}

} // namespace

Json PizzaVariation::toJson() const
{
    Json j = Json::object();
    j["id"] = json::text(id);
    j["name"] = json::text(name);
    j["sortOrder"] = sortOrder;
    j["fixedPrice"] = json::real(fixedPrice);
    j["maxFlavorCount"] = maxFlavorCount;
    j["active"] = active;
    return j;
}

PizzaVariation PizzaVariation::fromJson(const Json& json)
{
    PizzaVariation v;
    v.id = json::textFormOr(json, "id");
    v.name = json::textFormOr(json, "name");
    v.sortOrder = json::clampToInt(json::integerOr(json, "sortOrder", 0));
    v.fixedPrice = json::numberOr(json, "fixedPrice", 0.0);
    const qint64 maxFlavors = json::truncatedInteger(json, "maxFlavorCount").value_or(4);
    // Clamped as a 64-bit value before it is narrowed, so a huge number cannot wrap around. A
    // stored 0 becomes 1, 9 becomes 4, and a missing count is 4.
    v.maxFlavorCount = static_cast<int>(std::clamp<qint64>(maxFlavors, 1, 4));
    v.active = json::notFalse(json, "active");
    return v;
}

Json PizzaPricedOption::toJson() const
{
    Json j = Json::object();
    j["id"] = json::text(id);
    j["name"] = json::text(name);
    j["sortOrder"] = sortOrder;
    j["active"] = active;
    Json prices = Json::object();
    for (const auto& [variationId, price] : priceByVariationId)
        prices[json::utf8(variationId)] = json::real(price);
    j["priceByVariationId"] = std::move(prices);
    return j;
}

PizzaFlavor PizzaFlavor::copyWith(int newSortOrder) const
{
    PizzaFlavor copy = *this;
    copy.sortOrder = newSortOrder;
    return copy;
}

PizzaFlavor PizzaFlavor::fromJson(const Json& json)
{
    PizzaFlavor f;
    readOption(f, json);
    return f;
}

PizzaBorderOption PizzaBorderOption::copyWith(int newSortOrder) const
{
    PizzaBorderOption copy = *this;
    copy.sortOrder = newSortOrder;
    return copy;
}

PizzaBorderOption PizzaBorderOption::fromJson(const Json& json)
{
    PizzaBorderOption b;
    readOption(b, json);
    return b;
}

// --- configuration ---

PizzaCategoryConfig PizzaCategoryConfig::defaultConfig(const std::optional<QString>& baseProductName,
                                                       const AppLocalizations& l10n)
{
    PizzaCategoryConfig config;
    config.baseProductName = baseProductName.value_or(l10n.uiPizza());
    config.pricingRule = PizzaPricingRule::highestFlavor;
    // The ids stay the same in every language and only the names are translated. Option prices are
    // stored under these ids, so changing one would cut existing prices off from their size.
    const std::pair<const char*, QString> sizes[] = {
        {"broto", l10n.uiTamanhoBroto()},
        {"media", l10n.uiTamanhoMedia()},
        {"grande", l10n.uiTamanhoGrande()},
        {"familia", l10n.uiTamanhoFamilia()},
    };
    int order = 0;
    // Sizes get sortOrder 0 to 3 in the order listed. Their price of 0 means that startingPrice
    // passes over them until a real one is entered.
    for (const auto& [id, name] : sizes)
        config.variations.append(PizzaVariation{QString::fromLatin1(id), name, order++, 0.0, 4, true});
    return config;
}

PizzaCategoryConfig PizzaCategoryConfig::defaultConfig(const std::optional<QString>& baseProductName)
{
    return defaultConfig(baseProductName, *catalogue::interfaceLanguage());
}

QList<PizzaVariation> PizzaCategoryConfig::activeVariations() const { return activeSorted(variations); }
QList<PizzaFlavor> PizzaCategoryConfig::activeFlavors() const { return activeSorted(flavors); }
QList<PizzaBorderOption> PizzaCategoryConfig::activeBorders() const { return activeSorted(borders); }

std::optional<PizzaVariation> PizzaCategoryConfig::variationById(const QString& id) const { return firstById(variations, id); }
std::optional<PizzaFlavor> PizzaCategoryConfig::flavorById(const QString& id) const { return firstById(flavors, id); }
std::optional<PizzaBorderOption> PizzaCategoryConfig::borderById(const QString& id) const { return firstById(borders, id); }

// Looks up each chosen flavor's price for the size and joins them by the rule: 40 and 50 give 50
// by highest flavor and 45 by average. An id listed twice counts twice in the average. No flavors
// or an unknown size gives 0.
double PizzaCategoryConfig::resolveBasePrice(const QStringList& flavorIds, const QString& variationId) const
{
    if (flavorIds.isEmpty())
        return 0;
    const std::optional<PizzaVariation> size = variationById(variationId);
    if (!size)
        return 0;
    // Returns before the flavors are looked up, so under this rule their ids need not exist,
    // though the list must not be empty.
    if (pricingRule == PizzaPricingRule::fixedByVariation)
        return size->fixedPrice;
    double highest = 0;
    double sum = 0;
    int count = 0;
    for (const QString& flavorId : flavorIds) {
        const std::optional<PizzaFlavor> flavor = flavorById(flavorId);
        // An unknown flavor is left out of the divisor as well: 40, 50 and a missing one still
        // average 45, not 30.
        if (!flavor)
            continue;
        const double price = flavor->priceForVariation(variationId);
        highest = count == 0 ? price : std::max(highest, price);
        sum += price;
        ++count;
    }
    if (count == 0)
        return 0;
    return pricingRule == PizzaPricingRule::averageFlavor ? sum / count : highest;
}

// Finds the lowest price above 0 among active sizes, using the sizes' own prices or the active
// flavors' prices, as the rule demands. Single flavors are enough to check: when all prices are
// above 0, neither the average nor the highest of several is below the cheapest of them.
double PizzaCategoryConfig::startingPrice() const
{
    const QList<PizzaVariation> sizes = activeVariations();
    if (sizes.isEmpty())
        return 0;
    std::optional<double> lowest;
    const auto consider = [&lowest](double candidate) {
        // A price of 0 is passed over, so 0, 35 and 30 give 30. If nothing qualifies, the result
        // is 0.
        if (candidate > 0 && (!lowest || candidate < *lowest))
            lowest = candidate;
    };
    if (pricingRule == PizzaPricingRule::fixedByVariation) {
        for (const PizzaVariation& size : sizes)
            consider(size.fixedPrice);
    } else {
        const QList<PizzaFlavor> active = activeFlavors();
        for (const PizzaVariation& size : sizes) {
            for (const PizzaFlavor& flavor : active)
                consider(flavor.priceForVariation(size.id));
        }
    }
    return lowest.value_or(0.0);
}

double PizzaCategoryConfig::resolveBorderPrice(const std::optional<QString>& borderId, const QString& variationId) const
{
    // No border, an empty id and an unknown id all cost 0, so a caller cannot tell them apart by
    // price. A border that is inactive but still listed keeps its price.
    if (!borderId || borderId->isEmpty())
        return 0;
    const std::optional<PizzaBorderOption> border = borderById(*borderId);
    return border ? border->priceForVariation(variationId) : 0.0;
}

PizzaCategoryConfig PizzaCategoryConfig::copyWith(const QString& newBaseProductName) const
{
    PizzaCategoryConfig copy = *this;
    copy.baseProductName = newBaseProductName;
    return copy;
}

Json PizzaCategoryConfig::toJson() const
{
    Json j = Json::object();
    j["baseProductName"] = json::text(baseProductName);
    j["pricingRule"] = json::text(toStorage(pricingRule));
    j["variations"] = writeEntries(variations);
    j["flavors"] = writeEntries(flavors);
    j["borders"] = writeEntries(borders);
    j["additionalCategoryIds"] = json::textArray(additionalCategoryIds);
    return j;
}

PizzaCategoryConfig PizzaCategoryConfig::fromJson(const Json& json)
{
    PizzaCategoryConfig config;
    const std::optional<QString> name = json::optionalTextForm(json, "baseProductName");
    // A missing name takes the word of the interface language at the time of reading. toJson then
    // writes it as ordinary text, so after a save it no longer follows a language change.
    config.baseProductName = name ? *name : catalogue::interfaceLanguage()->uiPizza();
    config.pricingRule = pizzaPricingRuleFromJson(json::find(json, "pricingRule"));
    config.variations = readEntries<PizzaVariation>(json, "variations");
    config.flavors = readEntries<PizzaFlavor>(json, "flavors");
    config.borders = readEntries<PizzaBorderOption>(json, "borders");
    config.additionalCategoryIds = json::textElements(json::strictArray(json, "additionalCategoryIds"));
    return config;
}

} // namespace mesavo
