/*
 * Checks the rules for putting a product on an order line: price totals, offered additions,
 * quantity steps, stock limits and the messages shown when something is refused. Most tests walk a
 * table in which an empty message or title means that the case must pass. Stock is counted in
 * units or, for products sold by weight, in grams, while the weight typed in is in kilograms. The
 * strict and negative settings differ in whether stock may fall below zero.
 */
#include "item_fixtures.h"

#include "items/item_line_rules.h"
#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mesavo::items_test::rules {

using namespace item_rules;

class ItemLineRules : public ::testing::Test {
protected:
    // Messages are compared word for word, so the language is fixed and does not follow the
    // machine.
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));

    // Makes a product with stock control on. For weight mode the stock is in grams, so 1500 means
    // 1.5 kg.
    static Product trackedProduct(int stock, ProductSaleMode mode = ProductSaleMode::unit)
    {
        auto p = makeProduct(QStringLiteral("p"), QStringLiteral("P"), std::nullopt, 10);
        p.stockTracking = true;
        p.stock = stock;
        p.saleMode = mode;
        return p;
    }
    // In order: stock control on, negative stock allowed, the lowest stock in units, the lowest
    // stock in grams. The two floors play no part while negative stock is not allowed.
    static constexpr StockSettings strict{true, false, -50, -1000};
    static constexpr StockSettings negative{true, true, -50, -1000};
};

TEST_F(ItemLineRules, Totals)
{
    auto cheese = makeProduct(QStringLiteral("cheese"), QStringLiteral("Queijo"), QStringLiteral("extras"), 3);
    auto egg = makeProduct(QStringLiteral("egg"), QStringLiteral("Ovo"), QStringLiteral("extras"), 1.5);
    const QList<Product> offered{cheese, egg};
    EXPECT_DOUBLE_EQ(unitAdds(offered, {{QStringLiteral("cheese"), 1}}), 3);
    // Two eggs at 1.5 make 3. The id that is not among the offered products adds nothing, however
    // high its count.
    EXPECT_DOUBLE_EQ(unitAdds(offered, {{QStringLiteral("egg"), 2}, {QStringLiteral("nope"), 5}}), 3);
    EXPECT_DOUBLE_EQ(unitAdds(offered, {}), 0);

    auto kilo = makeProduct(QStringLiteral("k"), QStringLiteral("Buffet"), std::nullopt, 40);
    kilo.saleMode = ProductSaleMode::weight;
    // By weight: 40 x 1.5 kg = 60, plus 3 for the additions, which are not multiplied by the
    // weight.
    EXPECT_DOUBLE_EQ(totalValue(kilo, 3, 1, 1.5), 63.0);
    const auto unit = makeProduct(QStringLiteral("u"), QStringLiteral("X"), std::nullopt, 10);
    // By unit: the additions count for each piece, (10 + 3) x 2 = 26, and the weight of 0.25 is
    // ignored.
    EXPECT_DOUBLE_EQ(totalValue(unit, unitAdds(offered, {{QStringLiteral("egg"), 2}}), 2, 0.25), 26.0);
}

TEST_F(ItemLineRules, OfferedAdditionsIgnoreActiveAndStock)
{
    auto burger = makeProduct(QStringLiteral("b"), QStringLiteral("Burger"));
    burger.additionalCategoryIds = {QStringLiteral("extras")};
    auto off = makeProduct(QStringLiteral("off"), QStringLiteral("Off"), QStringLiteral("extras"));
    off.active = false;
    off.stockTracking = true;
    // One product from another category and one without a category must drop out. The inactive one
    // stays, and the result keeps the catalog's order.
    const QList<Product> catalog{makeProduct(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("food")), off,
                                 makeProduct(QStringLiteral("y"), QStringLiteral("Y"), QStringLiteral("extras")),
                                 makeProduct(QStringLiteral("z"), QStringLiteral("Z"))};
    const auto offered = offeredAdditions(burger, catalog);
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0].id, QStringLiteral("off"));
    EXPECT_EQ(offered[1].id, QStringLiteral("y"));
}

