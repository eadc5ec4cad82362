#pragma once

#include "models/product.h"

#include <QString>

namespace mesavo::reports {

enum class TrendIndicator { up, down, stable };

// One product's sales in a period, labelled with its current catalog name and category.
struct ProductPerformance {
    enum class SortBy { quantity, revenue, name };

    QString productId;
    QString productName;
    QString categoryName;
    double quantity = 0; // units plus kilograms
    ProductSaleMode saleMode = ProductSaleMode::unit;
    double revenue = 0; // the lines' amounts with their additions; no fees or discounts
    double revenueShare = 0; // percent of the period's product revenue
    double averagePrice = 0;
    int lineCount = 0;

    QString toString() const;

    bool operator==(const ProductPerformance&) const = default;
};

} // namespace mesavo::reports
