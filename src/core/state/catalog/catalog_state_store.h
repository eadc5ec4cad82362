#pragma once

#include "models/category.h"
#include "models/price_history.h"
#include "models/product.h"
#include "models/production_sector.h"

#include <QList>
#include <QTimer>
#include <memory>
#include <optional>

namespace mesavo {

// What a category removal took away, kept for its undo.
struct DeletedCategorySnapshot {
    Category category;
    int index = 0;
    QList<Product> products; // the products as they were before the removal changed them
};

// The catalog in memory. Products and categories are immutable records replaced whole, so the lists are
// handed out live. The saved lists are what temporarily injected categories and sectors replaced.
struct CatalogStateStore {
    QList<Category> categories;
    QList<Product> products;
    QList<PriceHistory> priceHistory;
    QList<ProductionSector> productionSectors;
    std::optional<QList<Category>> categoriesBeforeInjection;
    std::optional<QList<ProductionSector>> sectorsBeforeInjection;
    std::optional<QList<Product>> productsBeforeInjection;
    // What a save writes: the desktop's own products while a host's menu is shown.
    const QList<Product>& productsToStore() const { return productsBeforeInjection ? *productsBeforeInjection : products; }
    std::optional<DeletedCategorySnapshot> lastDeletedCategory;
    std::unique_ptr<QTimer> lastDeletedCategoryUndoTimer;
};

} // namespace mesavo