TEST_F(ItemLineRules, QuantityStepsAndRefusals)
{
    const auto free = makeProduct(QStringLiteral("f"), QStringLiteral("F"));
    // Stepping down stops at 1; it does not remove the line.
    EXPECT_EQ(quantityMinus(1), 1);
    EXPECT_EQ(quantityMinus(5), 4);
    EXPECT_EQ(quantityPlus(free, strict, 998).value, 999);
    // At the upper limit of 999 the step gives 999 again and not an empty value.
    EXPECT_EQ(quantityPlus(free, strict, 999).value, 999);

    // The step is judged by the quantity it leads to. With stock -48 and quantity 1, two pieces
    // would leave -50, which is just allowed; with -49 they would leave -51, which is refused.
    // With stock control off, even a tracked product with stock 0 goes on.
    const struct {
        const char* name;
        Product product;
        StockSettings settings;
        int quantity;
        bool enabled;
        std::optional<int> next;
        const char* message;
    } cases[] = {
        {"untracked", free, strict, 3, true, 4, ""},
        {"below stock", trackedProduct(5), strict, 4, true, 5, ""},
        {"at stock", trackedProduct(5), strict, 5, false, std::nullopt, "Estoque insuficiente (disp: 5)"},
        {"negative room", trackedProduct(-48), negative, 1, true, 2, ""},
        {"negative floor", trackedProduct(-49), negative, 1, false, std::nullopt, "Limite negativo atingido (min: -50)"},
        {"control off", trackedProduct(0), StockSettings{false, false, -50, -1000}, 1, true, 2, ""},
    };
    for (const auto& c : cases) {
        // The button state and the step itself must agree: where the button is disabled, the step
        // gives a refusal and no value.
        EXPECT_EQ(quantityPlusEnabled(c.product, c.settings, c.quantity), c.enabled) << c.name;
        const auto outcome = quantityPlus(c.product, c.settings, c.quantity);
        EXPECT_EQ(outcome.value, c.next) << c.name;
        if (outcome.refusal) {
            EXPECT_EQ(outcome.refusal->text(*l10n), QString::fromUtf8(c.message)) << c.name;
            EXPECT_EQ(outcome.refusal->durationMs, 2000) << c.name;
            EXPECT_TRUE(outcome.refusal->replacesCurrent) << c.name;
        } else {
            // Without a refusal the case must be one that expects no message, so a missing refusal
            // cannot slip through.
            EXPECT_STREQ(c.message, "") << c.name;
        }
    }
}

TEST_F(ItemLineRules, Confirmations)
{
    // Here the quantity is taken as it stands, without adding one. Using up the stock exactly is
    // accepted, and so is landing on the floor: -44 - 6 = -50 passes, -45 - 6 = -51 does not.
    const struct {
        const char* name;
        Product product;
        StockSettings settings;
        int quantity;
        const char* message;
    } units[] = {
        {"enough", trackedProduct(3), strict, 3, ""},
        {"exceeds", trackedProduct(3), strict, 4, "Quantidade (4) excede o estoque disponível (3)."},
        {"floor kept", trackedProduct(-44), negative, 6, ""},
        {"below floor", trackedProduct(-45), negative, 6, "Estoque não pode ficar abaixo de -50."},
    };
    for (const auto& c : units) {
        const auto outcome = confirmUnit(c.product, c.settings, c.quantity);
        EXPECT_EQ(outcome.accepted(), !*c.message) << c.name;
        if (outcome.refusal) {
            EXPECT_EQ(outcome.refusal->text(*l10n), QString::fromUtf8(c.message)) << c.name;
            EXPECT_EQ(outcome.refusal->durationMs, 2000) << c.name;
        }
    }
    // The weight itself is judged even for a product without stock control: it must be a number
    // above zero and at most 1000 kg, with 1000 itself allowed. Stock comes into it for tracked
    // products: 1.5 kg needs 1500 g, so a stock of 1000 g is short. With negative stock allowed, 1
    // kg from zero reaches the floor of -1000 g and passes, while 1.5 kg does not.
    const struct {
        const char* name;
        Product product;
        StockSettings settings;
        double weight;
        const char* message;
    } weights[] = {
        {"zero", trackedProduct(5000, ProductSaleMode::weight), strict, 0, "Informe um peso válido em kg."},
        {"negative", Product(), strict, -0.25, "Informe um peso válido em kg."},
        {"not a number", Product(), strict, std::nan(""), "Informe um peso válido em kg."},
        {"a slip for 0,999", Product(), strict, 999999, "O peso de um item vai até 1000 kg. Verifique o valor digitado."},
        {"just above the most", Product(), strict, 1000.001, "O peso de um item vai até 1000 kg. Verifique o valor digitado."},
        {"the most", Product(), strict, 1000, ""},
        {"enough", trackedProduct(1500, ProductSaleMode::weight), strict, 1.5, ""},
        {"short", trackedProduct(1000, ProductSaleMode::weight), strict, 1.5, "Estoque insuficiente (disp: 1 kg)"},
        {"floor kept", trackedProduct(0, ProductSaleMode::weight), negative, 1.0, ""},
        {"below floor", trackedProduct(0, ProductSaleMode::weight), negative, 1.5, "Estoque não pode ficar abaixo de -1 kg"},
    };
    for (const auto& c : weights) {
        const auto outcome = confirmWeight(c.product, c.settings, c.weight, *l10n);
        EXPECT_EQ(outcome.accepted(), !*c.message) << c.name;
        if (outcome.refusal) {
            EXPECT_EQ(outcome.refusal->text(*l10n), QString::fromUtf8(c.message)) << c.name;
            EXPECT_EQ(outcome.refusal->durationMs, ItemRefusal::defaultDurationMs) << c.name;
            // Weight messages keep the default duration and leave a shown message in place, unlike
            // those of the quantity step, which last 2000 ms and replace it.
            EXPECT_FALSE(outcome.refusal->replacesCurrent) << c.name;
        }
    }
}

