/*
 * Checks the catalog's rules for prices, stock and stored forms: what a pizza costs by flavour and
 * size, how pizza settings move from a category to its products, and how JSON readers treat
 * damaged fields. The builders in the anonymous namespace supply the ids and prices that the
 * expected numbers are worked out from, so a change there shifts results in several tests. Reading
 * is checked at two levels: a bad value often falls back to a default or is dropped, while a wrong
 * shape, such as an object in place of a list, throws JsonReadError. Tests that touch localised
 * text hold a ScopedLocale for pt_BR while they run.
 */
#include "models/category.h"
#include "models/legacy_pizza_migration.h"
#include "models/pizza_category_config.h"
#include "models/product.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

using namespace mesavo;

namespace {

// The id also serves as the name. A size left out of the list has no price entry, which the
// pricing tests tell apart from an unknown flavour: the first counts as 0 in an average, the
// second is not counted.
PizzaFlavor flavor(const char* id, std::initializer_list<std::pair<QString, double>> prices, bool active = true, int order = 0)
{
    PizzaFlavor f;
    f.id = QString::fromLatin1(id);
    f.name = f.id;
    f.active = active;
    f.sortOrder = order;
    for (const auto& [size, price] : prices)
        f.priceByVariationId.insert(size, price);
    return f;
}

// The three rules give three different answers for "grande" with both flavours: 50 for the
// highest, 45 for the average and 55 for the fixed price. A mixed-up rule therefore can't pass by
// chance. Neither flavour has a price for "media"; only its fixed price of 45 exists.
PizzaCategoryConfig grandeConfig(PizzaPricingRule rule)
{
    PizzaCategoryConfig c;
    c.baseProductName = QStringLiteral("Pizza");
    c.pricingRule = rule;
    c.variations = {{QStringLiteral("media"), QStringLiteral("Media"), 0, 45, 2, true},
                    {QStringLiteral("grande"), QStringLiteral("Grande"), 1, 55, 3, true}};
    c.flavors = {flavor("f40", {{QStringLiteral("grande"), 40}}), flavor("f50", {{QStringLiteral("grande"), 50}})};
    return c;
}

Product product(const char* id)
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.name = QStringLiteral("Produto");
    return p;
}

} // namespace

TEST(PizzaPricing, BasePriceUnderEachRule)
{
    const QStringList both{QStringLiteral("f40"), QStringLiteral("f50")};
    EXPECT_DOUBLE_EQ(grandeConfig(PizzaPricingRule::highestFlavor).resolveBasePrice(both, QStringLiteral("grande")), 50);
    EXPECT_DOUBLE_EQ(grandeConfig(PizzaPricingRule::averageFlavor).resolveBasePrice(both, QStringLiteral("grande")), 45);
    EXPECT_DOUBLE_EQ(grandeConfig(PizzaPricingRule::fixedByVariation).resolveBasePrice(both, QStringLiteral("grande")), 55);
    // The fixed rule takes the price from the variation alone, so even a flavour id that doesn't
    // exist leaves it at 55.
    EXPECT_DOUBLE_EQ(grandeConfig(PizzaPricingRule::fixedByVariation).resolveBasePrice({QStringLiteral("zz")}, QStringLiteral("grande")), 55);

    const PizzaCategoryConfig avg = grandeConfig(PizzaPricingRule::averageFlavor);
    // A repeated flavour counts twice; an unknown one is ignored.
    EXPECT_NEAR(avg.resolveBasePrice({QStringLiteral("f40"), QStringLiteral("f40"), QStringLiteral("f50")}, QStringLiteral("grande")),
                130.0 / 3, 1e-9);
    // The unknown flavour must leave the divisor too: 40 / 1 is 40, whereas dividing by both ids
    // would give 20.
    EXPECT_DOUBLE_EQ(avg.resolveBasePrice({QStringLiteral("f40"), QStringLiteral("nope")}, QStringLiteral("grande")), 40);
    // With no flavour to count, the average must be a plain 0, not the NaN of 0 / 0. The same
    // holds for a size the config doesn't have and for a list of unknown ids only.
    EXPECT_DOUBLE_EQ(avg.resolveBasePrice({}, QStringLiteral("grande")), 0);
    EXPECT_DOUBLE_EQ(avg.resolveBasePrice(both, QStringLiteral("unknown")), 0);
    EXPECT_DOUBLE_EQ(avg.resolveBasePrice({QStringLiteral("nope")}, QStringLiteral("grande")), 0);
    // A flavour without a price for the size counts 0.
    EXPECT_DOUBLE_EQ(avg.resolveBasePrice(both, QStringLiteral("media")), 0);
}

