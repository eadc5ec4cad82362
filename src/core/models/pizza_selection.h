#pragma once

#include "models/json_read.h"
#include "models/pizza_category_config.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo {

class AppLocalizations;

struct PizzaFlavorSelection {
    QString flavorId;
    QString name;
    double fraction = 1; // share of the pizza
    double price = 0;    // the flavour's price for the chosen size

    Json toJson() const;
    static PizzaFlavorSelection fromJson(const Json& json);
    bool operator==(const PizzaFlavorSelection&) const = default;
};

struct PizzaBorderSelection {
    QString borderId;
    QString name;
    double price = 0;

    Json toJson() const;
    static PizzaBorderSelection fromJson(const Json& json);
    bool operator==(const PizzaBorderSelection&) const = default;
};

// The pizza of an order line, with its prices frozen when it was composed.
struct PizzaSelection {
    QString categoryId;
    QString categoryName;
    PizzaPricingRule pricingRule = PizzaPricingRule::highestFlavor;
    QString variationId;
    QString variationName;
    double basePrice = 0;
    QList<PizzaFlavorSelection> flavors;
    std::optional<PizzaBorderSelection> border;

    // The base price plus the border; flavour prices and fractions do not enter it.
    double totalPrice() const { return basePrice + (border ? border->price : 0.0); }
    // "Grande | 1/2 Calabresa | 2/2 Mussarela | Borda Catupiry"; the one-argument forms use the interface language.
    QString summary(const AppLocalizations& l10n) const;
    QString summary() const;
    QStringList detailLines(const AppLocalizations& l10n) const;
    QStringList detailLines() const;

    Json toJson() const;
    // Throws JsonReadError when "flavors" is neither an array nor null.
    static PizzaSelection fromJson(const Json& json);
    bool operator==(const PizzaSelection&) const = default;
};

// "Inteira" for a single flavour, otherwise "2/3" style positions (index from 0).
QString formatPizzaFlavorPosition(int index, int count, const AppLocalizations& l10n);
QString formatPizzaFlavorPosition(int index, int count);

} // namespace mesavo
