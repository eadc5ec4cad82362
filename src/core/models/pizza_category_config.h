#pragma once

#include "models/json_read.h"
#include "models/ordered_map.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo {

class AppLocalizations;

enum class PizzaPricingRule { highestFlavor, averageFlavor, fixedByVariation };

QString toStorage(PizzaPricingRule rule); // "highest_flavor", "average_flavor", "fixed_by_variation"
// Trimmed and lower-cased; anything unknown (none included) is highestFlavor.
PizzaPricingRule pizzaPricingRuleFromStorage(const std::optional<QString>& value);
PizzaPricingRule pizzaPricingRuleFromJson(const Json* value);
// The rule's name for people, in the given catalogue or in the interface language.
QString pizzaPricingRuleLabel(PizzaPricingRule rule, const AppLocalizations& l10n);
QString pizzaPricingRuleLabel(PizzaPricingRule rule);

// One pizza size.
struct PizzaVariation {
    QString id;
    QString name;
    int sortOrder = 0;
    double fixedPrice = 0; // the pizza price of this size under fixedByVariation
    int maxFlavorCount = 4; // 1..4
    bool active = true;

    Json toJson() const;
    static PizzaVariation fromJson(const Json& json);
    bool operator==(const PizzaVariation&) const = default;
};

// A flavour or a border: both are priced per size.
struct PizzaPricedOption {
    QString id;
    QString name;
    int sortOrder = 0;
    bool active = true;
    OrderedMap<QString, double> priceByVariationId;

    double priceForVariation(const QString& variationId) const { return priceByVariationId.value(variationId, 0.0); }
    Json toJson() const;
    bool operator==(const PizzaPricedOption&) const = default;
};

struct PizzaFlavor : PizzaPricedOption {
    PizzaFlavor copyWith(int newSortOrder) const;
    static PizzaFlavor fromJson(const Json& json);
};

struct PizzaBorderOption : PizzaPricedOption {
    PizzaBorderOption copyWith(int newSortOrder) const;
    static PizzaBorderOption fromJson(const Json& json);
};

// The sizes, flavours and borders of a pizza product and the rule that prices them.
struct PizzaCategoryConfig {
    QString baseProductName;
    PizzaPricingRule pricingRule = PizzaPricingRule::highestFlavor;
    QList<PizzaVariation> variations;
    QList<PizzaFlavor> flavors;
    QList<PizzaBorderOption> borders;
    QStringList additionalCategoryIds;

    // Four active sizes (broto, media, grande, familia) named in the given catalogue or the interface language.
    static PizzaCategoryConfig defaultConfig(const std::optional<QString>& baseProductName, const AppLocalizations& l10n);
    static PizzaCategoryConfig defaultConfig(const std::optional<QString>& baseProductName = std::nullopt);

    // The active entries sorted by sortOrder (stable).
    QList<PizzaVariation> activeVariations() const;
    QList<PizzaFlavor> activeFlavors() const;
    QList<PizzaBorderOption> activeBorders() const;
    // The first entry of the whole list with that id, active or not.
    std::optional<PizzaVariation> variationById(const QString& id) const;
    std::optional<PizzaFlavor> flavorById(const QString& id) const;
    std::optional<PizzaBorderOption> borderById(const QString& id) const;

    double resolveBasePrice(const QStringList& flavorIds, const QString& variationId) const;
    // The "from" price of menus: the smallest positive candidate, 0 when there is none.
    double startingPrice() const;
    double resolveBorderPrice(const std::optional<QString>& borderId, const QString& variationId) const;

    PizzaCategoryConfig copyWith(const QString& newBaseProductName) const;

    Json toJson() const;
    // Throws JsonReadError when a list holds another JSON type than an array. A missing base product name
    // takes the interface language's "Pizza".
    static PizzaCategoryConfig fromJson(const Json& json);

    bool operator==(const PizzaCategoryConfig&) const = default;
};

} // namespace mesavo