TEST(PizzaPricing, StartingAndBorderPrices)
{
    PizzaCategoryConfig c = grandeConfig(PizzaPricingRule::highestFlavor);
    // Flavour "a" costs 0 for "media", and "off" is the cheapest at 5 but inactive. Neither may
    // set the starting price.
    c.flavors = {flavor("a", {{QStringLiteral("media"), 0}, {QStringLiteral("grande"), 30}}),
                 flavor("b", {{QStringLiteral("media"), 25}}), flavor("off", {{QStringLiteral("media"), 5}}, false)};
    // What remains is 30 for "a" in "grande" and 25 for "b" in "media", so the lowest is 25. A
    // price of 0 is skipped as not set, since otherwise the answer would be 0.
    EXPECT_DOUBLE_EQ(c.startingPrice(), 25);
    c.pricingRule = PizzaPricingRule::fixedByVariation;
    // Under the fixed rule the flavours no longer matter: the lower of the variations' own prices,
    // 45 and 55, wins.
    EXPECT_DOUBLE_EQ(c.startingPrice(), 45);
    c.pricingRule = PizzaPricingRule::highestFlavor;
    // An active flavour without prices leaves no candidate, and the result falls back to 0.
    c.flavors = {flavor("empty", {})};
    EXPECT_DOUBLE_EQ(c.startingPrice(), 0);
    for (PizzaVariation& v : c.variations)
        v.active = false;
    EXPECT_DOUBLE_EQ(c.startingPrice(), 0);

    PizzaBorderOption border;
    border.id = QStringLiteral("b1");
    border.priceByVariationId.insert(QStringLiteral("grande"), 8);
    c.borders = {border};
    EXPECT_DOUBLE_EQ(c.resolveBorderPrice(QStringLiteral("b1"), QStringLiteral("grande")), 8);
    // A border without a price for the size adds 0. So does having no border, which may come as an
    // empty id or as nullopt.
    EXPECT_DOUBLE_EQ(c.resolveBorderPrice(QStringLiteral("b1"), QStringLiteral("media")), 0);
    EXPECT_DOUBLE_EQ(c.resolveBorderPrice(QString(), QStringLiteral("grande")), 0);
    EXPECT_DOUBLE_EQ(c.resolveBorderPrice(std::nullopt, QStringLiteral("grande")), 0);
}

TEST(PizzaCategoryConfig, ActiveEntriesSortedByOrder)
{
    PizzaCategoryConfig c;
    // "off" has the same sortOrder as "a", so it would show up near the front if the active filter
    // failed. The rest are listed out of order to make the sort do some work.
    c.flavors = {flavor("c", {}, true, 2), flavor("off", {}, false, 0), flavor("a", {}, true, 0), flavor("b", {}, true, 1)};
    QStringList ids;
    for (const PizzaFlavor& f : c.activeFlavors())
        ids.append(f.id);
    EXPECT_EQ(ids, (QStringList{"a", "b", "c"}));
    // Lookup by id, unlike activeFlavors, also finds a flavour that has been switched off.
    EXPECT_TRUE(c.flavorById(QStringLiteral("off")));
}

TEST(PizzaCategoryConfig, DefaultConfigAndJsonForm)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    const PizzaCategoryConfig d = PizzaCategoryConfig::defaultConfig();
    EXPECT_EQ(d.baseProductName, QStringLiteral("Pizza"));
    ASSERT_EQ(d.variations.size(), 4);
    EXPECT_EQ(d.variations[3].id, QStringLiteral("familia"));
    EXPECT_EQ(d.variations[3].name, QStringLiteral("Familia"));
    EXPECT_EQ(d.variations[3].sortOrder, 3);
    // Comparing the dumped text makes key order and number form part of the check: fixedPrice has
    // to stay a floating 0.0 and maxFlavorCount an integer. Comparing parsed values would miss a 0
    // written in place of 0.0.
    EXPECT_EQ(d.toJson().dump(),
              R"({"baseProductName":"Pizza","pricingRule":"highest_flavor","variations":[)"
              R"({"id":"broto","name":"Broto","sortOrder":0,"fixedPrice":0.0,"maxFlavorCount":4,"active":true},)"
              R"({"id":"media","name":"Media","sortOrder":1,"fixedPrice":0.0,"maxFlavorCount":4,"active":true},)"
              R"({"id":"grande","name":"Grande","sortOrder":2,"fixedPrice":0.0,"maxFlavorCount":4,"active":true},)"
              R"({"id":"familia","name":"Familia","sortOrder":3,"fixedPrice":0.0,"maxFlavorCount":4,"active":true}],)"
              R"("flavors":[],"borders":[],"additionalCategoryIds":[]})");

    PizzaCategoryConfig full = grandeConfig(PizzaPricingRule::averageFlavor);
    // An option left at its defaults has to come back as well, so the reader may not drop a border
    // just because nothing is filled in.
    full.borders = {PizzaBorderOption{}};
    full.additionalCategoryIds = {QStringLiteral("c9")};
    EXPECT_EQ(PizzaCategoryConfig::fromJson(full.toJson()), full);
}

