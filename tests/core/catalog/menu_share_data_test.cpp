/*
 * Covers the data side of menu sharing: options and store details read from preferences, the
 * sections built from the catalog, and their division into pages. Options pass through JSON or the
 * preference store, where unusable values fall back instead of failing. `buildMenuData` then
 * filters and orders products by those options, and `splitMenuSections` packs the resulting
 * sections by weight. Sections are compared as `title:ids` strings, and pages as lists of product
 * counts.
 */
#include "catalog/menu_share/menu_share_data.h"
#include "catalog/menu_share/menu_share_options.h"
#include "catalog_records.h"

#include "state/store/preference_store.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace mesavo::catalog {
namespace {

using test::catalog_records::category;
using test::catalog_records::ids;
using test::catalog_records::product;

TEST(MenuShareOptionsTest, JsonBothWays)
{
    MenuShareOptions o;
    o.format = MenuShareFormat::pdf;
    o.title = QStringLiteral("Noite");
    // Not in alphabetical order, so the checks below show that the order of selection is kept in
    // the JSON and after reading it back.
    o.selectedCategoryIds = {QStringLiteral("b"), QStringLiteral("a")};
    o.showPhotos = true;
    o.showLogo = false;
    const Json j = o.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    // The keys are compared in the order in which they were written, which isn't alphabetical. A
    // JSON type that sorts its keys would fail here.
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "title", "selectedCategoryIds", "includeInactiveProducts", "showLogo",
                                              "showPhone", "showAddress", "showMesavoFooter", "groupByCategory",
                                              "showAdditions", "showPizzaSizes", "showPizzaFlavors", "showPizzaBorders",
                                              "showCta", "showPhotos", "showDescriptions"}));
    EXPECT_EQ(j["format"], "pdf");
    EXPECT_EQ(j["selectedCategoryIds"], Json::parse(R"(["b","a"])"));
    EXPECT_EQ(MenuShareOptions::fromJson(j), o);
}

