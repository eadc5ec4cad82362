/*
 * Checks the catalog's storage in preferences: full product and category lists, compact maps for
 * stock and category order, and the older table and order lists. Tests either seed raw text and
 * load it, or save through the persistence object and read the store directly. Loading and saving
 * share state, because elements that could not be read are remembered by the persistence object
 * and written back by its next save. The last test needs no store, as it rebuilds orders from
 * values in memory.
 */
#include "state/store/shared_prefs_catalog_persistence.h"

#include "state/store/preference_keys.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace mesavo {
namespace {

class CatalogPersistenceTest : public ::testing::Test {
protected:
    // Declaration order matters: the store opens a file inside dir, and persistence works on that
    // store.
    test::TempDataDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    SharedPrefsCatalogPersistence persistence{store};
};

Product product(const QString& id)
{
    Product p;
    p.id = id;
    p.name = QStringLiteral("Produto ") + id;
    p.price = 12.5;
    return p;
}

TEST_F(CatalogPersistenceTest, CompactEntryOmitsEmptyOptionalValues)
{
    // The compact form leaves out "mh" and "ls" when they hold nothing, while the full form writes
    // them as false and 0.
    const Json compact = SharedPrefsCatalogPersistence::productCompactRecord(product(QStringLiteral("p")));
    EXPECT_FALSE(compact.contains("mh"));
    EXPECT_FALSE(compact.contains("ls"));
    const Json full = SharedPrefsCatalogPersistence::productFullRecord(product(QStringLiteral("p")));
    EXPECT_EQ(full.at("mh"), false);
    EXPECT_EQ(full.at("ls"), 0);
}

TEST_F(CatalogPersistenceTest, CompactMapReadingRules)
{
    // The threshold "7" is accepted as text and read as 7. Entry c is valid but comes after the
    // bad b, so it is not loaded either.
    store.setString(prefkeys::productStockMap,
                    QStringLiteral(R"({"a":{"s":3,"ls":"7"},"b":{"s":"x"},"c":{"s":1}})"));
    const auto records = persistence.loadProducts();
    ASSERT_EQ(records.size(), 1); // reading stops at the entry of the wrong type
    EXPECT_EQ(records.value(QStringLiteral("a")).lowStockThreshold, 7);
    // Here a bad value costs only its own entry: "4" is read as 4, "x" is skipped, and c3 after it
    // is still read.
    store.setString(prefkeys::categoryOrderMap, QStringLiteral(R"({"c1":"4","c2":"x","c3":2})"));
    const auto orders = persistence.loadCategoryOrders();
    EXPECT_EQ(orders.value(QStringLiteral("c1")), 4);
    EXPECT_FALSE(orders.contains(QStringLiteral("c2")));
    EXPECT_EQ(orders.value(QStringLiteral("c3")), 2);
}

TEST_F(CatalogPersistenceTest, OneBadElementNeverShrinksTheStoredCatalog)
{
    // Product b has no price, and category k has the type 7, so each list loses one element on
    // load.
    store.setString(prefkeys::productsFull,
                    QStringLiteral(R"([{"id":"a","n":"A","pr":1.0},{"id":"b","n":"B"},{"id":"c","n":"C","pr":2}])"));
    store.setString(prefkeys::categoriesFull, QStringLiteral(R"([{"id":"k","n":"K","ty":7},{"id":"m","n":"M","ty":1}])"));
    auto catalog = persistence.loadCatalog({}, {});
    EXPECT_EQ(catalog.products.size(), 2);
    ASSERT_EQ(catalog.categories.size(), 1);
    EXPECT_EQ(catalog.categories[0].type, CategoryType::adicional);
    // Two products are passed in but three end up stored: a and c first, then the unread b
    // unchanged at index 2.
    persistence.saveProducts(catalog.products);
    persistence.saveCategoryOrders(catalog.categories);
    const auto products = json::parse(store.getString(prefkeys::productsFull)->toStdString());
    ASSERT_EQ(products->size(), 3u);
    EXPECT_EQ((*products)[2], Json::parse(R"({"id":"b","n":"B"})"));
    EXPECT_EQ(json::parse(store.getString(prefkeys::categoriesFull)->toStdString())->size(), 2u);
    // A reset drops the kept elements with everything else.
    persistence.clearAll();
    // The same persistence object is used on purpose: had clearAll left b remembered, this save
    // would write it back instead of an empty list.
    persistence.saveProducts({});
    EXPECT_EQ(store.getString(prefkeys::productsFull), QStringLiteral("[]"));
}

TEST_F(CatalogPersistenceTest, ProductsInMemoryAreRefreshedFromTheCompactMap)
{
    auto p = product(QStringLiteral("a"));
    p.stockTracking = true;
    p.stock = 9;
    persistence.saveProducts({p});
    auto inMemory = product(QStringLiteral("a"));
    inMemory.name = QStringLiteral("Nome em memoria");
    // For products already in memory the name stays as it is and the stock comes from the store,
    // so a gets 9. Product z has no stored entry and stays at 0.
    const auto catalog = persistence.loadCatalog({}, {inMemory, product(QStringLiteral("z"))});
    ASSERT_EQ(catalog.products.size(), 2);
    EXPECT_EQ(catalog.products[0].name, QStringLiteral("Nome em memoria"));
    EXPECT_EQ(catalog.products[0].stock, 9);
    EXPECT_EQ(catalog.products[1].stock, 0);
}

TEST_F(CatalogPersistenceTest, LegacyListsRoundTrip)
{
    persistence.saveTables({DiningTable{QStringLiteral("t12"), 12}});
    ASSERT_EQ(persistence.loadTables()->size(), 1);
    // The item's unset third value leaves no key behind, so only "p" and "q" are written for it.
    persistence.saveOrders({PersistedOrder{QStringLiteral("t12"), true, {PersistedOrderItem{QStringLiteral("p"), 2, std::nullopt}}, 1700000000000}});
    EXPECT_EQ(store.getString(prefkeys::legacyOrders),
              QStringLiteral(R"([{"t":"t12","c":true,"i":[{"p":"p","q":2}],"a":1700000000000}])"));
    const auto orders = *persistence.loadOrders();
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].items[0].quantity, 2);
}

TEST(LegacyOrdersTest, MissingTablesAndProducts)
{
    const QList<PersistedOrder> stored{
        PersistedOrder{QStringLiteral("t12"), false, {PersistedOrderItem{QStringLiteral("gone"), 2, std::nullopt}}, 0},
        PersistedOrder{QStringLiteral("abc"), true, {}, 0}};
    // With no tables given, they are made from the stored orders: "t12" yields the number 12, and
    // "abc", having no digits, yields 0. The product "gone" is not in the list, so its line gets
    // the fallback name and a price of 0.
    const auto result = rebuildLegacyOrders({}, stored, {product(QStringLiteral("p"))}, QStringLiteral("Item removido"));
    ASSERT_EQ(result.tables.size(), 2);
    EXPECT_EQ(result.tables[0].number, 12);
    EXPECT_EQ(result.tables[1].number, 0);
    const auto& line = result.orders.value(QStringLiteral("t12"))->items.at(0);
    EXPECT_EQ(line.product.name, QStringLiteral("Item removido"));
    EXPECT_EQ(line.product.price, 0);
    EXPECT_EQ(result.orders.value(QStringLiteral("abc"))->status, OrderStatus::closed);
}

} // namespace
} // namespace mesavo
