/*
 * Checks the editing state behind the pizza configuration steps and the functions that turn editor
 * input into stored entries. PizzaConfigDraft starts from a config and a typed name, moves between
 * steps through goToNext and goToPrevious, takes edits, and returns the outcome from draftConfig()
 * in sorted order. PizzaEditorResults builds sizes, borders and flavours from an optional existing
 * entry, the typed name and prices. Expected texts are in pt_BR.
 */
#include "catalog/pizza/pizza_config_draft.h"

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"

#include "catalog_records.h"

#include <gtest/gtest.h>

namespace mesavo::catalog {
namespace {

// The name is the id in capitals and the limit is 2, so summaries read like "B - até 2 sabores". A
// fixed price of 0 stands for none.
PizzaVariation pizzaDraftSize(const QString& id, int sortOrder, double fixed = 0)
{
    PizzaVariation v;
    v.id = id;
    v.name = id.toUpper();
    v.sortOrder = sortOrder;
    v.fixedPrice = fixed;
    v.maxFlavorCount = 2;
    return v;
}

// Prices are keyed by size id; leaving them out gives a flavour without any price.
PizzaFlavor pizzaDraftFlavor(const QString& id, int sortOrder, OrderedMap<QString, double> prices = {})
{
    PizzaFlavor f;
    f.id = id;
    f.name = id;
    f.sortOrder = sortOrder;
    f.priceByVariationId = std::move(prices);
    return f;
}

class PizzaConfigDraftTest : public ::testing::Test {
protected:
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    // Also used to build the expected texts, so most of them need not spell out the no-break space
    // after "R$".
    CurrencyFormat money = currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL"));
};

TEST_F(PizzaConfigDraftTest, StepGatingAndHints)
{
    PizzaCategoryConfig twoSizes;
    twoSizes.variations = {pizzaDraftSize(QStringLiteral("p"), 0), pizzaDraftSize(QStringLiteral("g"), 1)};
    PizzaCategoryConfig withFlavor = twoSizes;
    // Priced for "p" but not for "g". The starting price is then 30, as the missing price is not
    // taken as 0.
    withFlavor.flavors = {pizzaDraftFlavor(QStringLiteral("mussarela"), 0, {{QStringLiteral("p"), 30}})};
    PizzaCategoryConfig inactiveOnly = withFlavor;
    // With both sizes inactive, each step can still be passed, because the gates count entries
    // whether active or not. The starting price, however, falls to 0.
    inactiveOnly.variations[0].active = false;
    inactiveOnly.variations[1].active = false;
    struct Case {
        const char* name;
        PizzaCategoryConfig config;
        PizzaConfigStep step;
        bool canAdvance;
        QString hint;
    };
    const Case cases[] = {
        {"base without sizes", PizzaCategoryConfig(), PizzaConfigStep::base, false,
         QStringLiteral("Adicione ao menos um tamanho para continuar.")},
        {"base with sizes", twoSizes, PizzaConfigStep::base, true, QStringLiteral("2 tamanhos prontos para os sabores.")},
        {"flavours missing", twoSizes, PizzaConfigStep::flavors, false, QStringLiteral("Cadastre ao menos um sabor para continuar.")},
        {"flavours there", withFlavor, PizzaConfigStep::flavors, true, QStringLiteral("1 sabores configurados.")},
        {"borders are optional", withFlavor, PizzaConfigStep::borders, true,
         QStringLiteral("Bordas são opcionais. Continue se não quiser usar.")},
        {"extras show the starting price", withFlavor, PizzaConfigStep::extras, true,
         QStringLiteral("Preço inicial: ") + money.format(30)},
        {"active flags play no part", inactiveOnly, PizzaConfigStep::extras, true, QStringLiteral("Preço inicial: ") + money.format(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Walked there through the footer's gates, as the sheet does.
        PizzaConfigDraft draft(c.config, QStringLiteral("Pizza"));
        // The enum value serves as the number of steps to walk from the base, so the enumerators
        // have to stay in walking order: base, flavours, borders, extras.
        for (int i = 0; i < int(c.step); ++i)
            ASSERT_TRUE(draft.goToNext());
        EXPECT_EQ(draft.canAdvance(), c.canAdvance);
        EXPECT_EQ(draft.footerHint(*l10n, money), c.hint);
    }
    PizzaConfigDraft last(withFlavor, QString());
    // goToNext returns false on the last step and stays there, which ends the loop.
    while (last.goToNext()) {
    }
    EXPECT_EQ(last.step(), PizzaConfigStep::extras);
    EXPECT_TRUE(last.goToPrevious());
    EXPECT_EQ(last.step(), PizzaConfigStep::borders);
}

TEST_F(PizzaConfigDraftTest, PriceSummariesOfRowsAndSizes)
{
    PizzaCategoryConfig config;
    // Only "b" has a fixed price, which matters under the fixed pricing rule further down.
    config.variations = {pizzaDraftSize(QStringLiteral("b"), 0, 30), pizzaDraftSize(QStringLiteral("m"), 1),
                         pizzaDraftSize(QStringLiteral("g"), 2), pizzaDraftSize(QStringLiteral("f"), 3)};
    struct Case {
        const char* name;
        bool noSizes;
        OrderedMap<QString, double> prices;
        QString summary;
    };
    // A price of 0 counts as not set, and so does a price for a size that no longer exists. In the
    // first case m 40 and b 30 count, g 0 does not and f is missing: two sizes, starting at the
    // lower price of 30 although 40 is listed first.
    const Case cases[] = {
        {"two of four priced", false, {{QStringLiteral("m"), 40}, {QStringLiteral("b"), 30}, {QStringLiteral("g"), 0}},
         QStringLiteral("2 tamanhos com preço - a partir de ") + money.format(30)},
        {"none priced", false, {{QStringLiteral("b"), 0}}, QStringLiteral("Preços ainda não configurados.")},
        {"price of a deleted size ignored", false, {{QStringLiteral("gone"), 12}}, QStringLiteral("Preços ainda não configurados.")},
        {"no sizes at all", true, {{QStringLiteral("b"), 30}}, QStringLiteral("Sem tamanhos ativos.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PizzaConfigDraft draft(config, QString());
        // The loop walks the list in config while the draft removes from its own, so removal
        // doesn't disturb the iteration.
        if (c.noSizes)
            for (const auto& s : config.variations)
                draft.removeVariation(s.id);
        EXPECT_EQ(draft.priceEntrySummary(c.prices, *l10n, money), c.summary);
    }
    PizzaConfigDraft draft(config, QString());
    // The size has a fixed price of 30, but it is not shown until the pricing rule makes it count.
    EXPECT_EQ(draft.variationSummary(config.variations[0], *l10n, money), QStringLiteral("B - até 2 sabores"));
    draft.setPricingRule(PizzaPricingRule::fixedByVariation);
    EXPECT_EQ(draft.variationSummary(config.variations[0], *l10n, money), QStringLiteral(u"B - R$\u00a030,00 - até 2 sabores"));
}

TEST_F(PizzaConfigDraftTest, WorkingListsNamesAndTheDraft)
{
    PizzaCategoryConfig config;
    config.baseProductName = QStringLiteral("  ");
    // Listed against their sort order, to show that the draft sorts them.
    config.variations = {pizzaDraftSize(QStringLiteral("g"), 5), pizzaDraftSize(QStringLiteral("p"), 0)};
    config.flavors = {pizzaDraftFlavor(QStringLiteral("a"), 0), pizzaDraftFlavor(QStringLiteral("b"), 5)};
    config.additionalCategoryIds = {QStringLiteral("x")};
    struct NameCase {
        QString typed;
        QString base;
        QString resolved;
    };
    // The typed name wins, then the base name, then the word "Pizza". Each is trimmed first, so
    // one made of blanks is passed over.
    const NameCase names[] = {{QStringLiteral("  Calabresa "), QString(), QStringLiteral("Calabresa")},
                              {QString(), QStringLiteral(" Margherita "), QStringLiteral("Margherita")},
                              {QStringLiteral(" "), QStringLiteral(""), QStringLiteral("Pizza")}};
    for (const auto& n : names) {
        PizzaCategoryConfig c = config;
        c.baseProductName = n.base;
        EXPECT_EQ(PizzaConfigDraft(c, n.typed).resolvedProductName(), n.resolved);
    }
    PizzaConfigDraft draft(config, QStringLiteral("Pizza"));
    // A third flavour takes the count before it (2), so it stands between 0 and 5.
    draft.addFlavor(pizzaDraftFlavor(QStringLiteral("c"), 99));
    QStringList order;
    // Joins id and sort order, so one comparison covers both position and number. The 99 that "c"
    // came with is replaced, hence "c2".
    for (const auto& f : draft.draftConfig().flavors)
        order.append(f.id + QString::number(f.sortOrder));
    EXPECT_EQ(order, (QStringList{QStringLiteral("a0"), QStringLiteral("c2"), QStringLiteral("b5")}));
    // "p" was given second but has order 0 against 5 for "g".
    EXPECT_EQ(draft.draftConfig().variations.first().id, QStringLiteral("p"));
    // New ids go to the end, and selecting one that is already there neither moves nor repeats it.
    draft.toggleAdditionalCategory(QStringLiteral("y"), true);
    draft.toggleAdditionalCategory(QStringLiteral("x"), true); // stays first
    EXPECT_EQ(draft.draftConfig().additionalCategoryIds, (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    draft.toggleAdditionalCategory(QStringLiteral("x"), false);
    EXPECT_EQ(draft.draftConfig().additionalCategoryIds, QStringList{QStringLiteral("y")});
    // An edit of an entry deleted meanwhile is dropped.
    draft.removeVariation(QStringLiteral("g"));
    draft.replaceVariation(pizzaDraftSize(QStringLiteral("g"), 1));
    // "p" alone is left: replacing needs an existing entry and does not add "g" again.
    EXPECT_EQ(draft.sortedVariations().size(), 1);
    // Keeps the additional categories and sorts them by name. "Aaa" would come first but is a
    // principal category, and "Queijos" precedes "bebidas" because Q (81) is below b (98).
    const auto extras = PizzaConfigDraft::additionalCategories(
        {test::catalog_records::category(QStringLiteral("1"), CategoryType::adicional, 0, QStringLiteral("bebidas")),
         test::catalog_records::category(QStringLiteral("2"), CategoryType::principal, 0, QStringLiteral("Aaa")),
         test::catalog_records::category(QStringLiteral("3"), CategoryType::adicional, 0, QStringLiteral("Queijos"))});
    ASSERT_EQ(extras.size(), 2);
    EXPECT_EQ(extras[0].id, QStringLiteral("3")); // code-unit order: capitals first
}

TEST_F(PizzaConfigDraftTest, EditorResults)
{
    // New ids end in the current time in milliseconds, so the clock is held still to make them
    // predictable.
    ScopedManualClock clock(LocalDateTime::fromEpochMilliseconds(1'700'000'123'456));
    const QString ms = QStringLiteral("1700000123456");
    PizzaVariation stored = pizzaDraftSize(QStringLiteral("v1"), 7);
    stored.active = false;
    struct SizeCase {
        const char* name;
        std::optional<PizzaVariation> initial;
        QString typed;
        int limit;
        // No value means that the editor must return nothing, as it does for a blank name.
        std::optional<QString> id;
        int sortOrder;
        // The flavour limit after saving: 3 is kept, while 9 is cut to 4.
        int savedLimit;
    };
    const SizeCase sizes[] = {
        {"new", std::nullopt, QStringLiteral(" Grande "), 3, QStringLiteral("variation_") + ms, 4, 3},
        {"edited keeps id and order", stored, QStringLiteral("G"), 9, QStringLiteral("v1"), 7, 4},
        {"blank name", std::nullopt, QStringLiteral("  "), 2, std::nullopt, 0, 0},
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.name);
        // The 4 is the sort order for a new size; an edited one keeps its own, here 7.
        const auto v = PizzaEditorResults::variation(c.initial, 4, c.typed, 45, c.limit);
        // Both must be present or both absent, which makes reading c.id below valid.
        ASSERT_EQ(v.has_value(), c.id.has_value());
        if (!v)
            continue;
        EXPECT_EQ(v->id, *c.id);
        EXPECT_EQ(v->name, c.typed.trimmed());
        EXPECT_EQ(v->sortOrder, c.sortOrder);
        EXPECT_EQ(v->maxFlavorCount, c.savedLimit);
        EXPECT_DOUBLE_EQ(v->fixedPrice, 45);
        // Holds for the edited size too, although it was stored as inactive: saving switches it
        // on.
        EXPECT_TRUE(v->active);
    }
    // Prices are passed to the editors as a plain list in the order of these sizes, so {6, 0}
    // means 6 for "p" and 0 for "g".
    const QList<PizzaVariation> shown{pizzaDraftSize(QStringLiteral("p"), 0), pizzaDraftSize(QStringLiteral("g"), 1)};
    PizzaBorderOption oldBorder;
    oldBorder.id = QStringLiteral("b1");
    oldBorder.sortOrder = 3;
    oldBorder.active = false;
    oldBorder.priceByVariationId = {{QStringLiteral("gone"), 5}, {QStringLiteral("p"), 4}};
    const auto border = PizzaEditorResults::border(oldBorder, QStringLiteral("Catupiry"), shown, {6, 0});
    ASSERT_TRUE(border);
    EXPECT_EQ(border->id, QStringLiteral("b1"));
    EXPECT_EQ(border->sortOrder, 3);
    EXPECT_TRUE(border->active);
    // The price map is built from the shown sizes: the price of "gone" is dropped, and "g" gets an
    // entry even with a price of 0.
    EXPECT_EQ(border->priceByVariationId.keys(), (QList<QString>{QStringLiteral("p"), QStringLiteral("g")}));
    // One price for two sizes: 30 goes to "p" and the missing one is filled in as 0 for "g".
    const auto flavor = PizzaEditorResults::flavor(std::nullopt, QStringLiteral("Atum"), shown, {30});
    ASSERT_TRUE(flavor);
    EXPECT_EQ(flavor->id, QStringLiteral("flavor_") + ms);
    // A new flavour leaves the editor with order 0; addFlavor on the draft is what gives it its
    // place.
    EXPECT_EQ(flavor->sortOrder, 0);
    EXPECT_DOUBLE_EQ(flavor->priceForVariation(QStringLiteral("g")), 0);
    // Checked besides the value, since the entry has to be stored even where the price is 0.
    EXPECT_TRUE(flavor->priceByVariationId.contains(QStringLiteral("g")));
    EXPECT_EQ(PizzaEditorResults::border(std::nullopt, QStringLiteral("x"), shown, {})->id, QStringLiteral("border_") + ms);
}

} // namespace
} // namespace mesavo::catalog
