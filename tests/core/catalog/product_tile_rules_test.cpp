/*
 * Pins what a product tile shows and reads: its badges, stepper, menu entries, typed stock amounts
 * and short texts. Each test builds products through tileProduct, hands them to the static
 * functions of ProductTileRules and compares plain strings, so a failure prints a readable list.
 * Stock is held in pieces for unit products and in grams for weight products, which is why one
 * typed text can have two expected results. Badge and menu wording comes from the AppLocalizations
 * object passed in.
 */
#include "catalog/product_tile_rules.h"

#include "catalog_records.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

namespace mesavo::catalog {
namespace {

using Tone = ProductTileRules::BadgeTone;

// Starts from a complete record and overwrites the six fields given here, so cases differ by their
// arguments alone. Stock follows the sale mode: 1250 with weight mode is shown as 1,25 kg.
Product tileProduct(ProductSaleMode mode, bool tracking, int stock, int threshold = 0, bool active = true,
                    ProductKind kind = ProductKind::standard)
{
    Product p = mesavo::test::catalog_records::product(QStringLiteral("p12_1700000000000"), QStringLiteral("c"));
    p.saleMode = mode;
    p.stockTracking = tracking;
    p.stock = stock;
    p.lowStockThreshold = threshold;
    p.active = active;
    p.kind = kind;
    return p;
}

QStringList badgeTexts(const QList<ProductTileRules::Badge>& badges)
{
    QStringList out;
    for (const auto& b : badges)
        out.append(b.text);
    return out;
}

// An entry with an empty value is a separator. It becomes "-" so that its place shows in the
// joined text.
QStringList menuValues(const QList<ProductTileRules::MenuEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out.append(e.value.isEmpty() ? QStringLiteral("-") : e.value);
    return out;
}

TEST(ProductTileRules, BadgesAndStepperByKindSaleModeAndStock)
{
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    const auto unit = ProductSaleMode::unit;
    const auto weight = ProductSaleMode::weight;
    struct Case {
        const char* what;
        Product product;
        bool stockControl;
        QStringList badges;
        bool stepper;
    };
    // Lists are compared whole, so the order counts: sold-out and negative badges stand before the
    // sale mode, low stock and inactive after it. Low stock starts at the threshold itself: 5 of 5
    // gives BAIXO, 6 of 5 does not. The stepper needs stock control, tracking and a product sold
    // by unit.
    const Case cases[] = {
        {"tracked unit at 0", tileProduct(unit, true, 0), true, {"ESGOTADO", "UNIDADE"}, true},
        {"tracked unit below 0", tileProduct(unit, true, -3), true, {"NEG -3", "UNIDADE"}, true},
        {"at its threshold", tileProduct(unit, true, 5, 5), true, {"UNIDADE", "BAIXO"}, true},
        {"above its threshold", tileProduct(unit, true, 6, 5), true, {"UNIDADE"}, true},
        {"no threshold", tileProduct(unit, true, 1, 0), true, {"UNIDADE"}, true},
        {"weight with stock", tileProduct(weight, true, 1250), true, {"PESO", "Estoque: 1,25 kg"}, false},
        {"weight below 0", tileProduct(weight, true, -500), true, {"NEG -0,5 kg", "PESO"}, false},
        {"stock control off", tileProduct(unit, true, 0), false, {"UNIDADE"}, false},
        {"untracked", tileProduct(unit, false, 0), true, {"UNIDADE"}, false},
        {"inactive", tileProduct(unit, false, 3, 0, false), true, {"UNIDADE", "INATIVO"}, false},
        {"pizza", tileProduct(unit, false, 0, 0, true, ProductKind::pizza), true, {"PIZZA"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(badgeTexts(ProductTileRules::badges(c.product, c.stockControl, *l10n)), c.badges);
        EXPECT_EQ(ProductTileRules::showsStepper(c.product, c.stockControl), c.stepper);
    }
    // With the sold-out badge first and the sale mode last, first() and last() pick exactly those
    // two.
    const auto tones = ProductTileRules::badges(tileProduct(unit, true, 0), true, *l10n);
    EXPECT_EQ(tones.first().tone, Tone::red);
    EXPECT_EQ(tones.last().tone, Tone::primary);

    // The badges read in the chosen language.
    const auto en = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("en")));
    EXPECT_EQ(badgeTexts(ProductTileRules::badges(tileProduct(unit, true, 0), true, *en)), (QStringList{"SOLD OUT", "UNIT"}));
    EXPECT_EQ(badgeTexts(ProductTileRules::badges(tileProduct(unit, false, 3, 0, false), true, *en)), (QStringList{"UNIT", "INACTIVE"}));
}

TEST(ProductTileRules, MenuEntriesByKindSaleModeAndStock)
{
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    const auto unit = ProductSaleMode::unit;
    struct Case {
        const char* what;
        Product product;
        bool stockControl;
        QString entries;
    };
    // The separators belong to the expectation: with stock control off, or for a pizza, the stock
    // group goes together with its separator. An untracked product keeps toggle_tracking alone,
    // and dup_weight is missing for pizzas and for products already sold by weight.
    const Case cases[] = {
        {"tracked unit", tileProduct(unit, true, 2), true,
         "edit price_history deactivate dup dup_weight - toggle_tracking set_stock repor - del"},
        {"untracked unit", tileProduct(unit, false, 2), true, "edit price_history deactivate dup dup_weight - toggle_tracking - del"},
        {"stock control off", tileProduct(unit, true, 2), false, "edit price_history deactivate dup dup_weight - del"},
        {"inactive weight", tileProduct(ProductSaleMode::weight, true, 2, 0, false), true,
         "edit price_history activate dup - toggle_tracking set_stock repor - del"},
        {"pizza", tileProduct(unit, false, 0, 0, true, ProductKind::pizza), true, "edit price_history deactivate dup - del"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(menuValues(ProductTileRules::menuEntries(c.product, c.stockControl, *l10n)).join(u' '), c.entries);
    }
    // Separators take up an index too: 4 is dup_weight, 5 the first separator, 6 toggle_tracking.
    // That entry keeps its value in both states, while its label names the change a click makes.
    const auto entries = ProductTileRules::menuEntries(tileProduct(unit, true, 2), true, *l10n);
    EXPECT_EQ(entries[6].label, l10n->disableStock());
    EXPECT_EQ(entries[4].label, QStringLiteral("Duplicar como peso"));
    EXPECT_EQ(ProductTileRules::menuEntries(tileProduct(unit, false, 2), true, *l10n)[6].label, l10n->enableStock());
}

TEST(ProductTileRules, StockDialogParser)
{
    struct Case {
        const char* text;
        std::optional<int> unit;
        std::optional<int> grams;
    };
    // A weight is typed in kilograms and returned in grams, with comma or point: "2,5" gives 2500.
    // The cap of 1000000000 applies to the result, so weights end at 1000000 kg, and one gram more
    // is refused. 4294967303 is 2^32 + 7, hence the 7 it could wrap to.
    const Case cases[] = {
        {"7", 7, 7000},
        {" 12 ", 12, 12000},
        {"2,5", std::nullopt, 2500},
        {"1.25", std::nullopt, 1250},
        {"-1", -1, -1000}, // read; the dialog refuses what is below 0
        {"abc", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"1000000000", 1000000000, std::nullopt},
        {"1000000001", std::nullopt, std::nullopt}, // above the state's stock cap
        {"4294967303", std::nullopt, std::nullopt}, // would wrap to 7
        {"1000000", 1000000, 1000000000},
        {"1000000,001", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt},
    };
    const Product unit = tileProduct(ProductSaleMode::unit, true, 0);
    const Product weight = tileProduct(ProductSaleMode::weight, true, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProductTileRules::parseStockInput(unit, QString::fromLatin1(c.text)), c.unit);
        EXPECT_EQ(ProductTileRules::parseStockInput(weight, QString::fromLatin1(c.text)), c.grams);
    }
}

TEST(ProductTileRules, CodeStockLabelAndTheSetDialogsFirstText)
{
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    // The code is the part before the first underscore, in upper case; an id without an underscore
    // is used whole.
    EXPECT_EQ(ProductTileRules::code(QStringLiteral("p12_1700000000000")), QStringLiteral("P12"));
    EXPECT_EQ(ProductTileRules::code(QStringLiteral("refri")), QStringLiteral("REFRI"));
    EXPECT_EQ(ProductTileRules::code(QStringLiteral("a_b_c")), QStringLiteral("A"));
    EXPECT_EQ(l10n->uiCodigoProductIdSplit(ProductTileRules::code(QStringLiteral("p12_1"))), QStringLiteral("Código: P12"));
    // The field's text carries no "kg", so it can be parsed again as typed: 1250 grams gives
    // "1,25".
    EXPECT_EQ(ProductTileRules::setStockInitialText(tileProduct(ProductSaleMode::weight, true, 1250), *l10n), QStringLiteral("1,25"));
    EXPECT_EQ(ProductTileRules::setStockInitialText(tileProduct(ProductSaleMode::unit, true, 7), *l10n), QStringLiteral("7"));
}

TEST(ProductTileRules, WeightCopyName)
{
    // The name is trimmed first, then " (kg)" is added unless it already ends in a separate kg,
    // bracketed or not, in either letter case. An existing ending keeps its spelling.
    const std::pair<const char*, const char*> cases[] = {
        {"Picanha", "Picanha (kg)"},   {"  Picanha  ", "Picanha (kg)"}, {"Alcatra KG", "Alcatra KG"},
        {"Alcatra (Kg)", "Alcatra (Kg)"}, {"Queijo kg ", "Queijo kg"},  {"Pão", "Pão (kg)"},
        {"Kg", "Kg (kg)"}, // no space before: not a weight name yet
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ProductTileRules::weightCopyName(QString::fromUtf8(name)), QString::fromUtf8(expected));
    }
}

} // namespace
} // namespace mesavo::catalog
