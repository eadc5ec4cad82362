#pragma once

#include "models/json_read.h"
#include "models/pizza_category_config.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo {

class AppLocalizations;

enum class ProductSaleMode { unit, weight };
enum class ProductKind { standard, pizza };
enum class ProductionPrintDestination { kitchen, beverages, none };
enum class MenuProductBadge { bestSeller, newItem, promotion, vegetarian, spicy, servesTwo };

QString toStorage(ProductSaleMode mode);   // "unit", "weight"
QString toStorage(ProductKind kind);       // "standard", "pizza"
QString toStorage(ProductionPrintDestination destination); // "kitchen", "beverages", "none"
QString toStorage(MenuProductBadge badge); // "bestSeller", ...

// Trimmed and lower-cased; "weight" is weight, anything else (none included) unit.
ProductSaleMode productSaleModeFromStorage(const std::optional<QString>& value);
// Trimmed and lower-cased; "pizza" and the legacy "pizza_base" are pizza, anything else standard.
ProductKind productKindFromStorage(const std::optional<QString>& value);
// Exact text: "beverages" and "none" give those, anything else (none included) kitchen.
ProductionPrintDestination productionPrintDestinationFromStorage(const std::optional<QString>& value);
// Exact stored form; anything else bestSeller.
MenuProductBadge menuProductBadgeFromStorage(const std::optional<QString>& value);

// The same readers applied to a JSON value's text form (absent and null give none).
ProductSaleMode productSaleModeFromJson(const Json* value);
ProductKind productKindFromJson(const Json* value);
ProductionPrintDestination productionPrintDestinationFromJson(const Json* value);
MenuProductBadge menuProductBadgeFromJson(const Json* value);

// A catalog product. Immutable by convention: changes go through copyWith.
struct Product {
    QString id;
    QString name;
    double price = 0; // per unit, or per kilogram for weighed products
    ProductSaleMode saleMode = ProductSaleMode::unit;
    ProductKind kind = ProductKind::standard;
    std::optional<PizzaCategoryConfig> pizzaConfig;
    std::optional<QString> categoryId;
    bool stockTracking = false;
    int stock = 0; // units; grams for weighed products
    int lowStockThreshold = 0; // 0 = no threshold
    int sortOrder = 0;
    bool active = true;
    QStringList additionalCategoryIds;
    QStringList quickNotes;
    std::optional<QString> menuDescription;
    std::optional<QString> menuImagePath;
    QList<MenuProductBadge> menuBadges;
    bool highlightInMenu = false;

    // Pizzas never track stock.
    bool canUseStockTracking() const { return kind != ProductKind::pizza; }

    // Only these fields change; a given pizza configuration replaces the old one, none keeps it.
    struct Changes {
        std::optional<bool> active;
        std::optional<QStringList> additionalCategoryIds;
        std::optional<ProductKind> kind;
        std::optional<int> lowStockThreshold;
        std::optional<PizzaCategoryConfig> pizzaConfig;
        std::optional<double> price;
        std::optional<int> sortOrder;
        std::optional<int> stock;
        std::optional<bool> stockTracking;
    };
    Product copyWith(const Changes& changes) const;

    // The long form sent to waiter terminals and kept in backups.
    Json toJson() const;
    // None for an object without "id"; throws JsonReadError for a non-text "name" or a badge list of another
    // JSON type. The legacy pizza migration is the caller's next step after reading a whole list.
    static std::optional<Product> fromJson(const Json& json);

    bool operator==(const Product&) const = default;
};

// Kilograms to stock grams, halves away from zero.
int weightKgToStockGrams(double kilograms);
// What adding a line takes from stock: units, or grams of the weight (of the quantity taken as kilograms
// when no weight is given).
int stockDeltaForOrderItem(int quantity, ProductSaleMode saleMode, std::optional<double> weightKg);
// The kilogram label of grams / 1000 ("1,5 kg"), in the given catalogue or the interface language.
QString formatWeightStockGrams(int grams, const AppLocalizations& l10n);
QString formatWeightStockGrams(int grams);

} // namespace mesavo
