#include "catalog/product_drag.h"

#include "catalog/catalog_listing.h"

#include <algorithm>

namespace mesavo::catalog {

std::optional<ProductDragMove> ProductDrag::move(const QList<Product>& allProducts, const QList<Product>& panelRows,
                                                 int fromRow, int toRow)
{
    if (fromRow < 0 || fromRow >= panelRows.size() || toRow < 0 || toRow > panelRows.size())
        return std::nullopt;
    const Product& dragged = panelRows.at(fromRow);
    QList<Product> ordered;
    for (const Product& p : allProducts)
        if (p.categoryId == dragged.categoryId)
            ordered.append(p);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Product& a, const Product& b) { return a.sortOrder < b.sortOrder; });
    const auto positionOf = [&ordered](const QString& id) -> int {
        for (int i = 0; i < ordered.size(); ++i)
            if (ordered[i].id == id)
                return i;
        return -1;
    };
    const int oldIndex = positionOf(dragged.id);
    if (oldIndex < 0)
        return std::nullopt;
    // The first row of the same category at or below the drop lands after the dragged one; else one past
    // the last such row above it (a filtered panel's end is not the category's end).
    int newIndex = -1;
    for (int row = toRow; row < panelRows.size() && newIndex < 0; ++row)
        if (row != fromRow)
            newIndex = positionOf(panelRows[row].id);
    for (int row = toRow - 1; row >= 0 && newIndex < 0; --row)
        if (row != fromRow)
            if (const int at = positionOf(panelRows[row].id); at >= 0)
                newIndex = at + 1;
    if (newIndex < 0 || newIndex == oldIndex || newIndex == oldIndex + 1)
        return std::nullopt;
    return ProductDragMove{dragged.categoryId.value_or(CatalogListing::kOtherKey), oldIndex, newIndex};
}

} // namespace mesavo::catalog
