/*
 * Turns the host's menu frame into typed categories, products, stock settings and production
 * sectors, and puts them into the terminal's state. The categories are read first, because each
 * product is migrated against its own category, found by id in an index filled on the way. A
 * required field that is missing or of the wrong type throws out of the parse before a snapshot is
 * returned, so the later steps work on complete menus. The service keeps no data between calls:
 * one shared instance is enough, and the product cache belongs to the caller.
 */
#include "lan/client/garcom_ticket_menu_sync.h"

#include "models/legacy_pizza_migration.h"
#include "state/app_state.h"

namespace mesavo::lan {

namespace {

// The fallback answers only when the reader returns nothing. The test is on the optional and not
// on the number, so a 0 sent by the host is kept.
int intOr(const Json& object, std::string_view key, int fallback)
{
    const auto value = json::strictOptionalInteger(object, key);
    return value ? json::toInt(*value, key) : fallback;
}

// An explicit false wins over a fallback of true: a product sent without "active" is active, one
// sent with false is not.
bool boolOr(const Json& object, std::string_view key, bool fallback)
{
    return json::strictOptionalBool(object, key).value_or(fallback);
}

QStringList textList(const Json& object, std::string_view key)
{
    QStringList out;
    const Json* list = json::strictArray(object, key);
    if (!list)
        return out;
    // One element that is not a text fails the whole list, and with it the menu; nothing is
    // skipped or converted.
    for (const Json& element : *list) {
        if (!element.is_string())
            json::fail(key, "a list of texts");
        out.append(json::fromUtf8(element.get<std::string>()));
    }
    return out;
}

// Hands back the reference it was given, so the result lives only as long as the document it came
// from.
const Json& requireObject(const Json& element, std::string_view what)
{
    if (!element.is_object())
        json::fail(what, "an object");
    return element;
}

Category readCategory(const Json& element)
{
    const Json& c = requireObject(element, "categories");
    Category category;
    category.id = json::requireText(c, "id");
    category.name = json::requireText(c, "name");
    category.sortOrder = intOr(c, "sortOrder", 0);
    const int type = intOr(c, "type", 0);
    // Checked before the conversion: 0, 1 and 2 pass, −1 or 3 fails the menu. An absent type has
    // become 0 by now.
    if (type < 0 || type > 2)
        json::fail("type", "a category type index 0 to 2");
    category.type = categoryTypeFromStorage(type);
    category.productionDestination = productionPrintDestinationFromJson(json::find(c, "productionDestination"));
    // The sector's own id wins when both keys are there. A category that only has a
    // productionDestination of "kitchen" gets "kitchen" as its sector id too.
    if (!json::isAbsent(c, "productionSectorId"))
        category.productionSectorId = json::textForm(json::find(c, "productionSectorId"));
    else if (!json::isAbsent(c, "productionDestination"))
        category.productionSectorId = json::textForm(json::find(c, "productionDestination"));
    const Json* pizza = json::find(c, "pizzaConfig");
    // A pizzaConfig that is not an object counts as none instead of failing the menu.
    if (pizza && pizza->is_object())
        category.pizzaConfig = PizzaCategoryConfig::fromJson(*pizza);
    return category;
}

// The hash must already hold the menu's categories. A product whose category is not in it is still
// read, and is migrated with a null category.
Product readProduct(const Json& element, const QHash<QString, Category>& categories)
{
    const Json& p = requireObject(element, "products");
    Product product;
    product.id = json::requireText(p, "id");
    product.name = json::requireText(p, "name");
    product.price = json::requireNumber(p, "price");
    product.saleMode = productSaleModeFromJson(json::find(p, "saleMode"));
    product.kind = productKindFromJson(json::find(p, "kind"));
    const Json* pizza = json::find(p, "pizzaConfig");
    if (pizza && pizza->is_object())
        product.pizzaConfig = PizzaCategoryConfig::fromJson(*pizza);
    product.categoryId = json::optionalText(p, "categoryId");
    product.stockTracking = boolOr(p, "stockTracking", false);
    product.stock = intOr(p, "stock", 0);
    product.lowStockThreshold = intOr(p, "lowStockThreshold", 0);
    product.sortOrder = intOr(p, "sortOrder", 0);
    product.active = boolOr(p, "active", true);
    product.additionalCategoryIds = textList(p, "additionalCategoryIds");
    product.quickNotes = textList(p, "quickNotes");
    // The menu-presentation fields stay the terminal's defaults, whatever the host sent.
    const Category* category = nullptr;
    // The pointer leads into the caller's hash, which is not changed during this call, so it stays
    // valid through the migration.
    if (product.categoryId) {
        const auto it = categories.constFind(*product.categoryId);
        if (it != categories.cend())
            category = &*it;
    }
    return migrateLegacyPizzaProduct(product, category);
}

} // namespace

const GarcomTicketMenuSyncService& GarcomTicketMenuSyncService::instance()
{
    static const GarcomTicketMenuSyncService service;
    return service;
}

QList<ProductionSector> GarcomTicketMenuSyncService::defaultSectors()
{
    return {ProductionSector{QStringLiteral("kitchen"), QStringLiteral("Cozinha"), 0, true},
            ProductionSector{QStringLiteral("beverages"), QStringLiteral("Bebidas"), 1, true}};
}

GarcomTicketMenuSnapshot GarcomTicketMenuSyncService::parse(const Json& menu) const
{
    GarcomTicketMenuSnapshot snapshot;
    QHash<QString, Category> index;
    if (const Json* list = json::strictArray(menu, "categories")) {
        snapshot.categories.reserve(qsizetype(list->size()));
        for (const Json& element : *list) {
            Category category = readCategory(element);
            // Copied into the index before the next line moves the category away; in the other
            // order the index would hold a moved-from object. When two categories share an id,
            // both stay in the list but the later one answers the products' lookups.
            index.insert(category.id, category);
            snapshot.categories.append(std::move(category));
        }
    }
    if (const Json* list = json::strictArray(menu, "products")) {
        snapshot.products.reserve(qsizetype(list->size()));
        for (const Json& element : *list)
            snapshot.products.append(readProduct(element, index));
    }
    // Without a config object the snapshot keeps its defaults: no stock control, limits of −50 and
    // −1000, waiter payments unset.
    const Json* config = json::find(menu, "config");
    if (config && config->is_object()) {
        const Json& c = *config;
        snapshot.enableStockControl = boolOr(c, "enableStockControl", false);
        snapshot.allowNegativeStock = boolOr(c, "allowNegativeStock", false);
        const auto minUnits = json::strictOptionalInteger(c, "minNegativeStock");
        const auto minGrams = json::strictOptionalInteger(c, "minNegativeWeightStock");
        // With a minNegativeStock of −20 and no weight limit, both limits become −20; with neither
        // sent they are −50 and −1000.
        snapshot.minNegativeStock = minUnits ? json::toInt(*minUnits, "minNegativeStock") : -50;
        // Falls back to the raw unit value, not to its default.
        snapshot.minNegativeWeightStock = minGrams ? json::toInt(*minGrams, "minNegativeWeightStock")
            : minUnits                             ? json::toInt(*minUnits, "minNegativeStock")
                                                   : -1000;
        // Stays optional, so a host that sends nothing can be told from one that sends false.
        snapshot.waiterPaymentsEnabled = json::strictOptionalBool(c, "waiterPaymentsEnabled");
    }
    if (const Json* list = json::strictArray(menu, "productionSectors")) {
        // A sector that is not an object is skipped, while a category or product like that fails
        // the menu.
        for (const Json& element : *list)
            if (element.is_object())
                snapshot.productionSectors.append(ProductionSector::fromJson(element));
    }
    return snapshot;
}

void GarcomTicketMenuSyncService::applyToAppState(AppState& state, const GarcomTicketMenuSnapshot& snapshot) const
{
    state.injectTemporaryProducts(snapshot.products);
    AppState::TemporaryStockSettings settings;
    settings.enableStockControl = snapshot.enableStockControl;
    settings.allowNegativeStock = snapshot.allowNegativeStock;
    settings.minNegativeStock = snapshot.minNegativeStock;
    settings.minNegativeWeightStock = snapshot.minNegativeWeightStock;
    settings.waiterPaymentsEnabled = snapshot.waiterPaymentsEnabled;
    state.injectTemporaryStockSettings(settings);
    state.catalog().injectTemporaryCategories(snapshot.categories);
    state.injectTemporaryProductionSectors(snapshot.productionSectors.isEmpty() ? defaultSectors()
                                                                               : snapshot.productionSectors);
}

void GarcomTicketMenuSyncService::updateCache(GarcomTicketProductCache& cache, const GarcomTicketMenuSnapshot& snapshot) const
{
    // Emptied first, so that products gone from the host's menu no longer answer by their old
    // names.
    cache.clear();
    for (const Product& p : snapshot.products)
        cache.insert(p.id, p);
}

QString GarcomTicketMenuSyncService::getProductName(const QString& productId, const QList<Product>& products,
                                                    const GarcomTicketProductCache& cache) const
{
    // The cache is asked before the list is searched from its start. An id found in neither gives
    // "Item", so the caller has a text to show in any case.
    const auto it = cache.constFind(productId);
    if (it != cache.cend())
        return it->name;
    for (const Product& p : products)
        if (p.id == productId)
            return p.name;
    return QStringLiteral("Item");
}

} // namespace mesavo::lan
