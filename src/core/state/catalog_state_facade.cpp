/*
 * Binds the facade to the stores and services it works on, puts saved categories back after a
 * temporary list, and saves categories before announcing a menu change. The two working paths
 * share m_catalog: one restores its category list from the copy kept aside, the other writes that
 * list out. The other operations end in throwNotBuiltYet, called with their own name.
 */
#include "state/catalog_state_facade.h"

namespace mesavo {

// Stores and services are bound by reference, and only the two callbacks are moved in. Members are
// initialized in the order the class declares them, which this list follows.
CatalogStateFacade::CatalogStateFacade(CatalogStateStore& catalog, OrdersStateStore& orders, RuntimeStateStore& runtime,
                                       TablesStateStore& tables, SharedPrefsCatalogPersistence& catalogPersistence,
                                       AppStatePreferencesService& preferences, AppStatePersistenceService& persistence,
                                       AppStateChangeCoordinator& coordinator, AppStateSyncService& sync,
                                       NotifyFunction notify, TraceFunction trace)
    : m_catalog(catalog), m_orders(orders), m_runtime(runtime), m_tables(tables),
      m_catalogPersistence(catalogPersistence), m_preferences(preferences), m_persistence(persistence),
      m_coordinator(coordinator), m_sync(sync), m_notify(std::move(notify)), m_trace(std::move(trace))
{
}

// The co_return makes the function using the macro a coroutine even though the throw comes first.
// The exception is therefore kept in the returned task and reaches whoever awaits it, not the code
// that merely makes the call.
#define MESAVO_NOT_BUILT(name)                                                                                       \
    throwNotBuiltYet(name);                                                                                          \
    co_return

QCoro::Task<> CatalogStateFacade::addCategory(QString, ProductionPrintDestination, std::optional<QString>, CategoryType)
{
    MESAVO_NOT_BUILT("addCategory");
}

QCoro::Task<> CatalogStateFacade::updateCategory(QString, QString, ProductionPrintDestination, std::optional<QString>,
                                                 CategoryType)
{
    MESAVO_NOT_BUILT("updateCategory");
}

QCoro::Task<> CatalogStateFacade::removeCategory(Category) { MESAVO_NOT_BUILT("removeCategory"); }
QCoro::Task<> CatalogStateFacade::undoLastDeletedCategory() { MESAVO_NOT_BUILT("undoLastDeletedCategory"); }
QCoro::Task<> CatalogStateFacade::reorderCategory(int, int) { MESAVO_NOT_BUILT("reorderCategory"); }
QCoro::Task<> CatalogStateFacade::addProduct(AddProductArgs) { MESAVO_NOT_BUILT("addProduct"); }
QCoro::Task<> CatalogStateFacade::updateProduct(Product, UpdateProductArgs) { MESAVO_NOT_BUILT("updateProduct"); }

QCoro::Task<std::optional<Product>> CatalogStateFacade::duplicateProduct(Product)
{
    // Written out because the macro's bare co_return does not fit a task that yields a value.
    throwNotBuiltYet("duplicateProduct");
    co_return std::nullopt;
}

QCoro::Task<> CatalogStateFacade::removeProduct(Product) { MESAVO_NOT_BUILT("removeProduct"); }
QCoro::Task<> CatalogStateFacade::reorderProduct(QString, int, int) { MESAVO_NOT_BUILT("reorderProduct"); }
QCoro::Task<> CatalogStateFacade::toggleProductActive(Product, bool) { MESAVO_NOT_BUILT("toggleProductActive"); }

QCoro::Task<> CatalogStateFacade::toggleProductStockTracking(Product, bool)
{
    MESAVO_NOT_BUILT("toggleProductStockTracking");
}

QCoro::Task<> CatalogStateFacade::adjustStock(Product, int) { MESAVO_NOT_BUILT("adjustStock"); }

#undef MESAVO_NOT_BUILT

// Not a coroutine, so the exception leaves the call itself, with no task to await.
bool CatalogStateFacade::hasProductOrderHistory(const Product&) const { throwNotBuiltYet("hasProductOrderHistory"); }

QList<PriceHistory> CatalogStateFacade::getProductPriceHistory(const QString&) const
{
    throwNotBuiltYet("getProductPriceHistory");
}

void CatalogStateFacade::injectTemporaryCategories(const QList<Category>&) { throwNotBuiltYet("injectTemporaryCategories"); }
void CatalogStateFacade::clearTemporaryCategories() { throwNotBuiltYet("clearTemporaryCategories"); }

void CatalogStateFacade::clearTemporaryCategoriesQuiet()
{
    // An empty optional means no list was set aside, so a repeated call does nothing and the
    // current categories stay.
    if (!m_catalog.categoriesBeforeInjection)
        return;
    // The copy must come before the reset, which destroys the saved list. Clearing the optional
    // afterwards marks the injection as over; left set, it would let a later call overwrite newer
    // categories with the old list.
    m_catalog.categories = *m_catalog.categoriesBeforeInjection;
    m_catalog.categoriesBeforeInjection.reset();
}

void CatalogStateFacade::persistCategoriesAndNotifyMenu()
{
    // The save call comes first, so if it throws, no menu change is announced.
    m_catalogPersistence.saveCategoryOrders(m_catalog.categories);
    // The coordinator is handed the callback and the sync service; the facade calls neither itself
    // here.
    m_coordinator.notifyMenuChange(m_notify, m_sync);
}

} // namespace mesavo
