#pragma once

#include "models/category.h"
#include "models/product.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo::catalog {

// One category of the catalog page with its listed products, in display order. key is the product's
// category id, or "outros" for products without one.
struct DesktopCatalogGroup {
    QString key;
    Category category;
    QList<Product> products;
};

// What the catalog page lists: the filter, the sort and the grouping by category.
class CatalogListing {
public:
    static inline const QString kOtherKey = QStringLiteral("outros");

    // The stand-alone record of products without a usable category; never stored.
    static Category otherCategory();

    // Kept: the name holds the search (lower case, no trimming) and the category is the selected one.
    // Sorted by category id, sort order, then name, in code-unit order.
    static QList<Product> filterAndSort(const QList<Product>& products, const QString& search,
                                        const std::optional<QString>& selectedCategoryId);

    struct Result {
        QList<DesktopCatalogGroup> groups;
        // The selection as the build used it: dropped when its category is gone.
        std::optional<QString> selectedCategoryId;
    };
    static Result build(const QList<Product>& products, const QList<Category>& categories, const QString& search,
                        const std::optional<QString>& selectedCategoryId);

    // The category a group's reorder names: none for "outros".
    static std::optional<QString> reorderCategoryId(const QString& groupKey);
};

} // namespace mesavo::catalog
