/*
 * Checks the rules of a pizza wizard: which steps it shows, how choices change, and what price and
 * texts follow. Free functions such as chooseSize, toggleFlavor and goToNext edit a PizzaChoices
 * value, and a PizzaWizardModel built from the product, categories and choices works out steps,
 * selection, total and labels. The cases therefore change the choices first and then build a model
 * to look at the outcome. They run as lambdas from one table, each with its own choices, so none
 * depends on an earlier one.
 */
#include "item_fixtures.h"

#include "items/pizza_wizard_model.h"
#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

#include <functional>

namespace mesavo::items_test::pizza {

using namespace pizza_wizard;

PizzaVariation size(const QString& id, const QString& name, int limit, double fixed, int sort, bool active = true)
{
    PizzaVariation v;
    v.id = id;
    v.name = name;
    v.maxFlavorCount = limit;
    v.fixedPrice = fixed;
    v.sortOrder = sort;
    v.active = active;
    return v;
}

// Serves flavours and borders alike, since both carry an id, a name, a sort order and prices keyed
// by variation id.
template <typename T>
T option(const QString& id, const QString& name, int sort, std::initializer_list<std::pair<QString, double>> prices)
{
    T o;
    o.id = id;
    o.name = name;
    o.sortOrder = sort;
    for (const auto& [k, v] : prices)
        o.priceByVariationId.insert(k, v);
    return o;
}

// The shared menu: "g" takes 3 flavours for 50, "b" takes 2 for 35, and "x" is inactive. Under
// fixedByVariation the size sets the price, so the flavour prices (40, 45, 48) must not show up in
// totals. Flavours and the border are priced for "g" only. Cases that need another shape change
// their own copy.
PizzaCategoryConfig fullConfig()
{
    PizzaCategoryConfig c;
    c.pricingRule = PizzaPricingRule::fixedByVariation;
    c.variations = {size("g", "Grande", 3, 50, 1), size("b", "Broto", 2, 35, 0), size("x", "Gigante", 4, 90, 2, false)};
    c.flavors = {option<PizzaFlavor>("cal", "Calabresa", 0, {{"g", 40}}), option<PizzaFlavor>("mus", "Mussarela", 1, {{"g", 45}}),
                 option<PizzaFlavor>("fra", "Frango", 2, {{"g", 48}})};
    c.borders = {option<PizzaBorderOption>("cat", "Catupiry", 0, {{"g", 8}})};
    return c;
}

// Passing std::nullopt as the category gives a product without one, which differs from an id that
// matches no category.
Product pizzaProduct(std::optional<PizzaCategoryConfig> config, std::optional<QString> categoryId = QStringLiteral("pz"))
{
    auto p = makeProduct(QStringLiteral("pizza"), QStringLiteral("Pizza da casa"), std::move(categoryId), 0);
    p.kind = ProductKind::pizza;
    p.pizzaConfig = std::move(config);
    return p;
}

class ItemPizzaWizard : public ::testing::Test {
protected:
    // The expected texts are Portuguese, so the catalogue is fixed here instead of following the
    // machine's locale.
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    QList<Category> categories{makeCategory(QStringLiteral("pz"), QStringLiteral("Pizzas"), 0, CategoryType::pizza)};

