/*
 * Checks how typed limits for negative stock are read, and how a drag inside a catalog panel
 * becomes a move within the category's full order. The drag test builds a listing, finds the
 * panel, turns two of its rows into a ProductDragMove and replays that move through
 * applyProductMove. Panel rows and category positions drift apart when a search hides products or
 * sort orders tie, so the final order is compared and not the indices alone.
 */
#include "catalog/catalog_listing.h"
#include "catalog/product_drag.h"
#include "catalog/stock_limits.h"

#include "catalog_records.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

namespace mesavo::catalog {
namespace {

TEST(StockLimits, FloorParsers)
{
    struct Case {
        QString text;
        std::optional<int> unit;
        std::optional<int> grams;
    };
    // The sign is optional and the result is zero or below: "50" and "-50" both give -50. As
    // kilograms the same text gives grams, rounded: 0,0004 kg is 0.4 g and becomes 0. The range is
    // symmetric, so 2147483648 is refused although its negative would fit an int.
    const Case cases[] = {
        {QStringLiteral("50"), -50, -50000},
        {QStringLiteral(" -50 "), -50, -50000},
        {QStringLiteral("0"), 0, 0},
        {QStringLiteral("2,5"), std::nullopt, -2500},
        {QStringLiteral("-2.5"), std::nullopt, -2500},
        {QStringLiteral("0,0004"), std::nullopt, 0},
        {QStringLiteral("abc"), std::nullopt, std::nullopt},
        {QString(), std::nullopt, std::nullopt},
        {QStringLiteral("99999999999"), std::nullopt, std::nullopt}, // does not fit an int, nor as grams
        {QStringLiteral("2147483648"), std::nullopt, std::nullopt},
        {QStringLiteral("-2147483647"), -2147483647, std::nullopt},
        {QStringLiteral("inf"), std::nullopt, std::nullopt},
        {QStringLiteral("nan"), std::nullopt, std::nullopt},
        {QStringLiteral("2147483,647"), std::nullopt, -2147483647},
        {QStringLiteral("2147483,648"), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(StockLimits::parseNegativeIntLimit(c.text), c.unit);
        EXPECT_EQ(StockLimits::parseNegativeKgLimit(c.text), c.grams);
    }
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    // The field shows kilograms with the minus sign kept and no trailing zeros.
    EXPECT_EQ(StockLimits::weightFloorFieldText(-1000, *l10n), QStringLiteral("-1"));
    EXPECT_EQ(StockLimits::weightFloorFieldText(-500, *l10n), QStringLiteral("-0,5"));
    EXPECT_EQ(StockLimits::weightFloorFieldText(-2500, *l10n), QStringLiteral("-2,5"));
}

// What the state's reorderProduct does with the indices, to check where the dragged product lands.
QStringList applyProductMove(QList<Product> all, const ProductDragMove& move)
{
    // Compared as optionals below, so an empty result would select the products that have no
    // category.
    const std::optional<QString> category = CatalogListing::reorderCategoryId(move.categoryKey);
    QList<Product> ordered;
    for (const auto& p : all)
        if (p.categoryId == category)
            ordered.append(p);
    // The sort must be stable: with sort orders 0, 0, 0, 0 the stored order decides, and an index
    // has one meaning only then.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Product& a, const Product& b) { return a.sortOrder < b.sortOrder; });
    const Product moved = ordered.takeAt(move.oldIndex);
    // newIndex names a gap in the list before the removal, so a target behind the product shifts
    // down by one. Moving a from 0 to 3 leaves b, c, d and inserts at 2: b, c, a, d.
    ordered.insert(move.newIndex > move.oldIndex ? move.newIndex - 1 : move.newIndex, moved);
    return test::catalog_records::ids(ordered);
}

TEST(ProductDrag, IndicesFromTheDroppedProductsWhateverThePanelShows)
{
    using test::catalog_records::category;
    using test::catalog_records::product;
    struct Case {
        const char* name;
        QString search;
        QList<int> sortOrders; // of a, b, c, d in category "lanches", stored in that order
        bool deletedCategory;  // the products' category is gone: they show under "outros"
        QString dragged;
        QString before; // dropped before it; empty: below the panel's last row
        QStringList expected; // the category's order afterwards
    };
    // In the last case the sort orders 1, 0, 1, 0 put the category in the order b, d, a, c; a
    // dropped before b then gives a, b, d, c.
    const Case cases[] = {
        {"plain", QString(), {0, 1, 2, 3}, false, QStringLiteral("a"), QStringLiteral("d"),
         {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")}},
        {"during a search", QStringLiteral("x"), {0, 1, 2, 3}, false, QStringLiteral("d"), QStringLiteral("b"),
         {QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("c")}},
        {"below a filtered panel's end", QStringLiteral("x"), {0, 1, 2, 3}, false, QStringLiteral("b"), QString(),
         {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("b")}},
        {"tied sort orders", QString(), {0, 0, 0, 0}, false, QStringLiteral("c"), QStringLiteral("a"),
         {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}},
        {"deleted category", QString(), {3, 2, 1, 0}, true, QStringLiteral("d"), QString(),
         {QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("d")}},
        {"search in a deleted category with ties", QStringLiteral("x"), {1, 0, 1, 0}, true, QStringLiteral("a"),
         QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("c")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // a, b and d match the search "x"; c does not. A product without a category has a panel of its own.
        const QStringList names{QStringLiteral("xa"), QStringLiteral("xb"), QStringLiteral("c"), QStringLiteral("xd")};
        QList<Product> all;
        for (int i = 0; i < 4; ++i)
            all.append(product(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}[i],
                               QStringLiteral("lanches"), c.sortOrders[i], names[i]));
        // This product matches the search as well, but it must not count among the positions of
        // "lanches".
        all.append(product(QStringLiteral("loose"), std::nullopt, 0, QStringLiteral("xloose")));
        QList<Category> categories;
        if (!c.deletedCategory)
            categories.append(category(QStringLiteral("lanches")));
        const auto listing = CatalogListing::build(all, categories, c.search, std::nullopt);
        // Looked up by key, because the key still holds the products' own category id when the
        // category record is gone.
        const auto group = std::find_if(listing.groups.begin(), listing.groups.end(),
                                        [&](const DesktopCatalogGroup& g) { return g.key == QStringLiteral("lanches"); });
        ASSERT_NE(group, listing.groups.end());
        // A deleted category's panel stands on the fallback record: its id is no category to reorder in.
        EXPECT_EQ(group->category.id, c.deletedCategory ? CatalogListing::kOtherKey : QStringLiteral("lanches"));
        const QStringList rows = test::catalog_records::ids(group->products);
        const int from = int(rows.indexOf(c.dragged));
        // Both numbers count visible rows. Under the search the panel shows a, b, d, so dropping b
        // below the end is 1 to 3 here but 1 to 4 in the full category.
        const int to = c.before.isEmpty() ? int(rows.size()) : int(rows.indexOf(c.before));
        ASSERT_GE(from, 0);
        ASSERT_GE(to, 0);
        const auto move = ProductDrag::move(all, group->products, from, to);
        ASSERT_TRUE(move);
        EXPECT_EQ(move->categoryKey, QStringLiteral("lanches"));
        EXPECT_EQ(applyProductMove(all, *move), c.expected);
        // The panel's own row numbers, handed on as they are, move another product or another category
        // (the fault this guards against); only the plain panel matches the category's order.
        const ProductDragMove raw{group->category.id, from, to};
        // The key is compared first, so a panel on the fallback record does not reach takeAt with
        // an index its shorter list may lack.
        const bool rawRight = raw.categoryKey == QStringLiteral("lanches") && applyProductMove(all, raw) == c.expected;
        EXPECT_EQ(rawRight, QLatin1String(c.name) == QLatin1String("plain"));
    }
}

TEST(ProductDrag, NoMoveInPlaceAndTheCatchAllKeyForProductsWithoutCategory)
{
    using test::catalog_records::product;
    const QList<Product> all{product(QStringLiteral("a"), std::nullopt, 0), product(QStringLiteral("b"), std::nullopt, 1),
                             product(QStringLiteral("c"), std::nullopt, 2)};
    // Gaps 1 and 2 are the two edges of row 1, so dropping there changes nothing. Row 3 does not
    // exist in a list of three.
    EXPECT_FALSE(ProductDrag::move(all, all, 1, 1));
    EXPECT_FALSE(ProductDrag::move(all, all, 1, 2));
    EXPECT_FALSE(ProductDrag::move(all, all, 3, 0));
    const auto move = ProductDrag::move(all, all, 0, 3);
    ASSERT_TRUE(move);
    // The new index 3 is the gap behind the last product and is not reduced for the removal.
    EXPECT_EQ(*move, (ProductDragMove{QStringLiteral("outros"), 0, 3}));
}

} // namespace
} // namespace mesavo::catalog
