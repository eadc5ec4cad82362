/*
 * Stores the catalog (products, categories, tables) and legacy orders as JSON texts in the
 * preference store and rebuilds the in-memory catalog from them. Products and categories are
 * written twice in one batch: as a full list that can stand alone, and as a map by id that
 * loadCatalog lays over the records it has. The list reads set unreadable elements aside per key
 * in state shared through the store, and the list writes append them again, so a load has to come
 * before a save. Those writes first ask the write guard.
 */
#include "state/store/shared_prefs_catalog_persistence.h"

#include "models/clock.h"
#include "models/legacy_pizza_migration.h"
#include "state/store/collection_write_guard.h"
#include "state/store/preference_keys.h"
#include "state/state_trace.h"

#include <utility>

namespace mesavo {

namespace {

// A type of its own, so it gets its own slot in the store's shared state, apart from the kept
// elements of other repositories.
struct KeptCatalogElements {
    QHash<QString, std::vector<Json>> byKey;
};

// Creates an empty entry for a key not seen before. The reference points into the QHash, so do not
// hold it across a call for another key, which may rehash.
std::vector<Json>& keptFor(PreferenceStore& store, const QString& key)
{
    return store.sharedState<KeptCatalogElements>()->byKey[key];
}

// None for an absent, empty or unparseable text. The callers check for the array or object they
// need, as other JSON values can come back too.
std::optional<Json> readValue(PreferenceStore& store, const QString& key)
{
    const auto text = store.getString(key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return json::parse(text->toStdString());
}

QString dump(const Json& value) { return QString::fromStdString(value.dump()); }

Json withKept(PreferenceStore& store, const QString& key, Json list)
{
    for (const auto& element : keptFor(store, key))
        list.push_back(element);
    return list;
}

// Reads each object element; unreadable and non-object elements are kept for the next save.
template <typename T, typename Read>
std::optional<QList<T>> readList(PreferenceStore& store, const QString& key, Read read)
{
    auto& kept = keptFor(store, key);
    kept.clear();
    auto value = readValue(store, key);
    if (!value || !value->is_array())
        return std::nullopt;
    QList<T> result;
    qsizetype position = 0;
    for (const Json& element : *value) {
        try {
            if (!element.is_object())
                throw JsonReadError("not an object");
            result.append(read(element));
        } catch (const std::exception& e) {
            kept.push_back(element);
            appTrace(QStringLiteral("[SharedPrefsCatalogPersistence] Erro ao ler %1 na posicao %2: %3 (mantido como esta)")
                         .arg(key).arg(position).arg(QString::fromUtf8(e.what())));
        }
        ++position;
    }
    return result;
}

Json badgesJson(const QList<MenuProductBadge>& badges)
{
    Json list = Json::array();
    for (auto b : badges)
        list.push_back(json::utf8(toStorage(b)));
    return list;
}

QList<MenuProductBadge> readBadges(const Json& object)
{
    QList<MenuProductBadge> badges;
    const Json* list = json::find(object, "mb");
    if (list && list->is_array())
        for (const auto& element : *list)
            badges.append(menuProductBadgeFromJson(&element));
    return badges;
}

// A blank path counts as none, but a path with text is returned untrimmed: "  " gives none, "
// a.png" stays as it is.
std::optional<QString> imagePath(const Json& object)
{
    auto text = json::optionalTextForm(object, "mi");
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

int intOrZero(const Json& object, std::string_view key)
{
    return json::toInt(json::strictOptionalInteger(object, key).value_or(0), key);
}

} // namespace

// Holds what is needed to rebuild the product without another source, so a missing category or
// image is written as null and a missing description as an empty text. The keys must stay in step
// with readFullProduct.
Json SharedPrefsCatalogPersistence::productFullRecord(const Product& p)
{
    Json j = Json::object();
    j["id"] = json::text(p.id);
    j["n"] = json::text(p.name);
    j["pr"] = json::real(p.price);
    j["sm"] = json::text(toStorage(p.saleMode));
    j["k"] = json::text(toStorage(p.kind));
    if (p.pizzaConfig)
        j["pc"] = p.pizzaConfig->toJson();
    j["c"] = json::textOrNull(p.categoryId);
    j["t"] = p.stockTracking;
    j["s"] = p.stock;
    j["o"] = p.sortOrder;
    j["a"] = p.active;
    j["ac"] = json::textArray(p.additionalCategoryIds);
    j["qn"] = json::textArray(p.quickNotes);
    j["md"] = json::text(p.menuDescription.value_or(QString()));
    j["mi"] = json::textOrNull(p.menuImagePath);
    j["mb"] = badgesJson(p.menuBadges);
    j["mh"] = p.highlightInMenu;
    j["ls"] = p.lowStockThreshold;
    return j;
}

// Holds no id, name, price or main category: the id is the key in the map, and loadCatalog takes
// the rest from the product in memory. Some fields are left out when empty, false or zero, and
// loadProducts fills in that same default. The keys must match there.
Json SharedPrefsCatalogPersistence::productCompactRecord(const Product& p)
{
    Json j = Json::object();
    j["t"] = p.stockTracking;
    j["s"] = p.stock;
    j["o"] = p.sortOrder;
    j["a"] = p.active;
    j["sm"] = json::text(toStorage(p.saleMode));
    j["k"] = json::text(toStorage(p.kind));
    if (p.pizzaConfig)
        j["pc"] = p.pizzaConfig->toJson();
    j["ac"] = json::textArray(p.additionalCategoryIds);
    if (!p.quickNotes.isEmpty())
        j["qn"] = json::textArray(p.quickNotes);
    const QString description = p.menuDescription.value_or(QString()).trimmed();
    if (!description.isEmpty())
        j["md"] = json::text(description);
    if (p.menuImagePath && !p.menuImagePath->trimmed().isEmpty())
        j["mi"] = json::text(*p.menuImagePath);
    if (!p.menuBadges.isEmpty())
        j["mb"] = badgesJson(p.menuBadges);
    if (p.highlightInMenu)
        j["mh"] = true;
    // A threshold of 5 is stored as 5; 0 is left out and reads back as 0.
    if (p.lowStockThreshold > 0)
        j["ls"] = p.lowStockThreshold;
    return j;
}

Json SharedPrefsCatalogPersistence::categoryFullRecord(const Category& c)
{
    Json j = Json::object();
    j["id"] = json::text(c.id);
    j["n"] = json::text(c.name);
    j["ty"] = toStorage(c.type);
    j["o"] = c.sortOrder;
    j["pd"] = json::text(toStorage(c.productionDestination));
    // Stores the effective sector id, not the productionSectorId field, so after a reload the
    // field holds the effective one.
    j["ps"] = json::text(c.effectiveProductionSectorId());
    return j;
}

// A throw from one of these reads reaches readList, which then keeps the whole element as stored
// instead of returning a half-filled product.
Product SharedPrefsCatalogPersistence::readFullProduct(const Json& j)
{
    Product p;
    p.id = json::requireText(j, "id");
    p.name = json::requireText(j, "n");
    p.price = json::requireNumber(j, "pr");
    p.saleMode = productSaleModeFromJson(json::find(j, "sm"));
    p.kind = productKindFromJson(json::find(j, "k"));
    if (const Json* pc = json::find(j, "pc"); pc && pc->is_object())
        p.pizzaConfig = PizzaCategoryConfig::fromJson(*pc);
    p.categoryId = json::optionalText(j, "c");
    p.stockTracking = json::isTrue(j, "t");
    p.stock = intOrZero(j, "s");
    p.lowStockThreshold = intOrZero(j, "ls");
    p.sortOrder = intOrZero(j, "o");
    p.active = json::notFalse(j, "a");
    p.additionalCategoryIds = json::textElements(json::lenientArray(j, "ac"));
    p.quickNotes = json::textElements(json::lenientArray(j, "qn"));
    p.menuDescription = json::textOr(j, "md", QString());
    p.menuImagePath = imagePath(j);
    p.menuBadges = readBadges(j);
    p.highlightInMenu = json::isTrue(j, "mh");
    return p;
}

Category SharedPrefsCatalogPersistence::readFullCategory(const Json& j)
{
    Category c;
    c.id = json::requireText(j, "id");
    c.name = json::requireText(j, "n");
    c.sortOrder = intOrZero(j, "o");
    // Checked on the 64-bit value before it is converted. An absent type counts as 0; a type of 3
    // throws, and readList keeps the category as stored.
    const qint64 type = json::strictOptionalInteger(j, "ty").value_or(0);
    if (type < 0 || type > 2)
        throw JsonReadError("category type index out of range");
    c.type = categoryTypeFromStorage(type);
    c.productionDestination = productionPrintDestinationFromJson(json::find(j, "pd"));
    c.productionSectorId = json::optionalTextForm(j, "ps");
    // categoryFullRecord writes no "pc"; a config found here reaches migrateLegacyPizzaCatalog
    // through loadCatalog.
    if (const Json* pc = json::find(j, "pc"); pc && pc->is_object())
        c.pizzaConfig = PizzaCategoryConfig::fromJson(*pc);
    return c;
}

void SharedPrefsCatalogPersistence::saveProducts(const QList<Product>& products)
{
    PreferenceBatch batch;
    addProductsToBatch(batch, products);
    m_store.commit(batch);
}

void SharedPrefsCatalogPersistence::addProductsToBatch(PreferenceBatch& batch, const QList<Product>& products)
{
    collectionWriteGuard(m_store).check(prefkeys::productsFull);
    json::ObjectBuilder map;
    Json list = Json::array();
    for (const auto& p : products) {
        map.set(json::utf8(p.id), productCompactRecord(p));
        list.push_back(productFullRecord(p));
    }
    batch.setString(prefkeys::productStockMap, dump(map.take()));
    // Only the full list carries kept elements; the map is rebuilt from the given products alone.
    // Both go into one batch, so one transaction replaces the two together.
    batch.setString(prefkeys::productsFull, dump(withKept(m_store, prefkeys::productsFull, std::move(list))));
}

QHash<QString, ProductPersistRecord> SharedPrefsCatalogPersistence::loadProducts()
{
    QHash<QString, ProductPersistRecord> result;
    auto value = readValue(m_store, prefkeys::productStockMap);
    if (!value || !value->is_object())
        return result;
    // One try around the whole loop: a record that throws ends the read, and the records inserted
    // before it are returned. The insert comes last, so no half-read record is among them.
    try {
        for (auto it = value->begin(); it != value->end(); ++it) {
            const Json& j = it.value();
            if (!j.is_object())
                continue;
            ProductPersistRecord r;
            r.stockTracking = json::isTrue(j, "t");
            r.stock = intOrZero(j, "s");
            r.sortOrder = intOrZero(j, "o");
            r.active = json::notFalse(j, "a");
            r.saleMode = productSaleModeFromJson(json::find(j, "sm"));
            r.kind = productKindFromJson(json::find(j, "k"));
            if (const Json* pc = json::find(j, "pc"); pc && pc->is_object())
                r.pizzaConfig = PizzaCategoryConfig::fromJson(*pc);
            r.additionalCategoryIds = json::textElements(json::lenientArray(j, "ac"));
            r.quickNotes = json::textElements(json::lenientArray(j, "qn"));
            r.menuDescription = json::textOr(j, "md", QString());
            r.menuImagePath = imagePath(j);
            r.menuBadges = readBadges(j);
            r.highlightInMenu = json::isTrue(j, "mh");
            const Json* ls = json::find(j, "ls");
            // Accepts an integer, or a text that parses as one; anything else, a missing key
            // included, gives 0 because toInt returns 0 on failure.
            if (json::isInteger(ls))
                r.lowStockThreshold = json::clampToInt(ls->get<qint64>());
            else
                r.lowStockThreshold = json::textForm(ls).value_or(QString()).toInt();
            result.insert(json::fromUtf8(it.key()), r);
        }
    } catch (const std::exception& e) {
        appTrace(QStringLiteral("[SharedPrefsCatalogPersistence] Erro ao ler product_stock_map: ") + QString::fromUtf8(e.what()));
    }
    return result;
}

void SharedPrefsCatalogPersistence::saveCategoryOrders(const QList<Category>& categories)
{
    PreferenceBatch batch;
    addCategoryOrdersToBatch(batch, categories);
    m_store.commit(batch);
}

void SharedPrefsCatalogPersistence::addCategoryOrdersToBatch(PreferenceBatch& batch, const QList<Category>& categories)
{
    collectionWriteGuard(m_store).check(prefkeys::categoriesFull);
    json::ObjectBuilder map;
    Json list = Json::array();
    for (const auto& c : categories) {
        map.set(json::utf8(c.id), c.sortOrder);
        list.push_back(categoryFullRecord(c));
    }
    batch.setString(prefkeys::categoryOrderMap, dump(map.take()));
    batch.setString(prefkeys::categoriesFull, dump(withKept(m_store, prefkeys::categoriesFull, std::move(list))));
}

QHash<QString, int> SharedPrefsCatalogPersistence::loadCategoryOrders()
{
    QHash<QString, int> result;
    auto value = readValue(m_store, prefkeys::categoryOrderMap);
    if (!value || !value->is_object())
        return result;
    for (auto it = value->begin(); it != value->end(); ++it) {
        if (json::isInteger(&it.value())) {
            result.insert(json::fromUtf8(it.key()), json::clampToInt(it.value().get<qint64>()));
            continue;
        }
        bool ok = false;
        const int parsed = json::textForm(&it.value()).value_or(QString()).toInt(&ok);
        // Unlike the stock threshold, text that is no number gives no entry: an entry of 0 would
        // replace the category's own sortOrder in loadCatalog. "2" gives 2, "x" is skipped.
        if (ok)
            result.insert(json::fromUtf8(it.key()), parsed);
    }
    return result;
}

std::optional<QList<Product>> SharedPrefsCatalogPersistence::loadFullProducts()
{
    return readList<Product>(m_store, prefkeys::productsFull, readFullProduct);
}

std::optional<QList<Category>> SharedPrefsCatalogPersistence::loadFullCategories()
{
    return readList<Category>(m_store, prefkeys::categoriesFull, readFullCategory);
}

void SharedPrefsCatalogPersistence::saveTables(const QList<DiningTable>& tables)
{
    PreferenceBatch batch;
    addTablesToBatch(batch, tables);
    m_store.commit(batch);
}

void SharedPrefsCatalogPersistence::addTablesToBatch(PreferenceBatch& batch, const QList<DiningTable>& tables)
{
    collectionWriteGuard(m_store).check(prefkeys::tables);
    Json list = Json::array();
    for (const auto& t : tables)
        list.push_back(Json{{"id", json::utf8(t.id)}, {"n", t.number}});
    batch.setString(prefkeys::tables, dump(withKept(m_store, prefkeys::tables, std::move(list))));
}

std::optional<QList<DiningTable>> SharedPrefsCatalogPersistence::loadTables()
{
    return readList<DiningTable>(m_store, prefkeys::tables, [](const Json& j) {
        return DiningTable{json::requireText(j, "id"), json::toInt(json::requireInteger(j, "n"), "n")};
    });
}

void SharedPrefsCatalogPersistence::saveOrders(const QList<PersistedOrder>& orders)
{
    PreferenceBatch batch;
    addOrdersToBatch(batch, orders);
    m_store.commit(batch);
}

void SharedPrefsCatalogPersistence::addOrdersToBatch(PreferenceBatch& batch, const QList<PersistedOrder>& orders)
{
    collectionWriteGuard(m_store).check(prefkeys::legacyOrders);
    Json list = Json::array();
    for (const auto& o : orders) {
        Json items = Json::array();
        for (const auto& i : o.items) {
            Json item{{"p", json::utf8(i.productId)}, {"q", i.quantity}};
            if (i.note)
                item["n"] = json::utf8(*i.note);
            items.push_back(std::move(item));
        }
        list.push_back(Json{{"t", json::utf8(o.tableId)}, {"c", o.closed}, {"i", std::move(items)}, {"a", o.createdAtMs}});
    }
    // Written with every order save; usually the same text as last time.
    batch.setStringIfChanged(prefkeys::legacyOrders, dump(withKept(m_store, prefkeys::legacyOrders, std::move(list))));
}

std::optional<QList<PersistedOrder>> SharedPrefsCatalogPersistence::loadOrders()
{
    // The items are read inside the order's own read, so one item that throws makes readList keep
    // the whole order, not a version short of an item. Items that are not objects are skipped.
    return readList<PersistedOrder>(m_store, prefkeys::legacyOrders, [](const Json& j) {
        PersistedOrder o;
        o.tableId = json::requireText(j, "t");
        o.closed = json::isTrue(j, "c");
        if (const Json* items = json::lenientArray(j, "i"))
            for (const auto& element : *items)
                if (element.is_object())
                    o.items.append(PersistedOrderItem{json::requireText(element, "p"),
                                                      json::toInt(json::strictOptionalInteger(element, "q").value_or(1), "q"),
                                                      json::optionalText(element, "n")});
        const Json* a = json::find(j, "a");
        // An order without an integer time gets the moment of loading instead of being set aside
        // as unreadable.
        o.createdAtMs = json::isInteger(a) ? a->get<qint64>() : Clock::currentEpochMilliseconds();
        return o;
    });
}

void SharedPrefsCatalogPersistence::clearAll()
{
    using namespace prefkeys;
    PreferenceBatch batch;
    for (const QString& key : {productStockMap, productsFull, categoryOrderMap, categoriesFull, enableStockControl, tables, legacyOrders}) {
        batch.remove(key);
        // Otherwise the next save would write elements of the erased catalog back.
        keptFor(m_store, key).clear();
    }
    // A commit that throws leaves before the guard is lifted, so a guard that was refusing saves
    // keeps refusing them while the old data stands.
    m_store.commit(batch);
    // Only a reset clears the catalog: it replaces everything, so saves are allowed again.
    collectionWriteGuard(m_store).lift();
}

// Runs the usual three writes with empty kept lists, so their guard checks apply here too and may
// throw. Kept elements are put back before returning and dropped only by the returned function,
// which the caller runs once the batch is committed.
std::function<void()> SharedPrefsCatalogPersistence::addReplacementToBatch(PreferenceBatch& batch,
                                                                          const QList<Category>& categories,
                                                                          const QList<Product>& products,
                                                                          const QList<DiningTable>& tables)
{
    using namespace prefkeys;
    // prefkeys::tables is spelled out because the parameter tables hides the name that the using
    // directive brings in. legacyOrders is not part of the replacement.
    const QStringList keys{productStockMap, productsFull, categoryOrderMap, categoriesFull, prefkeys::tables};
    // The usual writes, with the kept elements set aside meanwhile.
    QHash<QString, std::vector<Json>> stashed;
    for (const auto& key : keys)
        stashed.insert(key, std::exchange(keptFor(m_store, key), {}));
    auto putBack = [&] {
        for (const auto& key : keys)
            keptFor(m_store, key) = stashed.value(key);
    };
    // A throw from the second or third call leaves the earlier writes in the batch, so the caller
    // must not commit it.
    try {
        addCategoryOrdersToBatch(batch, categories);
        addProductsToBatch(batch, products);
        addTablesToBatch(batch, tables);
    } catch (...) {
        putBack();
        throw;
    }
    // The batch already holds finished texts, so this does not alter them. If the commit fails,
    // the old values still stand and their kept elements are ready for the next save.
    putBack();
    // The keys are copied and the store is captured by pointer, since the function runs after this
    // call has returned.
    return [store = &m_store, keys] {
        for (const auto& key : keys)
            keptFor(*store, key).clear();
    };
}

// With products in memory, their id, name, price and main category stand and the stored compact
// record supplies the rest; the stored full lists are not read. With none in memory, the full
// lists are the source, even if categories were passed in. The stored category orders are laid
// over either result.
CatalogBootstrapResult SharedPrefsCatalogPersistence::loadCatalog(const QList<Category>& categoriesInMemory,
                                                                  const QList<Product>& productsInMemory)
{
    const auto records = loadProducts();
    CatalogBootstrapResult result;
    if (!productsInMemory.isEmpty()) {
        result.categories = categoriesInMemory;
        for (const Product& p : productsInMemory) {
            auto r = records.constFind(p.id);
            if (r == records.cend()) {
                result.products.append(p);
                continue;
            }
            Product rebuilt = p;
            rebuilt.stockTracking = r->stockTracking;
            rebuilt.stock = r->stock;
            rebuilt.sortOrder = r->sortOrder;
            rebuilt.active = r->active;
            rebuilt.saleMode = r->saleMode;
            rebuilt.kind = r->kind;
            rebuilt.pizzaConfig = r->pizzaConfig;
            rebuilt.additionalCategoryIds = r->additionalCategoryIds;
            rebuilt.quickNotes = r->quickNotes;
            rebuilt.menuDescription = r->menuDescription;
            rebuilt.menuImagePath = r->menuImagePath;
            rebuilt.menuBadges = r->menuBadges;
            rebuilt.highlightInMenu = r->highlightInMenu;
            rebuilt.lowStockThreshold = r->lowStockThreshold;
            result.products.append(migrateLegacyPizzaProduct(rebuilt));
        }
    } else {
        // The categories come first, as the migration below takes them as input.
        result.categories = loadFullCategories().value_or(QList<Category>());
        result.products = migrateLegacyPizzaCatalog(result.categories, loadFullProducts().value_or(QList<Product>()));
    }
    // The map overrides the order in the category record: 3 there and 1 here gives 1. The list
    // itself is not sorted again.
    const auto orders = loadCategoryOrders();
    for (auto& c : result.categories)
        if (auto it = orders.constFind(c.id); it != orders.cend())
            c.sortOrder = *it;
    return result;
}

// Turns stored orders back into Order objects, looking tables and products up by id. A table or
// product that is no longer there is recreated in outline from its id, so the order is not lost
// with it.
LegacyOrdersBootstrapResult rebuildLegacyOrders(const QList<DiningTable>& tables, const QList<PersistedOrder>& orders,
                                                const QList<Product>& products, const QString& placeholderName)
{
    LegacyOrdersBootstrapResult result;
    result.tables = tables;
    QHash<QString, Product> byId;
    for (const auto& p : products)
        byId.insert(p.id, p);
    for (const auto& stored : orders) {
        // Searches result.tables, not the parameter, so a table added for one order is found by
        // the next order for it.
        const bool known = std::any_of(result.tables.cbegin(), result.tables.cend(),
                                       [&](const DiningTable& t) { return t.id == stored.tableId; });
        if (!known) {
            QString digits = stored.tableId;
            // The number comes from the id without its t letters: "t12" gives 12. An id such as
            // "bar" gives 0, since toInt returns 0 on failure.
            digits.remove(u't');
            result.tables.append(DiningTable{stored.tableId, digits.toInt()});
        }
        QList<OrderItem> items;
        for (const auto& item : stored.items) {
            Product product;
            if (auto it = byId.constFind(item.productId); it != byId.cend()) {
                product = *it;
            } else {
                // The item keeps its quantity and note under the placeholder name; the other
                // product fields stay at their defaults.
                product.id = item.productId;
                product.name = placeholderName;
            }
            items.append(OrderItem{product, item.quantity, item.note});
        }
        result.orders.insert(stored.tableId,
                             std::make_shared<Order>(items, stored.closed ? OrderStatus::closed : OrderStatus::open,
                                                     LocalDateTime::fromEpochMilliseconds(stored.createdAtMs)));
    }
    return result;
}

} // namespace mesavo