TEST(PizzaCategoryConfig, ReadsEntriesLeniently)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    // Each entry carries a different kind of damage. The reader repairs or skips the small ones
    // and still returns a config; the last two checks show where it gives up.
    const PizzaCategoryConfig c = PizzaCategoryConfig::fromJson(Json::parse(R"({
        "pricingRule": "nonsense",
        "variations": [{"id": "a", "maxFlavorCount": 6}, {"id": "b", "maxFlavorCount": 0},
                       {"id": "c", "maxFlavorCount": 2.9}, {"id": "d"}, {"id": "e", "sortOrder": 1.0}, "junk"],
        "flavors": [{"id": 7, "active": null, "priceByVariationId": {"a": 10, "b": "x"}}, {"active": false}],
        "borders": null,
        "additionalCategoryIds": ["x", 1]
    })"));
    EXPECT_EQ(c.baseProductName, QStringLiteral("Pizza"));
    EXPECT_EQ(c.pricingRule, PizzaPricingRule::highestFlavor);
    // Six entries go in and five come out: the string "junk" isn't an object and is dropped, while
    // objects with missing fields are kept.
    ASSERT_EQ(c.variations.size(), 5);
    // The flavour limit is held between 1 and 4: 6 becomes 4 and 0 becomes 1. A fraction is cut,
    // not rounded, so 2.9 gives 2, and a missing limit gives 4.
    EXPECT_EQ(c.variations[0].maxFlavorCount, 4);
    EXPECT_EQ(c.variations[1].maxFlavorCount, 1);
    EXPECT_EQ(c.variations[2].maxFlavorCount, 2);
    EXPECT_EQ(c.variations[3].maxFlavorCount, 4);
    // sortOrder is stricter than the flavour limit: 1.0 is a floating number in the JSON, so it is
    // not taken as 1 and the field falls back to 0.
    EXPECT_EQ(c.variations[4].sortOrder, 0);
    ASSERT_EQ(c.flavors.size(), 2);
    // A numeric id is turned into text instead of being refused, and a null "active" counts as
    // true; only an explicit false switches this flavour off.
    EXPECT_EQ(c.flavors[0].id, QStringLiteral("7"));
    EXPECT_TRUE(c.flavors[0].active);
    EXPECT_FALSE(c.flavors[1].active);
    // The text "x" is no number and becomes 0.0, without harming the valid price beside it.
    EXPECT_EQ(c.flavors[0].priceForVariation(QStringLiteral("b")), 0.0);
    EXPECT_EQ(c.flavors[0].priceForVariation(QStringLiteral("a")), 10.0);
    EXPECT_TRUE(c.borders.isEmpty());
    EXPECT_EQ(c.additionalCategoryIds, QStringList{QStringLiteral("x")});
    // A null list reads as empty, as "borders" shows, but a list field holding an object or a
    // string is refused outright. Otherwise the contents would vanish without notice.
    EXPECT_THROW(PizzaCategoryConfig::fromJson(Json::parse(R"({"flavors": {}})")), JsonReadError);
    EXPECT_THROW(PizzaCategoryConfig::fromJson(Json::parse(R"({"additionalCategoryIds": "x"})")), JsonReadError);
}