TEST(MenuShareOptionsTest, ReadingRules)
{
    test::TempDataDir dir;
    PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    const MenuShareOptions defaults;
    struct Case {
        const char* name;
        std::optional<QString> stored;
        std::function<bool(const MenuShareOptions&)> holds;
    };
    // Flags aren't converted from other types: the text `"false"` leaves `showLogo` on and the
    // number 1 leaves `showPhotos` off. A title is more lenient, as 12 is read as `12`. A root
    // that isn't an object, or text that doesn't parse, gives the defaults as a whole.
    const Case cases[] = {
        {"nothing stored", std::nullopt, [&](const auto& o) { return o == defaults; }},
        {"empty text", QString(), [&](const auto& o) { return o == defaults; }},
        {"a list root", QStringLiteral("[]"), [&](const auto& o) { return o == defaults; }},
        {"not JSON", QStringLiteral("{nope"), [&](const auto& o) { return o == defaults; }},
        {"showLogo as a text reads true", QStringLiteral(R"({"showLogo":"false"})"), [](const auto& o) { return o.showLogo; }},
        {"showPhotos as 1 reads false", QStringLiteral(R"({"showPhotos":1})"), [](const auto& o) { return !o.showPhotos; }},
        {"showCta false", QStringLiteral(R"({"showCta":false})"), [](const auto& o) { return !o.showCta; }},
        {"an unknown format is story", QStringLiteral(R"({"format":"gif"})"),
         [](const auto& o) { return o.format == MenuShareFormat::story; }},
        {"a null title is the default", QStringLiteral(R"({"title":null})"),
         [](const auto& o) { return o.title == QStringLiteral("Cardapio"); }},
        {"a number title reads as its text", QStringLiteral(R"({"title":12})"),
         [](const auto& o) { return o.title == QStringLiteral("12"); }},
        {"ids not a list", QStringLiteral(R"({"selectedCategoryIds":"a"})"),
         [](const auto& o) { return o.selectedCategoryIds.isEmpty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so a case with nothing stored has to remove the value
        // explicitly.
        if (c.stored)
            store.setString(MenuShareOptions::kPreferenceKey, *c.stored);
        else
            store.remove(MenuShareOptions::kPreferenceKey);
        EXPECT_TRUE(c.holds(MenuShareOptions::load(store)));
    }
    // The preference holds an integer where text is expected, and this too reads as the defaults
    // rather than as an error.
    store.setInt(MenuShareOptions::kPreferenceKey, 3);
    EXPECT_EQ(MenuShareOptions::load(store), defaults) << "a value of another type";
}

// The store name is trimmed, but the logo path keeps its blanks, which may belong to a file name.
// A phone stored as a number and hours that were never stored both read as empty.
TEST(MenuShareOptionsTest, StoreInfoFromItsPreferences)
{
    test::TempDataDir dir;
    PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    store.setString(QStringLiteral("loja_nome"), QStringLiteral("  Casa  "));
    store.setString(QStringLiteral("loja_logo_path"), QStringLiteral(" logo.png "));
    store.setInt(QStringLiteral("loja_fone"), 5);
    const auto info = MenuShareStoreInfo::load(store);
    EXPECT_EQ(info.storeName, QStringLiteral("Casa"));
    EXPECT_EQ(info.logoPath, QStringLiteral(" logo.png "));
    EXPECT_TRUE(info.phone.isEmpty());
    EXPECT_TRUE(info.hours.isEmpty());
}

// Both flavours are priced for the size `g` alone, at 45 and 40, while the sizes carry prices of
// their own, 50 and 20. The two pricing rules therefore give different results, and `b` shows what
// happens without a flavour price. The one border costs 0.
PizzaCategoryConfig pizzaConfig(PizzaPricingRule rule)
{
    PizzaCategoryConfig config;
    config.pricingRule = rule;
    config.variations = {{QStringLiteral("g"), QStringLiteral("Grande"), 0, 50, 4, true},
                         {QStringLiteral("b"), QStringLiteral("Broto"), 1, 20, 4, true}};
    PizzaFlavor a;
    a.name = QStringLiteral("Calabresa");
    a.priceByVariationId.insert(QStringLiteral("g"), 45);
    PizzaFlavor b;
    b.name = QStringLiteral("Mussarela");
    b.sortOrder = 1;
    b.priceByVariationId.insert(QStringLiteral("g"), 40);
    config.flavors = {a, b};
    PizzaBorderOption free;
    free.name = QStringLiteral("Simples");
    free.priceByVariationId.insert(QStringLiteral("g"), 0);
    config.borders = {free};
    return config;
}

QStringList sectionSummary(const MenuShareData& data)
{
    QStringList out;
    for (const auto& s : data.sections)
        out.append(s.title() + u':' + ids(s.products).join(u','));
    return out;
}

// Regular sections come in category order, with absent categories last, followed by pizza and then
// additions. A highlighted product leads its section, even ahead of `off` with sort order 0. Equal
// sort orders compare names without regard to case, so `abacaxi` precedes `Banana`. The default
// count of 7 leaves out `off` and `x`; switching both on gives 9.
TEST(MenuShareDataTest, BuildMenuData)
{
    const QList<Category> categories{category("drinks", CategoryType::principal, 2, "Bebidas"),
                                     category("food", CategoryType::principal, 1, "Pratos"),
                                     category("extra", CategoryType::adicional, 3, "Extras"),
                                     category("pz", CategoryType::pizza, 4, "  ")};
    Product highlighted = product("h", QStringLiteral("food"), 5, "Zebu");
    highlighted.highlightInMenu = true;
    Product inactive = product("off", QStringLiteral("food"), 0, "Off");
    inactive.active = false;
    Product pizza = product("pizza", QStringLiteral("pz"), 0, "Pizza");
    pizza.kind = ProductKind::pizza;
    pizza.pizzaConfig = pizzaConfig(PizzaPricingRule::highestFlavor);
    // `none` has no category and `lost` points to a deleted one. Both are titled Outros but stay
    // in separate sections, and selecting `outros` matches `none` alone, because `lost` keeps the
    // id `deleted`.
    const QList<Product> products{product("d", QStringLiteral("drinks")), product("B", QStringLiteral("food"), 5, "Banana"),
                                  product("a", QStringLiteral("food"), 5, "abacaxi"), highlighted, inactive,
                                  product("x", QStringLiteral("extra")), product("none", std::nullopt),
                                  product("lost", QStringLiteral("deleted")), pizza};
    struct Case {
        const char* name;
        std::function<void(MenuShareOptions&)> options;
        QStringList sections;
        int productsCount;
    };
    const Case cases[] = {
        {"defaults", [](auto&) {},
         {"Pratos:h,a,B", "Bebidas:d", "Outros:lost", "Outros:none", "  :pizza"}, 7},
        {"with additions and inactive", [](auto& o) {
             o.showAdditions = true;
             o.includeInactiveProducts = true;
         },
         {"Pratos:h,off,a,B", "Bebidas:d", "Outros:lost", "Outros:none", "  :pizza", "Adicionais:x"}, 9},
        {"only outros", [](auto& o) { o.selectedCategoryIds = {QStringLiteral("outros")}; }, {"Outros:none"}, 1},
        {"single list", [](auto& o) { o.groupByCategory = false; }, {":h,a,B,d,lost,none", "  :pizza"}, 7},
        {"single list without regular products", [](auto& o) {
             o.groupByCategory = false;
             o.selectedCategoryIds = {QStringLiteral("pz")};
         },
         {"  :pizza"}, 1},
    };
    // In a single list the regular products share one untitled section while pizza keeps its own.
    // If no regular product passes the filter, the untitled section is left out rather than shown
    // empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuShareOptions options;
        c.options(options);
        const auto data = buildMenuData(categories, options, products);
        EXPECT_EQ(sectionSummary(data), c.sections);
        EXPECT_EQ(data.productsCount, c.productsCount);
    }
    // Built with default options, so the flags describe what the catalog contains and not which
    // sections are shown.
    const auto data = buildMenuData(categories, MenuShareOptions(), products);
    EXPECT_TRUE(data.hasAdditions) << "additions exist even when not shown";
    EXPECT_TRUE(data.hasPizza);
    EXPECT_TRUE(data.hasPizzaBorders) << "an active border without a positive price still counts";
}

TEST(MenuShareDataTest, PizzaLines)
{
    Product pizza = product("pizza", QStringLiteral("pz"));
    pizza.kind = ProductKind::pizza;
    pizza.pizzaConfig = pizzaConfig(PizzaPricingRule::highestFlavor);
    const QList<Category> categories{category("pz", CategoryType::pizza)};
    auto data = buildMenuData(categories, MenuShareOptions(), {pizza});
    ASSERT_EQ(data.sections.size(), 1);
    // Refers into `data`, which is assigned again below; from there on the sections have to be
    // fetched anew.
    const auto& s = data.sections[0];
    // Under `highestFlavor` a size shows its lowest flavour price: the smaller of 45 and 40 for
    // Grande, and 0 for Broto, which no flavour prices. The sizes' own 50 and 20 are ignored.
    EXPECT_EQ(s.sizes, (QList<MenuSharePizzaSizeLine>{{"Grande", 40, true}, {"Broto", 0, true}}));
    EXPECT_EQ(s.borders, (QList<MenuSharePizzaBorderLine>{{"Simples", 0}}));
    EXPECT_TRUE(data.hasPizzaBorders);

    // With `fixedByVariation` the sizes' own prices apply, the flavour prices play no part, and
    // the flag turns false.
    pizza.pizzaConfig = pizzaConfig(PizzaPricingRule::fixedByVariation);
    data = buildMenuData(categories, MenuShareOptions(), {pizza});
    EXPECT_EQ(data.sections[0].sizes, (QList<MenuSharePizzaSizeLine>{{"Grande", 50, false}, {"Broto", 20, false}}));

    // An ordinary product in a pizza category brings no configuration, so the section reports its
    // sizes and flavours as missing.
    Product plain = product("plain", QStringLiteral("pz"));
    data = buildMenuData(categories, MenuShareOptions(), {plain});
    EXPECT_TRUE(data.sections[0].missingSizes);
    EXPECT_TRUE(data.sections[0].missingFlavors);
    EXPECT_EQ(data.sections[0].title(), QStringLiteral("pz"));
}

// A section weighs as many units as it has products, but at least 1, and sections are never split
// or reordered. With 3, 3, 3 the first page holds 6 and a third section would make 9, above 7. A
// section of 10 exceeds the budget and gets a page to itself.
TEST(MenuShareDataTest, PackingWithBudgetSeven)
{
    const auto weights = [](std::initializer_list<int> counts) {
        QList<MenuShareSection> sections;
        for (int n : counts) {
            MenuShareSection s;
            for (int i = 0; i < n; ++i)
                s.products.append(product(QString::number(i), std::nullopt));
            sections.append(s);
        }
        return sections;
    };
    const auto shape = [](const QList<QList<MenuShareSection>>& pages) {
        QList<QList<int>> out;
        for (const auto& page : pages) {
            QList<int> w;
            for (const auto& s : page)
                w.append(int(s.products.size()));
            out.append(w);
        }
        return out;
    };
    EXPECT_EQ(shape(splitMenuSections(weights({3, 3, 3}), 7)), (QList<QList<int>>{{3, 3}, {3}}));
    EXPECT_EQ(shape(splitMenuSections(weights({10, 1}), 7)), (QList<QList<int>>{{10}, {1}}));
    // The empty section's 1 and the 6 fill the page exactly, so the last section moves on. If
    // empty sections weighed nothing, the three would fit on one page.
    EXPECT_EQ(shape(splitMenuSections(weights({0, 6, 1}), 7)), (QList<QList<int>>{{0, 6}, {1}})) << "empty counts 1";
    // Without sections there is still one page, an empty one, so the result can be drawn without a
    // special case.
    EXPECT_EQ(shape(splitMenuSections({}, 7)), (QList<QList<int>>{{}}));
}

} // namespace
} // namespace mesavo::catalog