    // The arguments after the choices are the price of extras per pizza and the quantity; both
    // enter the total.
    PizzaWizardModel model(const Product& p, const PizzaChoices& c, double adds = 0, int quantity = 1) const
    {
        return PizzaWizardModel(p, categories, c, adds, quantity);
    }
};

TEST_F(ItemPizzaWizard, EdgeCases)
{
    const struct {
        const char* name;
        // An ASSERT that fails inside a lambda leaves only that lambda, so the remaining cases
        // still run.
        std::function<void()> check;
    } cases[] = {
        {"no border: three steps",
         [&] {
             auto config = fullConfig();
             config.borders.clear();
             PizzaChoices c;
             auto m = model(pizzaProduct(config), c);
             EXPECT_EQ(m.steps(), (QList<PizzaWizardStep>{PizzaWizardStep::size, PizzaWizardStep::flavors, PizzaWizardStep::finalize}));
             EXPECT_EQ(l10n->uiEtapa(QString::number(m.stepIndex() + 1), QString::number(m.steps().size())), QStringLiteral("Etapa 1 de 3"));
             c.step = PizzaWizardStep::flavors;
             // Without borders the step after flavors is finalize; the border step is skipped.
             goToNext(config, c);
             EXPECT_EQ(c.step, PizzaWizardStep::finalize);
             c.step = PizzaWizardStep::border; // a border switched off while shown
             // A step that is no longer among steps() falls back to the first one.
             EXPECT_EQ(model(pizzaProduct(config), c).currentStep(), PizzaWizardStep::size);
         }},
        {"one size and one flavour preselected",
         [&] {
             auto config = fullConfig();
             config.variations = {size("g", "Grande", 3, 50, 0)};
             config.flavors = {fullConfig().flavors.first()};
             // With a single size and a single flavour there is nothing to decide, so both are
             // filled in and the wizard opens on the flavors step, already valid.
             const auto c = entryChoices(config);
             EXPECT_EQ(c.size, QStringLiteral("g"));
             EXPECT_EQ(c.flavors, QStringList{"cal"});
             auto m = model(pizzaProduct(config), c);
             EXPECT_EQ(m.currentStep(), PizzaWizardStep::flavors);
             EXPECT_TRUE(m.stepValid());
             // Without a configuration the choices start empty on the size step.
             const auto none = entryChoices(std::nullopt);
             EXPECT_EQ(none.step, PizzaWizardStep::size);
             EXPECT_FALSE(none.size);
             EXPECT_TRUE(none.flavors.isEmpty());
         }},
        {"limit 3 to 2 keeps the first two",
         [&] {
             const auto config = fullConfig();
             PizzaChoices c;
             // chooseSize and toggleFlavor return a message only when they cut or refuse
             // something; an empty result means the choice went through as asked.
             EXPECT_FALSE(chooseSize(config, c, "g"));
             // Picked in an order unlike the configuration's, so the cut to two can be seen to
             // keep the first picked (fra, cal), not the first configured (cal, mus).
             for (const char* id : {"fra", "cal", "mus"})
                 EXPECT_FALSE(toggleFlavor(config, c, id));
             const auto message = chooseSize(config, c, "b");
             ASSERT_TRUE(message);
             EXPECT_EQ(message->text(*l10n), QStringLiteral("Seleção ajustada para até 2 sabores no tamanho Broto."));
             EXPECT_EQ(c.flavors, (QStringList{"fra", "cal"}));
             // Going back to the larger size does not bring the dropped flavour back.
             EXPECT_FALSE(chooseSize(config, c, "g"));
             EXPECT_EQ(c.flavors, (QStringList{"fra", "cal"}));
         }},
        {"the limit message",
         [&] {
             const auto config = fullConfig();
             PizzaChoices c;
             chooseSize(config, c, "b");
             toggleFlavor(config, c, "cal");
             toggleFlavor(config, c, "mus");
             // At the limit a new flavour is refused and the list stays as it was; it does not
             // push out an older one.
             const auto message = toggleFlavor(config, c, "fra");
             ASSERT_TRUE(message);
             EXPECT_EQ(message->text(*l10n), QStringLiteral("O tamanho Broto aceita até 2 sabores."));
             EXPECT_EQ(message->durationMs, 2000);
             EXPECT_EQ(c.flavors, (QStringList{"cal", "mus"}));
             // Toggling a chosen flavour removes it even at the limit. That frees a place, and
             // "fra" is then appended behind "mus".
             EXPECT_FALSE(toggleFlavor(config, c, "cal"));
             EXPECT_FALSE(toggleFlavor(config, c, "fra"));
             EXPECT_EQ(c.flavors, (QStringList{"mus", "fra"}));
         }},
        {"fractions",
         [&] {
             const auto config = fullConfig();
             PizzaChoices c;
             chooseSize(config, c, "g");
             // Each flavour has an equal share of 1 divided by the number chosen, so the values
             // fall as the loop adds flavours.
             const QList<double> expected{1.0, 0.5, 1.0 / 3.0};
             int n = 0;
             for (const char* id : {"cal", "mus", "fra"}) {
                 toggleFlavor(config, c, id);
                 const auto m = model(pizzaProduct(config), c);
                 ASSERT_TRUE(m.selection());
                 for (const auto& f : m.selection()->flavors)
                     EXPECT_DOUBLE_EQ(f.fraction, expected[n]);
                 ++n;
             }
         }},
        {"the 128.00 example",
         [&] {
             const auto config = fullConfig();
             PizzaChoices c;
             chooseSize(config, c, "g");
             chooseBorder(c, QStringLiteral("cat"));
             // The base price stays 0 until a flavour is chosen, even though the size has a fixed
             // price of 50.
             EXPECT_DOUBLE_EQ(model(pizzaProduct(config), c, 6, 2).basePrice(), 0);
             toggleFlavor(config, c, "cal");
             const auto m = model(pizzaProduct(config), c, 6, 2);
             // (50 for the size + 8 for the border + 6 for extras) * 2 = 128. The flavour's own 40
             // is not added.
             EXPECT_DOUBLE_EQ(m.total(), 128.0);
             EXPECT_EQ(m.selectionMeta(*l10n), QStringLiteral("Grande - Calabresa - Borda Catupiry"));
             const CurrencyFormat reais = currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL"));
             // The space after the currency sign is a no-break space (U+00A0); an ordinary space
             // would fail the comparison.
             EXPECT_EQ(m.sizeChipLabel(config.variations[0], *l10n, reais), QStringLiteral(u"Grande - R$\u00a050,00 - até 3 sabores"));
             // The flavour chip shows the price for the chosen size: "mus" costs 45 at "g".
             EXPECT_EQ(m.flavorChipLabel(config.flavors[1], *l10n, reais), QStringLiteral(u"Mussarela - R$\u00a045,00"));
             const CurrencyFormat dollars = currencyFormatFor(QStringLiteral("en"), QStringLiteral("USD"));
             EXPECT_EQ(m.flavorChipLabel(config.flavors[1], *l10n, dollars), QStringLiteral(u"Mussarela - USD\u00a045.00"));
         }},
        {"no size: total 0 and the size hint",
         [&] {
             // With no size there is no selection at all, so the total is 0 and the texts fall
             // back to prompts.
             const auto m = model(pizzaProduct(fullConfig()), {});
             EXPECT_DOUBLE_EQ(m.total(), 0);
             EXPECT_FALSE(m.selection());
             EXPECT_FALSE(m.stepValid());
             EXPECT_EQ(m.footerHint(*l10n), QStringLiteral("Escolha um tamanho para continuar."));
             EXPECT_EQ(m.selectionMeta(*l10n), QStringLiteral("Monte sua pizza passo a passo"));
             EXPECT_EQ(m.stepSubtitle(*l10n), QStringLiteral("Escolha o tamanho. Cada tamanho define o preço base e o limite de sabores."));
         }},
        {"deleted category",
         [&] {
             PizzaChoices c;
             chooseSize(fullConfig(), c, "g");
             const auto m = model(pizzaProduct(fullConfig(), QStringLiteral("gone")), c);
             // An id that matches no category is kept in the selection, while the name falls back
             // to "Pizza".
             EXPECT_EQ(m.selection()->categoryName, QStringLiteral("Pizza"));
             EXPECT_EQ(m.selection()->categoryId, QStringLiteral("gone"));
             const auto none = model(pizzaProduct(fullConfig(), std::nullopt), c);
             EXPECT_EQ(none.selection()->categoryId, QString());
             EXPECT_EQ(none.category().id, PizzaWizardModel::missingCategoryId());
         }},
        {"Sem borda removes the border",
         [&] {
             const auto config = fullConfig();
             PizzaChoices c;
             chooseSize(config, c, "g");
             toggleFlavor(config, c, "cal");
             chooseBorder(c, QStringLiteral("cat"));
             // 50 for the size plus 8 for the border; clearing the border below brings it back to
             // 50.
             EXPECT_DOUBLE_EQ(model(pizzaProduct(config), c).total(), 58);
             chooseBorder(c, std::nullopt);
             const auto m = model(pizzaProduct(config), c);
             EXPECT_FALSE(m.selection()->border);
             EXPECT_DOUBLE_EQ(m.total(), 50);
             EXPECT_FALSE(m.selection()->summary(*l10n).contains(QStringLiteral("Catupiry")));
         }},
        {"back from the first step leaves",
         [&] {
             const auto config = fullConfig();
             PizzaChoices c;
             c.step = PizzaWizardStep::flavors;
             // The result says whether to leave the wizard: false after moving back a step, true
             // when already on the first one.
             EXPECT_FALSE(goToPrevious(config, c));
             EXPECT_EQ(c.step, PizzaWizardStep::size);
             EXPECT_EQ(c.direction, -1);
             EXPECT_TRUE(goToPrevious(config, c));
         }},
        {"unusable configurations",
         [&] {
             EXPECT_FALSE(usable(std::nullopt));
             auto config = fullConfig();
             config.flavors.clear();
             // A configuration without flavours is unusable even though its sizes remain.
             EXPECT_FALSE(usable(config));
             EXPECT_FALSE(model(pizzaProduct(config), {}).usable());
             EXPECT_TRUE(usable(fullConfig()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

} // namespace mesavo::items_test::pizza
