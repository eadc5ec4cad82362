/*
 * Turns flat product and category lists into the ordered groups of a catalog page. build first
 * settles which selection still holds, then takes the products from filterAndSort, splits them by
 * key and orders the groups by their category's sort order. Nothing is kept between calls.
 */
#include "catalog/catalog_listing.h"

#include <QHash>
#include <algorithm>

namespace mesavo::catalog {

Category CatalogListing::otherCategory()
{
    Category c;
    c.id = kOtherKey;
    c.name = QStringLiteral("Outros");
    c.sortOrder = 0;
    c.type = CategoryType::principal;
    c.productionDestination = ProductionPrintDestination::kitchen;
    return c;
}

QList<Product> CatalogListing::filterAndSort(const QList<Product>& products, const QString& search,
                                             const std::optional<QString>& selectedCategoryId)
{
    const QString needle = search.toLower();
    QList<Product> kept;
    for (const Product& p : products) {
        if (!needle.isEmpty() && !p.name.toLower().contains(needle))
            continue;
        // With a selection set, a product without a category is dropped too, since an empty
        // optional never equals a filled one.
        if (selectedCategoryId && p.categoryId != selectedCategoryId)
            continue;
        kept.append(p);
    }
    // A missing category id compares as empty text, so those products come first; full ties keep
    // their input order.
    std::stable_sort(kept.begin(), kept.end(), [](const Product& a, const Product& b) {
        const int byCategory = QString::compare(a.categoryId.value_or(QString()), b.categoryId.value_or(QString()));
        if (byCategory != 0)
            return byCategory < 0;
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        return QString::compare(a.name, b.name) < 0;
    });
    return kept;
}

CatalogListing::Result CatalogListing::build(const QList<Product>& products, const QList<Category>& categories,
                                             const QString& search, const std::optional<QString>& selectedCategoryId)
{
    // Holds pointers into the caller's list, so nothing may outlive it; for a repeated id the last
    // category wins.
    QHash<QString, const Category*> byId;
    for (const Category& c : categories)
        byId.insert(c.id, &c);

    Result result;
    result.selectedCategoryId = selectedCategoryId;
    // Without this reset a deleted category would filter out every product that no longer names
    // it, instead of listing all categories.
    if (selectedCategoryId && !byId.contains(*selectedCategoryId))
        result.selectedCategoryId.reset();

    QList<DesktopCatalogGroup> groups;
    QHash<QString, qsizetype> indexOfKey;
    for (const Product& p : filterAndSort(products, search, result.selectedCategoryId)) {
        const QString key = p.categoryId && !p.categoryId->isEmpty() ? *p.categoryId : kOtherKey;
        auto found = indexOfKey.constFind(key);
        if (found == indexOfKey.constEnd()) {
            DesktopCatalogGroup group;
            group.key = key;
            const auto category = byId.constFind(key);
            // An id with no matching category keeps its own key and group but borrows the
            // otherCategory record.
            group.category = key != kOtherKey && category != byId.constEnd() ? **category : otherCategory();
            found = indexOfKey.insert(key, groups.size());
            groups.append(std::move(group));
        }
        groups[*found].products.append(p);
    }
    // Stability matters: groups with sort orders 2, 0, 0 come out 0, 0, 2, the two zeros still in
    // category id order.
    std::stable_sort(groups.begin(), groups.end(), [](const DesktopCatalogGroup& a, const DesktopCatalogGroup& b) {
        return a.category.sortOrder < b.category.sortOrder;
    });
    result.groups = std::move(groups);
    return result;
}

std::optional<QString> CatalogListing::reorderCategoryId(const QString& groupKey)
{
    if (groupKey == kOtherKey)
        return std::nullopt;
    return groupKey;
}

} // namespace mesavo::catalog