TEST(LegacyPizzaMigration, MovesCategoryConfigurationsToProducts)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    Category pizzas{QStringLiteral("cp"), QStringLiteral("Pizzas"), 0, CategoryType::pizza};
    Category drinks{QStringLiteral("cd"), QStringLiteral("Bebidas"), 1, CategoryType::principal};

    // Tracked stock and no pizza config of its own: the state that migration has to change.
    Product plain = product("p1");
    plain.categoryId = pizzas.id;
    plain.stockTracking = true;
    plain.stock = 5;
    // The category has no config either, so the product ends up with four variations, as many as
    // the default config has. Without flavours there is nothing to price, hence 0.0, and stock
    // tracking is switched off with its count cleared.
    const Product migrated = migrateLegacyPizzaProduct(plain, &pizzas);
    EXPECT_EQ(migrated.kind, ProductKind::pizza);
    ASSERT_TRUE(migrated.pizzaConfig);
    EXPECT_EQ(migrated.pizzaConfig->variations.size(), 4);
    EXPECT_EQ(migrated.price, 0.0);
    EXPECT_FALSE(migrated.stockTracking);
    EXPECT_EQ(migrated.stock, 0);
    // Idempotent: a migrated pizza stays as it is.
    EXPECT_EQ(migrateLegacyPizzaProduct(migrated, &pizzas), migrated);

    Product soda = product("p2");
    soda.categoryId = drinks.id;
    soda.stockTracking = true;
    soda.stock = 12;
    // The category's type decides: a product in a category that isn't a pizza category comes back
    // untouched, stock included.
    EXPECT_EQ(migrateLegacyPizzaProduct(soda, &drinks), soda);

    // The category's configuration and its prices reach the product.
    Category legacy = pizzas;
    legacy.pizzaConfig = grandeConfig(PizzaPricingRule::highestFlavor);
    legacy.pizzaConfig->additionalCategoryIds = {QStringLiteral("extras")};
    Product old = product("p3");
    old.categoryId = legacy.id;
    // The catalog form finds each product's category by categoryId and keeps the product order, so
    // the soda stays first although its category and the pizza's are handled differently.
    const QList<Product> catalog = migrateLegacyPizzaCatalog({drinks, legacy}, {soda, old});
    ASSERT_EQ(catalog.size(), 2);
    EXPECT_EQ(catalog[0], soda);
    // The price becomes the lowest one a customer can start from: 40 out of 40 and 50 for
    // "grande". The highestFlavor rule applies to a chosen set of flavours, not to this price.
    EXPECT_EQ(catalog[1].price, 40.0);
    EXPECT_EQ(catalog[1].additionalCategoryIds, QStringList{QStringLiteral("extras")});
}

TEST(Product, LongJsonFormRoundTripsAndReadsLeniently)
{
    Product p = product("p1");
    p.price = 12;
    p.saleMode = ProductSaleMode::weight;
    p.categoryId = QStringLiteral("c1");
    p.stockTracking = true;
    p.stock = 1500;
    p.lowStockThreshold = 200;
    p.additionalCategoryIds = {QStringLiteral("c2")};
    p.quickNotes = {QStringLiteral("sem gelo")};
    p.menuDescription = QStringLiteral("Gelada");
    p.menuImagePath = QStringLiteral("img/p1.png");
    p.menuBadges = {MenuProductBadge::spicy, MenuProductBadge::servesTwo};
    p.highlightInMenu = true;
    const Json j = p.toJson();
    // The price was set from the integer 12 but must be written as a floating number, so that it
    // reads back with the same type.
    EXPECT_EQ(j["price"].dump(), "12.0");
    // An unset pizza config leaves its key out altogether instead of writing null.
    EXPECT_FALSE(j.contains("pizzaConfig"));
    EXPECT_EQ(Product::fromJson(j), p);

    // One product with many wrong fields: the reader must fix each one by itself and not reject
    // the whole product.
    const std::optional<Product> read = Product::fromJson(Json::parse(
        R"({"id": 5, "stock": 12.0, "kind": "  PIZZA_BASE ", "menuBadges": ["spicy", "unknown", 3],
            "menuImagePath": "  ", "stockTracking": "true", "active": null, "categoryId": 9})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, QStringLiteral("5"));
    // Only a JSON integer counts as stock, so 12.0 reads as 0. The id is looser: the number 5
    // becomes "5".
    EXPECT_EQ(read->stock, 0);
    // The stored kind is trimmed and compared without regard to case before it is matched.
    EXPECT_EQ(read->kind, ProductKind::pizza);
    // A badge that isn't known, or isn't even text, turns into bestSeller and is not dropped, so
    // the list keeps its length of three.
    EXPECT_EQ(read->menuBadges, (QList<MenuProductBadge>{MenuProductBadge::spicy, MenuProductBadge::bestSeller,
                                                         MenuProductBadge::bestSeller}));
    // A path of blanks only counts as no image.
    EXPECT_FALSE(read->menuImagePath);
    // The text "true" is not a JSON boolean, so tracking stays at its default of off; a null
    // "active" likewise gives its default, which is on.
    EXPECT_FALSE(read->stockTracking);
    EXPECT_TRUE(read->active);
    EXPECT_EQ(read->categoryId, QStringLiteral("9"));
    EXPECT_EQ(read->menuDescription, QString());
    // Two kinds of failure a caller must handle: a missing id yields an empty optional, while a
    // name or badge list of the wrong type throws.
    EXPECT_FALSE(Product::fromJson(Json::parse(R"({"name": "no id"})")));
    EXPECT_THROW(Product::fromJson(Json::parse(R"({"id": "p", "name": 3})")), JsonReadError);
    EXPECT_THROW(Product::fromJson(Json::parse(R"({"id": "p", "menuBadges": "spicy"})")), JsonReadError);
}

