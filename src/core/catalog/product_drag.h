#pragma once

#include "models/product.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo::catalog {

// A product dropped in a panel of the catalog workspace, put in the terms of the state's reorderProduct:
// the panel may be filtered by a search, hold products of a deleted category under "outros", or tie on
// sort orders, so its rows are not the category's positions. The positions are counted among the dragged
// product's own category by sort order (stored order breaking ties), the new one before removal.
struct ProductDragMove {
    QString categoryKey; // the dragged product's category id, "outros" when it has none
    int oldIndex = 0;
    int newIndex = 0;
    bool operator==(const ProductDragMove&) const = default;
};

class ProductDrag {
public:
    // fromRow: the dragged row of the panel; toRow: the drop position among the panel's rows counted with
    // the dragged row still in place (its row count: below the last row). None when nothing moves.
    static std::optional<ProductDragMove> move(const QList<Product>& allProducts, const QList<Product>& panelRows,
                                               int fromRow, int toRow);
};

} // namespace mesavo::catalog
