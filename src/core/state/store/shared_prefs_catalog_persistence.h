#pragma once

#include "models/category.h"
#include "models/legacy_records.h"
#include "models/product.h"
#include "state/store/preference_store.h"

#include <QHash>
#include <QList>
#include <functional>
#include <optional>

namespace mesavo {

// One entry of "product_stock_map": the values that change often.
struct ProductPersistRecord {
    bool stockTracking = false;
    int stock = 0;
    int sortOrder = 0;
    bool active = true;
    ProductSaleMode saleMode = ProductSaleMode::unit;
    ProductKind kind = ProductKind::standard;
    std::optional<PizzaCategoryConfig> pizzaConfig;
    QStringList additionalCategoryIds;
    QStringList quickNotes;
    QString menuDescription;
    std::optional<QString> menuImagePath;
    QList<MenuProductBadge> menuBadges;
    bool highlightInMenu = false;
    int lowStockThreshold = 0;
};

struct PersistedOrderItem {
    QString productId;
    int quantity = 1;
    std::optional<QString> note;
};

// A legacy table order as stored in "orders_v1".
struct PersistedOrder {
    QString tableId;
    bool closed = false;
    QList<PersistedOrderItem> items;
    qint64 createdAtMs = 0;
};

struct CatalogBootstrapResult {
    QList<Category> categories;
    QList<Product> products;
};

// The catalog and the legacy tables and orders under their compact stored forms. Unreadable elements of the
// full lists and of the legacy lists are kept as stored and written back after the readable ones at the
// next save, so one bad element never shrinks what is stored.
struct LegacyOrdersBootstrapResult {
    QList<DiningTable> tables;
    QHash<QString, std::shared_ptr<Order>> orders; // table id → order
};

// Table orders of the first format from their stored form: a table is made for an order whose table is
// missing (its number parsed from the id without its letters "t"), and a line whose product is gone shows a
// placeholder product with the given name and price 0.
LegacyOrdersBootstrapResult rebuildLegacyOrders(const QList<DiningTable>& tables, const QList<PersistedOrder>& orders,
                                                const QList<Product>& products, const QString& placeholderName);

class SharedPrefsCatalogPersistence {
public:
    explicit SharedPrefsCatalogPersistence(PreferenceStore& store) : m_store(store) {}

    static Json productFullRecord(const Product& product);
    static Json productCompactRecord(const Product& product);
    static Json categoryFullRecord(const Category& category);
    // Throws JsonReadError for an element that cannot be read.
    static Product readFullProduct(const Json& json);
    static Category readFullCategory(const Json& json);

    void saveProducts(const QList<Product>& products);       // compact map, then the full list, one batch
    void addProductsToBatch(PreferenceBatch& batch, const QList<Product>& products);
    QHash<QString, ProductPersistRecord> loadProducts();       // stops at the first entry of a wrong type
    void saveCategoryOrders(const QList<Category>& categories); // order map, then the full list, one batch
    void addCategoryOrdersToBatch(PreferenceBatch& batch, const QList<Category>& categories);
    QHash<QString, int> loadCategoryOrders();
    std::optional<QList<Product>> loadFullProducts();
    std::optional<QList<Category>> loadFullCategories();

    void saveTables(const QList<DiningTable>& tables);
    void addTablesToBatch(PreferenceBatch& batch, const QList<DiningTable>& tables);
    std::optional<QList<DiningTable>> loadTables();
    void saveOrders(const QList<PersistedOrder>& orders);
    // The same write, added to a batch (the orders save lands with the generic orders).
    void addOrdersToBatch(PreferenceBatch& batch, const QList<PersistedOrder>& orders);
    std::optional<QList<PersistedOrder>> loadOrders();

    // Removes the catalog, stock switch and legacy keys; kept elements are dropped.
    void clearAll();
    // A restore's catalog and tables: the same writes without the kept elements, which the returned function
    // (called once the batch is committed) drops.
    std::function<void()> addReplacementToBatch(PreferenceBatch& batch, const QList<Category>& categories,
                                                const QList<Product>& products, const QList<DiningTable>& tables);

    // The start-up catalog: the stored lists (through the legacy pizza migration) when nothing is in
    // memory, else the in-memory products refreshed from the compact map; then the stored sort orders.
    CatalogBootstrapResult loadCatalog(const QList<Category>& categoriesInMemory, const QList<Product>& productsInMemory);

private:
    PreferenceStore& m_store;
};

} // namespace mesavo
