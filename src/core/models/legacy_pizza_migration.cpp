/*
 * Gives pizza products stored without a configuration one of their own, from their category or
 * else the default. The catalogue function indexes the categories by id and passes each product,
 * in order, to the single-product function, which returns non-pizzas unchanged.
 */
#include "models/legacy_pizza_migration.h"

#include <QHash>

namespace mesavo {

Product migrateLegacyPizzaProduct(const Product& product, const Category* category)
{
    std::optional<PizzaCategoryConfig> config = product.pizzaConfig;
    if (!config && category != nullptr)
        config = category->pizzaConfig;
    const bool pizzaCategory = category != nullptr && category->type == CategoryType::pizza;
    if (product.kind != ProductKind::pizza && !config && !pizzaCategory)
        return product;
    if (!config)
        config = PizzaCategoryConfig::defaultConfig();

    Product migrated = product;
    migrated.kind = ProductKind::pizza;
    migrated.pizzaConfig = config;
    // A price of zero or less counts as unset: 0 becomes the configuration's starting price, 25
    // stays 25.
    migrated.price = product.price > 0 ? product.price : config->startingPrice();
    migrated.additionalCategoryIds =
        product.additionalCategoryIds.isEmpty() ? config->additionalCategoryIds : product.additionalCategoryIds;
    migrated.stockTracking = false;
    migrated.stock = 0;
    migrated.lowStockThreshold = 0;
    return migrated;
}

QList<Product> migrateLegacyPizzaCatalog(const QList<Category>& categories, const QList<Product>& products)
{
    // Holds pointers into the caller's list, which must stay in place until the loop ends.
    QHash<QString, const Category*> byId;
    for (const Category& c : categories)
        byId.insert(c.id, &c);
    QList<Product> out;
    out.reserve(products.size());
    for (const Product& p : products) {
        const Category* category = p.categoryId ? byId.value(*p.categoryId, nullptr) : nullptr;
        out.append(migrateLegacyPizzaProduct(p, category));
    }
    return out;
}

} // namespace mesavo
