/*
 * Edits the in-memory catalog of categories and products, then announces and stores each edit. A
 * typical edit checks its input, changes the lists in the shared catalog store, notifies
 * listeners, queues a background save and reports a menu change. Refusals are thrown as StateError
 * before the catalog is touched, and an unknown id usually ends the call quietly. Deleting a
 * category keeps one snapshot that can be undone for a limited time. While temporary categories
 * are injected, the own list is kept aside and remains the one that is saved.
 */
#include "state/catalog/catalog_state_facade.h"

#include "l10n/app_localizations.h"
#include "models/catalogue_access.h"
#include "models/clock.h"
#include "state/app_state_sync_service.h"
#include "state/orders/order_history.h"
#include "state/orders/orders_state_store.h"
#include "state/state_error.h"

#include <algorithm>

namespace mesavo {

namespace {
constexpr int kMaxStock = 1000000000;

// The list convention of drag-and-drop: the new index is given before the removal.
template <typename T>
bool moveItem(QList<T>& list, int oldIndex, int newIndex)
{
    if (oldIndex < 0 || oldIndex >= list.size())
        return false;
    // Taking the item out shifts everything after it down by one. In [A, B, C], moving index 0 to
    // 2 gives target 1, so A lands before C: [B, A, C].
    int target = newIndex > oldIndex ? newIndex - 1 : newIndex;
    const T moved = list.takeAt(oldIndex);
    // The clamp runs on the shortened list, so a new index past the end puts the item last and a
    // negative one puts it first. Only a bad old index is refused.
    target = std::clamp(target, 0, int(list.size()));
    list.insert(target, moved);
    return true;
}

// The product fields whose allowed values depend on the kind. Adding and updating both take them
// from normalizeFields, so the two paths apply the same rules.
struct NormalizedFields {
    ProductSaleMode saleMode;
    std::optional<PizzaCategoryConfig> pizzaConfig;
    bool stockTracking;
    int stock;
    int lowStockThreshold;
    QStringList additionalCategoryIds;
    QStringList quickNotes;
};

NormalizedFields normalizeFields(ProductKind kind, const QString& name, ProductSaleMode saleMode,
                                 const std::optional<PizzaCategoryConfig>& pizzaConfig, bool stockTracking, int stock,
                                 int lowStockThreshold, const QStringList& additionalCategoryIds,
                                 const QStringList& quickNotes)
{
    // A pizza is sold by unit, has no stock tracking and takes its additional categories from its
    // config. The sale mode, stock values and additional categories passed in are ignored, and
    // without a config a default is built from the name.
    if (kind == ProductKind::pizza) {
        const auto config = pizzaConfig ? *pizzaConfig : PizzaCategoryConfig::defaultConfig(name);
        return {ProductSaleMode::unit, config, false, 0, 0, config.additionalCategoryIds, quickNotes};
    }
    // Other kinds never keep a pizza config, even if one was passed in.
    return {saleMode, std::nullopt, stockTracking, stock, lowStockThreshold, additionalCategoryIds, quickNotes};
}
} // namespace

// The stores and services are held by the facade and shared with other code, so the lists can
// change between two calls. Methods therefore look entries up again by id.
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

// ---------------------------------------------------------------- shared

const Category* CatalogStateFacade::findCategory(const std::optional<QString>& id) const
{
    // No id and an unknown id both give null. The pointer refers into the category list, so it
    // must not be kept across a change to that list.
    if (!id)
        return nullptr;
    for (const auto& category : m_catalog.categories)
        if (category.id == *id)
            return &category;
    return nullptr;
}

void CatalogStateFacade::validateCompatibility(const std::optional<QString>& categoryId, ProductKind kind) const
{
    // A product without a category, or with an id that matches none, passes. Otherwise the rule
    // holds both ways: pizza categories take only pizzas, and pizzas go only into pizza
    // categories.
    const Category* category = findCategory(categoryId);
    if (!category)
        return;
    if (category->type == CategoryType::pizza && kind != ProductKind::pizza)
        throw StateError(QStringLiteral("Categorias de pizza aceitam apenas produtos do tipo pizza."));
    if (kind == ProductKind::pizza && category->type != CategoryType::pizza)
        throw StateError(QStringLiteral("Produto pizza so pode ficar em categorias do tipo pizza."));
}

int CatalogStateFacade::nextProductOrder(const std::optional<QString>& categoryId) const
{
    // Uses the highest order plus one, not the count, because removals leave gaps: orders 0, 1 and
    // 4 give 5, while a category with no products gives 0. Comparing optionals makes products
    // without a category a group of their own.
    int next = 0;
    for (const auto& product : m_catalog.products)
        if (product.categoryId == categoryId)
            next = std::max(next, product.sortOrder + 1);
    return next;
}

int CatalogStateFacade::nextCategoryOrder() const
{
    int next = 0;
    for (const auto& category : m_catalog.categories)
        next = std::max(next, category.sortOrder + 1);
    return next;
}

// The list position decides the order and sortOrder follows it. Call this after inserting,
// removing or moving a category, before saving.
void CatalogStateFacade::renumberCategories()
{
    for (int i = 0; i < m_catalog.categories.size(); ++i)
        m_catalog.categories[i].sortOrder = i;
}

const QList<Category>& CatalogStateFacade::categoriesToStore() const
{
    // During an injection the live list is the temporary one, so saving it would overwrite the own
    // categories in storage.
    return m_catalog.categoriesBeforeInjection ? *m_catalog.categoriesBeforeInjection : m_catalog.categories;
}

void CatalogStateFacade::saveProductsLogged()
{
    // The lambda captures only this and picks the list when it runs, so the save writes the
    // catalog as it is at that moment.
    m_sync.saveInBackground(QStringLiteral("produtos"),
                            [this] { m_catalogPersistence.saveProducts(m_catalog.productsToStore()); });
}

void CatalogStateFacade::saveCategoriesLogged()
{
    m_sync.saveInBackground(QStringLiteral("categorias"),
                            [this] { m_catalogPersistence.saveCategoryOrders(categoriesToStore()); });
}

void CatalogStateFacade::notifyMenuChange() { m_coordinator.notifyMenuChange(m_notify, m_sync); }

void CatalogStateFacade::productsChanged()
{
    // Expects the product list to be in its final state already, since listeners are told first,
    // before the save and the menu change.
    m_notify();
    saveProductsLogged();
    notifyMenuChange();
}

void CatalogStateFacade::registerPriceChange(const QString& productId, double newPrice, double oldPrice)
{
    // Adds to the history without touching the product. The caller passes the old price because it
    // records the change before writing the new one.
    PriceHistory entry;
    entry.id = QString::number(Clock::currentEpochMilliseconds());
    entry.productId = productId;
    entry.oldPrice = oldPrice;
    entry.newPrice = newPrice;
    entry.changedAt = Clock::now();
    m_catalog.priceHistory.append(entry);
    m_sync.saveInBackground(QStringLiteral("historico de precos"),
                            [this] { m_preferences.savePriceHistory(m_catalog.priceHistory); });
}

void CatalogStateFacade::persistCategoriesAndNotifyMenu()
{
    // Saves directly instead of through the background service, so an exception from the save
    // reaches the caller and the menu change is then not reported.
    m_catalogPersistence.saveCategoryOrders(categoriesToStore());
    notifyMenuChange();
}

// ---------------------------------------------------------------- categories

QCoro::Task<> CatalogStateFacade::addCategory(QString name, ProductionPrintDestination destination,
                                              std::optional<QString> productionSectorId, CategoryType type)
{
    Category category;
    // The count alone would repeat after a removal, so the time in milliseconds is added. With
    // three categories the new id starts with "c4_".
    category.id = QStringLiteral("c%1_%2").arg(m_catalog.categories.size() + 1).arg(Clock::currentEpochMilliseconds());
    category.name = name;
    category.sortOrder = nextCategoryOrder();
    category.type = type;
    category.productionDestination = destination;
    category.productionSectorId = productionSectorId;
    m_catalog.categories.append(category);
    m_notify();
    saveCategoriesLogged();
    notifyMenuChange();
    co_return;
}

QCoro::Task<> CatalogStateFacade::updateCategory(QString categoryId, QString name, ProductionPrintDestination destination,
                                                 std::optional<QString> productionSectorId, CategoryType type)
{
    auto it = std::find_if(m_catalog.categories.begin(), m_catalog.categories.end(),
                           [&](const Category& c) { return c.id == categoryId; });
    if (it == m_catalog.categories.end())
        co_return;
    if (it->type != type) {
        // The type is fixed while any product uses the category, as its main or as an additional
        // one, since a switch would break the pizza rule for those products. Other fields can
        // still change.
        for (const auto& product : m_catalog.products)
            if (product.categoryId == categoryId || product.additionalCategoryIds.contains(categoryId))
                throw StateError(catalogue::systemLocale()->categoryTypeCannotChange());
    }
    // Only the listed fields are replaced, so the id and the sort order stay as they were.
    Category::Changes changes;
    changes.name = name;
    changes.productionDestination = destination;
    changes.productionSectorId = productionSectorId;
    changes.type = type;
    *it = it->copyWith(changes);
    m_notify();
    saveCategoriesLogged();
    notifyMenuChange();
}

// Ends the undo, whether it was used, expired or replaced by a newer deletion. Timer, snapshot and
// links go together, so an old timer cannot later wipe a newer snapshot.
void CatalogStateFacade::forgetDeletedCategory()
{
    if (m_catalog.lastDeletedCategoryUndoTimer)
        m_catalog.lastDeletedCategoryUndoTimer->stop();
    m_catalog.lastDeletedCategory.reset();
    m_lastDeletedLinks.clear();
}

QCoro::Task<> CatalogStateFacade::removeCategory(Category category)
{
    // The search goes by id, so an outdated copy from the caller still finds its entry. With no
    // match the distance equals the list size, which the next check catches.
    const auto index = std::find_if(m_catalog.categories.cbegin(), m_catalog.categories.cend(),
                                    [&](const Category& c) { return c.id == category.id; })
                       - m_catalog.categories.cbegin();
    if (index >= m_catalog.categories.size())
        co_return;
    const Category removed = m_catalog.categories.takeAt(index);

    QList<Product> removedProducts;
    QList<RemovedLink> links;
    QList<Product> kept;
    // Products whose main category is this one leave the catalog with it. Those that only list it
    // as additional stay and lose the link, and its position is noted so that undo can put it
    // back.
    for (const auto& product : m_catalog.products) {
        if (product.categoryId == removed.id) {
            removedProducts.append(product);
            continue;
        }
        Product copy = product;
        const auto position = copy.additionalCategoryIds.indexOf(removed.id);
        if (position >= 0) {
            copy.additionalCategoryIds.removeAt(position);
            links.append({copy.id, position});
        }
        kept.append(copy);
    }
    m_catalog.products = kept;

    // Only one deletion can be undone at a time. The previous one must be cleared before the new
    // snapshot is stored, because this call would erase the new one too.
    forgetDeletedCategory();
    m_catalog.lastDeletedCategory = DeletedCategorySnapshot{removed, int(index), removedProducts};
    m_lastDeletedLinks = links;
    m_lastDeletedAt = Clock::now();
    // The timer is created at the first deletion and reused afterwards, so its signal is connected
    // just once. Starting it again begins a full window for the newest deletion.
    if (!m_catalog.lastDeletedCategoryUndoTimer) {
        m_catalog.lastDeletedCategoryUndoTimer = std::make_unique<QTimer>();
        m_catalog.lastDeletedCategoryUndoTimer->setSingleShot(true);
        QObject::connect(m_catalog.lastDeletedCategoryUndoTimer.get(), &QTimer::timeout,
                         [this] { forgetDeletedCategory(); });
    }
    m_catalog.lastDeletedCategoryUndoTimer->start(std::chrono::milliseconds(kUndoWindow));

    renumberCategories();
    m_notify();
    saveCategoriesLogged();
    saveProductsLogged();
    notifyMenuChange();
}

QCoro::Task<> CatalogStateFacade::undoLastDeletedCategory()
{
    if (!m_catalog.lastDeletedCategory)
        co_return;
    // The window is measured on the core clock too, so a late undo does nothing even before the timer ran.
    if (Clock::now().toEpochMicroseconds() - m_lastDeletedAt.toEpochMicroseconds()
        >= std::chrono::duration_cast<std::chrono::microseconds>(kUndoWindow).count()) {
        forgetDeletedCategory();
        co_return;
    }
    // Both copies must be taken before forgetDeletedCategory, which clears the originals.
    const DeletedCategorySnapshot snapshot = *m_catalog.lastDeletedCategory;
    const QList<RemovedLink> links = m_lastDeletedLinks;
    forgetDeletedCategory();

    // Categories may have been removed since the deletion. If the index was 4 and only two
    // categories remain, the category goes in at 2, the end.
    const int at = std::clamp(snapshot.index, 0, int(m_catalog.categories.size()));
    m_catalog.categories.insert(at, snapshot.category);
    renumberCategories();
    // Products that listed the category among their additional ones get it back where it was.
    for (const auto& link : links) {
        for (auto& product : m_catalog.products) {
            // A product that already lists the category again is skipped, so the id is not added
            // twice.
            if (product.id != link.productId || product.additionalCategoryIds.contains(snapshot.category.id))
                continue;
            // The list may have become shorter since: a noted position of 2 with one id left
            // becomes 1.
            product.additionalCategoryIds.insert(std::min(link.position, product.additionalCategoryIds.size()),
                                                 snapshot.category.id);
        }
    }
    // The products go to the end of the list but keep their sortOrder, which is what
    // reorderProduct sorts by.
    m_catalog.products.append(snapshot.products);
    m_notify();
    saveCategoriesLogged();
    saveProductsLogged();
    notifyMenuChange();
}

QCoro::Task<> CatalogStateFacade::reorderCategory(int oldIndex, int newIndex)
{
    // An invalid old index ends the call before anything is renumbered, saved or announced.
    if (!moveItem(m_catalog.categories, oldIndex, newIndex))
        co_return;
    renumberCategories();
    m_notify();
    saveCategoriesLogged();
    notifyMenuChange();
}

void CatalogStateFacade::injectTemporaryCategories(const QList<Category>& categories)
{
    // Only the first injection stores the own list. A second one replaces the temporary categories
    // and leaves that copy alone. Listeners are notified, but nothing is saved.
    if (!m_catalog.categoriesBeforeInjection)
        m_catalog.categoriesBeforeInjection = m_catalog.categories;
    m_catalog.categories = categories;
    m_notify();
}

void CatalogStateFacade::clearTemporaryCategories()
{
    if (!m_catalog.categoriesBeforeInjection)
        return;
    // The quiet variant does the restoring, and this one adds the notification. AppState uses the
    // quiet one when it clears the whole temporary menu.
    clearTemporaryCategoriesQuiet();
    m_notify();
}

void CatalogStateFacade::clearTemporaryCategoriesQuiet()
{
    if (!m_catalog.categoriesBeforeInjection)
        return;
    m_catalog.categories = *m_catalog.categoriesBeforeInjection;
    m_catalog.categoriesBeforeInjection.reset();
}

// ---------------------------------------------------------------- products

QCoro::Task<> CatalogStateFacade::addProduct(AddProductArgs args)
{
    const QString id =
        QStringLiteral("p%1_%2").arg(m_catalog.products.size() + 1).arg(Clock::currentEpochMilliseconds());
    // Checked before anything is appended, so a refused product leaves the catalog unchanged.
    validateCompatibility(args.categoryId, args.kind);
    const auto fields = normalizeFields(args.kind, args.name, args.saleMode, args.pizzaConfig, args.stockTracking,
                                        args.stock, args.lowStockThreshold, args.additionalCategoryIds, args.quickNotes);
    Product product;
    product.id = id;
    product.name = args.name;
    product.price = args.price;
    product.saleMode = fields.saleMode;
    product.kind = args.kind;
    product.pizzaConfig = fields.pizzaConfig;
    product.categoryId = args.categoryId;
    product.stockTracking = fields.stockTracking;
    product.stock = fields.stock;
    product.lowStockThreshold = fields.lowStockThreshold;
    // The new product goes last in its main category.
    product.sortOrder = nextProductOrder(args.categoryId);
    product.active = args.active;
    product.additionalCategoryIds = fields.additionalCategoryIds;
    product.quickNotes = fields.quickNotes;
    product.menuDescription = args.menuDescription;
    product.menuImagePath = args.menuImagePath;
    product.menuBadges = args.menuBadges;
    product.highlightInMenu = args.highlightInMenu;
    m_catalog.products.append(product);
    productsChanged();
    co_return;
}

QCoro::Task<> CatalogStateFacade::updateProduct(Product product, UpdateProductArgs args)
{
    // Merges the arguments over the catalog's entry: an unset argument keeps the current value.
    // QCoro hands an exception thrown in here to whoever awaits the task, so a caller has to await
    // it to learn of a refusal.
    const auto it = std::find_if(m_catalog.products.cbegin(), m_catalog.products.cend(),
                                 [&](const Product& p) { return p.id == product.id; });
    if (it == m_catalog.products.cend())
        co_return;
    // The caller's copy may predate sales and other edits: what it does not change comes from the catalog.
    const Product current = *it;
    const ProductKind kind = args.kind.value_or(current.kind);
    const ProductSaleMode saleMode = args.saleMode.value_or(current.saleMode);
    // Past order lines hold quantities in the old mode, so a product with history keeps it. The
    // history is searched only when the mode really differs.
    if (saleMode != current.saleMode && hasProductOrderHistory(current))
        throw StateError(catalogue::systemLocale()->errorUnsafeChangeSaleMode());
    const std::optional<QString> categoryId = args.categoryId ? args.categoryId : current.categoryId;
    int sortOrder = current.sortOrder;
    validateCompatibility(categoryId, kind);
    // A move also needs both categories to be of the same type, which is checked only when both
    // are found. The product then goes to the end of the new category, while without a move it
    // keeps its order.
    if (categoryId != current.categoryId) {
        const Category* oldCategory = findCategory(current.categoryId);
        const Category* newCategory = findCategory(categoryId);
        if (oldCategory && newCategory && oldCategory->type != newCategory->type)
            throw StateError(
                QStringLiteral("Categoria incompativel: so e possivel trocar para categoria do mesmo tipo."));
        sortOrder = nextProductOrder(categoryId);
    }
    // Every refusal is behind us: from here the product changes.
    if (args.price && *args.price != current.price)
        registerPriceChange(current.id, *args.price, current.price);

    // Starting from the catalog's entry carries over every field that has no argument here, the id
    // among them.
    Product next = current;
    next.name = args.name.value_or(current.name);
    next.price = args.price.value_or(current.price);
    next.kind = kind;
    next.categoryId = categoryId;
    next.sortOrder = sortOrder;
    next.active = args.active.value_or(current.active);
    next.menuDescription = args.menuDescription ? args.menuDescription : current.menuDescription;
    // The clear flag wins over a new path. It is needed because an unset path means keep the
    // image.
    next.menuImagePath = args.clearMenuImagePath ? std::nullopt
                         : args.menuImagePath    ? args.menuImagePath
                                                 : current.menuImagePath;
    next.menuBadges = args.menuBadges.value_or(current.menuBadges);
    next.highlightInMenu = args.highlightInMenu.value_or(current.highlightInMenu);
    // Normalizing comes after merging, so it sees the final kind and name. Changing a product to
    // pizza therefore resets its stock to 0 and turns tracking off, even if the arguments say
    // otherwise.
    const auto fields = normalizeFields(kind, next.name, saleMode, args.pizzaConfig ? args.pizzaConfig : current.pizzaConfig,
                                        args.stockTracking.value_or(current.stockTracking),
                                        args.stock.value_or(current.stock),
                                        args.lowStockThreshold.value_or(current.lowStockThreshold),
                                        args.additionalCategoryIds.value_or(current.additionalCategoryIds),
                                        args.quickNotes.value_or(current.quickNotes));
    next.saleMode = fields.saleMode;
    next.pizzaConfig = fields.pizzaConfig;
    next.stockTracking = fields.stockTracking;
    next.stock = fields.stock;
    next.lowStockThreshold = fields.lowStockThreshold;
    next.additionalCategoryIds = fields.additionalCategoryIds;
    next.quickNotes = fields.quickNotes;

    for (auto& p : m_catalog.products)
        if (p.id == next.id)
            p = next;
    productsChanged();
}

QCoro::Task<std::optional<Product>> CatalogStateFacade::duplicateProduct(Product product)
{
    const auto it = std::find_if(m_catalog.products.cbegin(), m_catalog.products.cend(),
                                 [&](const Product& p) { return p.id == product.id; });
    if (it == m_catalog.products.cend())
        co_return std::nullopt;
    Product copy = *it; // the catalog's, not a copy that may predate sales
    // The copy needs its own id, since lookups, order history and price history all go by it. It
    // starts without price history, but the current stock is carried over.
    copy.id = QStringLiteral("p%1_%2").arg(m_catalog.products.size() + 1).arg(Clock::currentEpochMilliseconds());
    copy.name = it->name + QStringLiteral(" (copia)");
    // Read through the iterator before the append below, which may invalidate it.
    copy.sortOrder = nextProductOrder(it->categoryId);
    m_catalog.products.append(copy);
    productsChanged();
    co_return copy;
}

QCoro::Task<> CatalogStateFacade::removeProduct(Product product)
{
    // Order lines and price history are left alone. Unlike a category, a removed product gets no
    // undo snapshot.
    m_catalog.products.removeIf([&](const Product& p) { return p.id == product.id; });
    productsChanged();
    co_return;
}

QCoro::Task<> CatalogStateFacade::reorderProduct(QString categoryId, int oldIndex, int newIndex)
{
    // An empty id stands for the products that have no category.
    const std::optional<QString> category =
        categoryId.isEmpty() ? std::nullopt : std::optional<QString>(categoryId);
    QList<Product> inCategory;
    for (const auto& p : m_catalog.products)
        if (p.categoryId == category)
            inCategory.append(p);
    // The catalog list is not kept in display order, so both indexes count positions in this
    // sorted copy. The stable sort keeps list order for products with equal sortOrder.
    std::stable_sort(inCategory.begin(), inCategory.end(),
                     [](const Product& a, const Product& b) { return a.sortOrder < b.sortOrder; });
    if (!moveItem(inCategory, oldIndex, newIndex))
        co_return;
    QHash<QString, int> positions;
    for (int i = 0; i < inCategory.size(); ++i)
        positions.insert(inCategory[i].id, i);
    // Only sortOrder is written back, and the entries stay where they are in the list. For A, B
    // and C with orders 0, 2 and 5, moving index 2 to 0 gives C 0, A 1 and B 2, which also closes
    // the gaps.
    for (auto& p : m_catalog.products)
        if (p.categoryId == category && positions.contains(p.id))
            p.sortOrder = positions.value(p.id);
    productsChanged();
}

QCoro::Task<> CatalogStateFacade::toggleProductActive(Product product, bool active)
{
    // Changes the flag on the catalog's entry, so other values in the caller's copy are ignored.
    for (auto& p : m_catalog.products)
        if (p.id == product.id)
            p.active = active;
    m_notify();
    saveProductsLogged();
    notifyMenuChange();
    co_return;
}

QCoro::Task<> CatalogStateFacade::toggleProductStockTracking(Product product, bool enabled)
{
    const auto it = std::find_if(m_catalog.products.cbegin(), m_catalog.products.cend(),
                                 [&](const Product& p) { return p.id == product.id; });
    // Pizzas never track stock, so the call ends here instead of running an update that would
    // change nothing.
    if (it == m_catalog.products.cend() || it->kind == ProductKind::pizza)
        co_return;
    UpdateProductArgs args;
    args.stockTracking = enabled;
    // Turning tracking off sets the stock to 0, so turning it on again later starts from 0 and not
    // from an old count.
    args.stock = enabled ? it->stock : 0; // the catalog's stock: the caller's copy may predate sales
    auto update = updateProduct(*it, args);
    co_await update;
}

QCoro::Task<> CatalogStateFacade::adjustStock(Product product, int amount)
{
    if (!product.canUseStockTracking())
        co_return;
    for (auto& p : m_catalog.products) {
        if (p.id != product.id)
            continue;
        // The lowest stock allowed is 0 unless negative stock is enabled. Products sold by weight
        // then have their own limit, separate from those sold by unit.
        const int limit = m_runtime.allowNegativeStock
                              ? (p.saleMode == ProductSaleMode::weight ? m_runtime.minNegativeWeightStock
                                                                       : m_runtime.minNegativeStock)
                              : 0;
        // Added in 64 bits because the sum can exceed an int: 999999999 plus 2000000000 would
        // overflow, but here it is clamped to kMaxStock.
        const qint64 next = qint64(p.stock) + amount;
        // A positive limit counts as 0. With stock 3 and amount -5 the result is 0 when negative
        // stock is off, and -2 with a limit of -10.
        p.stock = int(std::clamp<qint64>(next, std::min(limit, 0), kMaxStock));
        productsChanged();
        co_return;
    }
}

bool CatalogStateFacade::hasProductOrderHistory(const Product& product) const
{
    // Any line of any order, those memory let go of included: a product sold once keeps its sale mode.
    if (m_orders.saves) {
        // With a save store present, OrderHistory answers for the orders. Without one, the lines
        // in memory are searched directly.
        if (OrderHistory(m_orders, *m_orders.saves).anyLineOf(product.id))
            return true;
    } else {
        for (auto it = m_orders.items.cbegin(); it != m_orders.items.cend(); ++it)
            for (const auto& line : it.value())
                if (line.productId == product.id)
                    return true;
    }
    // Orders on tables are held separately, so they are checked in both cases. Entries without an
    // order are skipped.
    for (const auto& order : m_tables.orders)
        if (order)
            for (const auto& item : order->items)
                if (item.product.id == product.id)
                    return true;
    return false;
}

QList<PriceHistory> CatalogStateFacade::getProductPriceHistory(const QString& productId) const
{
    QList<PriceHistory> result;
    for (const auto& entry : m_catalog.priceHistory)
        if (entry.productId == productId)
            result.append(entry);
    // Newest first. Changes with the same time keep the order in which they were recorded.
    std::stable_sort(result.begin(), result.end(),
                     [](const PriceHistory& a, const PriceHistory& b) { return a.changedAt > b.changedAt; });
    return result;
}

} // namespace mesavo
