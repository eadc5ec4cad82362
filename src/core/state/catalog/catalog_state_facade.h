/*
 * Declares the facade through which catalog changes are made: categories, products, stock and a
 * temporary category list shown in place of the saved one. The lists themselves live in
 * CatalogStateStore, which the facade reaches through a reference, as it does the orders, runtime
 * and tables stores. Changes to categories and products are coroutines to be awaited, while the
 * queries and the temporary-category calls are plain functions. A product edit travels in an
 * argument struct, with full values for an add and optional ones for an update. Undo data for a
 * removed category is split between the store's snapshot and the private fields here.
 */
#pragma once

#include "state/app_state_change_coordinator.h"
#include "state/app_state_persistence_service.h"
#include "state/app_state_providers.h"
#include "state/catalog/catalog_state_store.h"
#include "state/store/global_settings.h"
#include "state/orders/orders_state_store.h"
#include "state/runtime_state_store.h"
#include "state/store/shared_prefs_catalog_persistence.h"
#include "state/orders/tables_state_store.h"

#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// Categories, products, stock and the temporarily injected categories.
class CatalogStateFacade {
public:
    // Each field but the name, text lists and optionals has an explicit default, so a product
    // given just a name and a price starts active, of standard kind, sold by unit and without
    // stock tracking. Designated initializers must follow declaration order, so moving a field can
    // stop a caller from compiling.
    struct AddProductArgs {
        bool active = true;
        QStringList additionalCategoryIds;
        std::optional<QString> categoryId;
        bool highlightInMenu = false;
        ProductKind kind = ProductKind::standard;
        int lowStockThreshold = 0;
        QList<MenuProductBadge> menuBadges;
        std::optional<QString> menuDescription;
        std::optional<QString> menuImagePath;
        QString name;
        std::optional<PizzaCategoryConfig> pizzaConfig;
        double price = 0;
        QStringList quickNotes;
        ProductSaleMode saleMode = ProductSaleMode::unit;
        int stock = 0;
        bool stockTracking = false;
    };
    // An absent value keeps the product's.
    struct UpdateProductArgs {
        // The optionals keep "set to zero" apart from "leave alone": a price or stock of 0 is a
        // change to 0, while an unset one is no change.
        std::optional<QString> name;
        std::optional<double> price;
        std::optional<ProductSaleMode> saleMode;
        std::optional<ProductKind> kind;
        std::optional<PizzaCategoryConfig> pizzaConfig;
        std::optional<QString> categoryId;
        std::optional<int> lowStockThreshold;
        std::optional<bool> active;
        std::optional<QStringList> additionalCategoryIds;
        std::optional<QStringList> quickNotes;
        std::optional<QString> menuDescription;
        std::optional<QString> menuImagePath;
        // An absent menuImagePath already means keep, so taking the image away needs this separate
        // flag.
        bool clearMenuImagePath = false;
        std::optional<QList<MenuProductBadge>> menuBadges;
        std::optional<bool> highlightInMenu;
        std::optional<int> stock;
        std::optional<bool> stockTracking;
    };

    CatalogStateFacade(CatalogStateStore& catalog, OrdersStateStore& orders, RuntimeStateStore& runtime,
                       TablesStateStore& tables, SharedPrefsCatalogPersistence& catalogPersistence,
                       AppStatePreferencesService& preferences, AppStatePersistenceService& persistence,
                       AppStateChangeCoordinator& coordinator, AppStateSyncService& sync, NotifyFunction notify,
                       TraceFunction trace);

    // Coroutine parameters are taken by value because the frame then holds its own copies; a
    // reference could dangle once the caller's arguments are gone and the coroutine resumes.
    QCoro::Task<> addCategory(QString name, ProductionPrintDestination destination,
                              std::optional<QString> productionSectorId, CategoryType type);
    QCoro::Task<> updateCategory(QString categoryId, QString name, ProductionPrintDestination destination,
                                 std::optional<QString> productionSectorId, CategoryType type);
    QCoro::Task<> removeCategory(Category category);
    QCoro::Task<> undoLastDeletedCategory();
    QCoro::Task<> reorderCategory(int oldIndex, int newIndex);
    QCoro::Task<> addProduct(AddProductArgs args);
    QCoro::Task<> updateProduct(Product product, UpdateProductArgs args);
    // The result may hold no product, so check it before use.
    QCoro::Task<std::optional<Product>> duplicateProduct(Product product);
    QCoro::Task<> removeProduct(Product product);
    QCoro::Task<> reorderProduct(QString categoryId, int oldIndex, int newIndex);
    QCoro::Task<> toggleProductActive(Product product, bool active);
    QCoro::Task<> toggleProductStockTracking(Product product, bool enabled);
    QCoro::Task<> adjustStock(Product product, int amount);
    bool hasProductOrderHistory(const Product& product) const;
    QList<PriceHistory> getProductPriceHistory(const QString& productId) const;
    void injectTemporaryCategories(const QList<Category>& categories);
    void clearTemporaryCategories();
    // Puts the saved categories back without notifying (disposal).
    void clearTemporaryCategoriesQuiet();

    // Saves the categories, then the menu fan-out.
    void persistCategoriesAndNotifyMenu();

    // How long a removed category can be brought back.
    static constexpr std::chrono::seconds kUndoWindow{8};

private:
    // Names the product by id rather than by pointer, because product records are replaced whole
    // and a pointer would not follow the replacement.
    struct RemovedLink {
        QString productId;
        qsizetype position = 0;
    };

    void validateCompatibility(const std::optional<QString>& categoryId, ProductKind kind) const;
    const Category* findCategory(const std::optional<QString>& id) const;
    int nextProductOrder(const std::optional<QString>& categoryId) const;
    int nextCategoryOrder() const;
    // The new price comes before the old one. Both are doubles, so the compiler will not notice
    // swapped arguments.
    void registerPriceChange(const QString& productId, double newPrice, double oldPrice);
    void renumberCategories();
    void forgetDeletedCategory();
    // The real categories: while temporary ones are shown, those kept aside.
    const QList<Category>& categoriesToStore() const;
    void saveProductsLogged();
    void saveCategoriesLogged();
    void notifyMenuChange();
    // Change notification, products save, menu change.
    void productsChanged();

    // These are borrowed references: the objects behind them must outlive the facade and any of
    // its coroutines still running. They also make the facade impossible to reassign.
    CatalogStateStore& m_catalog;
    OrdersStateStore& m_orders;
    RuntimeStateStore& m_runtime;
    TablesStateStore& m_tables;
    SharedPrefsCatalogPersistence& m_catalogPersistence;
    AppStatePreferencesService& m_preferences;
    AppStatePersistenceService& m_persistence;
    AppStateChangeCoordinator& m_coordinator;
    AppStateSyncService& m_sync;
    // The two callbacks are held by value, moved in by the constructor, so the caller need not
    // keep its own.
    NotifyFunction m_notify;
    TraceFunction m_trace;
    // When the last removal happened, and the additional-category links it took from remaining products.
    LocalDateTime m_lastDeletedAt;
    QList<RemovedLink> m_lastDeletedLinks;
};

} // namespace mesavo