TEST_F(ItemLineRules, StockLineAndWarnings)
{
    // The tone follows the stock left after the sale. Without negative stock, 5 - 5 = 0 is orange
    // and anything below is red. With it, -49 - 1 = -50 sits on the floor and is purple, and -51
    // is red. In both modes a positive rest is green. The minimum is added to the text when
    // negative stock is allowed.
    const struct {
        int stock;
        StockSettings settings;
        int quantity;
        const char* text;
        StockLineTone tone;
    } lines[] = {
        {5, strict, 5, "Disp: 5 | Após: 0", StockLineTone::orange},
        {5, strict, 2, "Disp: 5 | Após: 3", StockLineTone::green},
        {5, strict, 6, "Disp: 5 | Após: -1", StockLineTone::red},
        {-49, negative, 1, "Disp: -49 | Após: -50 (mín: -50)", StockLineTone::purple},
        {-49, negative, 2, "Disp: -49 | Após: -51 (mín: -50)", StockLineTone::red},
        {3, negative, 1, "Disp: 3 | Após: 2 (mín: -50)", StockLineTone::green},
    };
    for (const auto& c : lines) {
        const auto line = stockLine(trackedProduct(c.stock), c.settings, c.quantity, *l10n);
        EXPECT_EQ(line.text, QString::fromUtf8(c.text));
        EXPECT_EQ(line.tone, c.tone) << c.text;
    }

    // Stock is 10, so being inactive is the one possible cause of the warning.
    auto inactive = trackedProduct(10);
    inactive.active = false;
    // This warning looks at the stock before anything is sold. It appears at 0, or at the floor
    // itself when negative stock is allowed; one unit above the floor gives none. For weight the
    // floor is in grams but shown in kilograms with a decimal comma, so -1250 reads -1,25 kg.
    const struct {
        const char* name;
        Product product;
        StockSettings settings;
        const char* title;
        const char* text;
    } warnings[] = {
        {"inactive", inactive, strict, "Produto desativado", "Este produto foi desativado e não pode ser adicionado no momento."},
        {"sold out", trackedProduct(0), strict, "Produto esgotado", "Este produto não possui estoque disponível no momento."},
        {"at limit", trackedProduct(-50), negative, "Limite de estoque negativo", "Este produto atingiu o limite mínimo permitido (-50)."},
        {"grams at limit", trackedProduct(-1250, ProductSaleMode::weight), StockSettings{true, true, -50, -1250},
         "Limite de estoque negativo", "Este produto atingiu o limite mínimo permitido (-1,25 kg)."},
        {"one above", trackedProduct(-49), negative, "", ""},
        {"fine", trackedProduct(1), strict, "", ""},
    };
    for (const auto& c : warnings) {
        const auto warning = sellingWarning(c.product, c.settings, *l10n);
        ASSERT_EQ(warning.has_value(), *c.title != 0) << c.name;
        if (warning) {
            EXPECT_EQ(warning->title(*l10n), QString::fromUtf8(c.title)) << c.name;
            EXPECT_EQ(warning->text(*l10n), QString::fromUtf8(c.text)) << c.name;
        }
    }
}

TEST_F(ItemLineRules, AdditionCounts)
{
    ItemAdditions additions;
    // Taking away an addition that was never chosen must not create an entry with zero or a
    // negative count.
    additionMinus(additions, QStringLiteral("a"));
    EXPECT_TRUE(additions.isEmpty());
    additionPlus(additions, QStringLiteral("a"));
    additionPlus(additions, QStringLiteral("a"));
    additionMinus(additions, QStringLiteral("a"));
    EXPECT_EQ(additions.value(QStringLiteral("a"), 0), 1);
    additionMinus(additions, QStringLiteral("a"));
    // At zero the key is removed, so the map holds no additions with a count of 0.
    EXPECT_FALSE(additions.contains(QStringLiteral("a")));
}

} // namespace mesavo::items_test::rules
