#pragma once

#include "models/json_read.h"
#include "models/pizza_category_config.h"
#include "models/product.h"

#include <QString>
#include <optional>

namespace mesavo {

// Stored by index: 0, 1, 2.
enum class CategoryType { principal, adicional, pizza };

int toStorage(CategoryType type);
// By index; an unknown index is principal.
CategoryType categoryTypeFromStorage(std::optional<qint64> index);

// A catalog category. Immutable by convention: changes go through copyWith.
struct Category {
    QString id;
    QString name;
    int sortOrder = 0;
    CategoryType type = CategoryType::principal;
    ProductionPrintDestination productionDestination = ProductionPrintDestination::kitchen;
    std::optional<QString> productionSectorId;
    // What pizza categories held before pizza products carried their own configuration.
    std::optional<PizzaCategoryConfig> pizzaConfig;

    // The sector id, else the destination's stored form; the default sectors carry those ids.
    QString effectiveProductionSectorId() const;

    struct Changes {
        std::optional<QString> name;
        std::optional<ProductionPrintDestination> productionDestination;
        std::optional<QString> productionSectorId;
        std::optional<int> sortOrder;
        std::optional<CategoryType> type;
    };
    Category copyWith(const Changes& changes) const;

    // The long form; the pizza configuration is not part of it.
    Json toJson() const;

    bool operator==(const Category&) const = default;
};

} // namespace mesavo