TEST(Category, EffectiveSectorAndJsonForm)
{
    // No sector is given here, so the JSON below uses the destination's own form, "beverages", as
    // productionSectorId. The category type is stored as a number.
    Category c{QStringLiteral("c1"), QStringLiteral("Bebidas"), 2, CategoryType::adicional,
               ProductionPrintDestination::beverages};
    EXPECT_EQ(c.toJson().dump(),
              R"({"id":"c1","name":"Bebidas","sortOrder":2,"type":1,"productionDestination":"beverages","productionSectorId":"beverages"})");
    c = c.copyWith({.productionSectorId = QStringLiteral("sector_1")});
    // Once a sector is set it wins over the destination's name.
    EXPECT_EQ(c.toJson()["productionSectorId"], "sector_1");
}

TEST(StockRules, WeightsAndDeltas)
{
    // 0.0005 kg is half a gram and rounds away from zero, in both directions. Cutting it off would
    // lose the half gram and give 0.
    EXPECT_EQ(weightKgToStockGrams(0.0005), 1);
    EXPECT_EQ(weightKgToStockGrams(-0.0005), -1);
    EXPECT_EQ(weightKgToStockGrams(0.35), 350);
    EXPECT_EQ(stockDeltaForOrderItem(2, ProductSaleMode::unit, std::nullopt), 2);
    EXPECT_EQ(stockDeltaForOrderItem(1, ProductSaleMode::weight, 0.75), 750);
    // A weighed item without a weight falls back to its quantity read as kilograms: 3 gives 3000
    // g. Unit items are counted in pieces, so 2 stays 2.
    EXPECT_EQ(stockDeltaForOrderItem(3, ProductSaleMode::weight, std::nullopt), 3000);

    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    // Grams are shown as kilograms with trailing zeros removed: 1500 is 1,5 and 1000 is just 1,
    // without a separator.
    const std::pair<int, const char*> labels[] = {{1500, "1,5 kg"}, {-250, "-0,25 kg"}, {0, "0 kg"}, {1000, "1 kg"}, {10, "0,01 kg"}};
    for (const auto& [grams, label] : labels)
        EXPECT_EQ(formatWeightStockGrams(grams), QString::fromLatin1(label)) << grams;
}

TEST(CatalogEnums, StoredFormsReadBack)
{
    EXPECT_EQ(productSaleModeFromStorage(QStringLiteral(" Weight ")), ProductSaleMode::weight);
    EXPECT_EQ(productSaleModeFromStorage(std::nullopt), ProductSaleMode::unit);
    // Destinations are matched exactly, unlike sale modes and pricing rules: the capital B makes
    // "Beverages" unknown, and unknown means kitchen.
    EXPECT_EQ(productionPrintDestinationFromStorage(QStringLiteral("Beverages")), ProductionPrintDestination::kitchen);
    EXPECT_EQ(productionPrintDestinationFromStorage(QStringLiteral("none")), ProductionPrintDestination::none);
    EXPECT_EQ(menuProductBadgeFromStorage(QStringLiteral("newItem")), MenuProductBadge::newItem);
    EXPECT_EQ(menuProductBadgeFromStorage(QStringLiteral("hot")), MenuProductBadge::bestSeller);
    EXPECT_EQ(pizzaPricingRuleFromStorage(QStringLiteral(" Fixed_By_Variation")), PizzaPricingRule::fixedByVariation);
}
