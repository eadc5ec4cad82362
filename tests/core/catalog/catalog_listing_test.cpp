/*
 * Checks how the catalog listing turns products, categories, a search text and an optional
 * selected category into ordered groups, including products whose category is absent. Each result
 * of `CatalogListing::build` is flattened to strings such as `a:1,2,3`, so one comparison covers
 * group order, membership and product order. The later tests look at what those strings can't
 * show: the Outros record behind a group, the selection that survives the build, and the id used
 * for reordering.
 */
#include "catalog/catalog_listing.h"
#include "catalog_records.h"

#include <gtest/gtest.h>

namespace mesavo::catalog {
namespace {

using test::catalog_records::category;
using test::catalog_records::ids;
using test::catalog_records::product;

// Takes the group's key rather than its category's id, because the two differ for a deleted
// category: the key stays `gone` while the record is `outros`.
QStringList groupKeys(const CatalogListing::Result& r)
{
    QStringList keys;
    for (const auto& g : r.groups)
        keys.append(g.key + u':' + ids(g.products).join(u','));
    return keys;
}

TEST(CatalogListingTest, FiltersSortsAndGroups)
{
    // b is listed before a but sorts after it, 2 against 1, so an expected order of a, b can't
    // come from input order.
    const QList<Category> categories{category(QStringLiteral("b"), CategoryType::principal, 2),
                                     category(QStringLiteral("a"), CategoryType::principal, 1),
                                     category(QStringLiteral("empty"), CategoryType::principal, 0)};
    struct Case {
        const char* name;
        QList<Product> products;
        QString search;
        std::optional<QString> selected;
        QStringList groups;
    };
    const Case cases[] = {
        {"substring in lower case, no trimming",
         {product("1", "a", 0, "Xabcx"), product("2", "a", 1, "ABC burger"), product("3", "a", 2, "abc")},
         QStringLiteral("abc"),
         std::nullopt,
         {"a:1,2,3"}},
        {"a leading blank is part of the search",
         {product("1", "a", 0, "abc"), product("2", "a", 1, "x abc")},
         QStringLiteral(" abc"),
         std::nullopt,
         {"a:2"}},
        {"search and category together",
         {product("1", "a", 0, "pao"), product("2", "b", 0, "pao"), product("3", "a", 1, "suco")},
         QStringLiteral("pao"),
         QStringLiteral("a"),
         {"a:1"}},
        {"no category goes to Outros, ordered as 0",
         {product("1", "b"), product("2", std::nullopt), product("3", "a")},
         QString(),
         std::nullopt,
         {"outros:2", "a:3", "b:1"}},
        {"a deleted category keeps its id with the Outros record",
         {product("1", "gone"), product("2", "a")},
         QString(),
         std::nullopt,
         {"gone:1", "a:2"}},
        {"equal sort order falls back to the name, case-sensitive",
         {product("1", "a", 0, "banana"), product("2", "a", 0, "Banana"), product("3", "a", 0, "abacaxi")},
         QString(),
         std::nullopt,
         {"a:2,3,1"}},
        {"a category whose products are filtered out shows no group",
         {product("1", "a", 0, "suco"), product("2", "b", 0, "pao")},
         QStringLiteral("pao"),
         std::nullopt,
         {"b:2"}},
    };
    // With equal sort orders, names compare by character code: `Banana` (B is 66) precedes
    // `abacaxi` (a is 97), then comes `banana`, which gives a:2,3,1. A product without a category
    // ranks as 0, ahead of a (1) and b (2).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = CatalogListing::build(c.products, categories, c.search, c.selected);
        EXPECT_EQ(groupKeys(result), c.groups);
    }
}

TEST(CatalogListingTest, UnknownCategoriesShowTheOutrosRecord)
{
    const auto result = CatalogListing::build({product("1", "gone")}, {}, QString(), std::nullopt);
    ASSERT_EQ(result.groups.size(), 1);
    EXPECT_EQ(result.groups[0].category.id, QStringLiteral("outros"));
    EXPECT_EQ(result.groups[0].category.name, QStringLiteral("Outros"));
}

TEST(CatalogListingTest, AGoneSelectionIsDroppedWithinTheBuild)
{
    const QList<Product> products{product("1", "a"), product("2", "b")};
    const auto kept = CatalogListing::build(products, {category("a"), category("b")}, QString(), QStringLiteral("a"));
    EXPECT_EQ(kept.selectedCategoryId, QStringLiteral("a"));
    EXPECT_EQ(groupKeys(kept), QStringList{"a:1"});
    // Once category a is missing, its selection no longer filters: product 1 is grouped under a
    // and product 2 under b. Had the filter stayed, there would be a single group.
    const auto dropped = CatalogListing::build(products, {category("b")}, QString(), QStringLiteral("a"));
    EXPECT_FALSE(dropped.selectedCategoryId.has_value());
    EXPECT_EQ(groupKeys(dropped).size(), 2);
}

// The Outros key gives an empty optional while an ordinary id passes through unchanged, so a
// caller has to test the result before using it as an id.
TEST(CatalogListingTest, ReorderOfOutrosNamesNoCategory)
{
    EXPECT_FALSE(CatalogListing::reorderCategoryId(QStringLiteral("outros")).has_value());
    EXPECT_EQ(CatalogListing::reorderCategoryId(QStringLiteral("a")), QStringLiteral("a"));
}

} // namespace
} // namespace mesavo::catalog
