/*
 * Checks an order item from its money values and labels through its production state to its JSON
 * form, along with the pizza selection it may carry. Weight runs through much of this: a weighed
 * item is priced and labelled by its kilograms, a unit item by its count. The two builders supply
 * a weighed item and a two-flavour pizza, and tests change copies of them for the edge cases.
 * Number labels are also checked under different C locales, because the process-wide setting must
 * not leak into them.
 */
#include "models/generic_order_item.h"
#include "models/kilogram_label.h"
#include "models/product.h"
#include "support/test_environment.h"

#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include <functional>

using namespace mesavo;

namespace {

// For a weighed item the unit price is per kilogram: 40 x 0.35 is 14, and one addition at 2 brings
// the total to 16.
GenericOrderItem weighed()
{
    GenericOrderItem item;
    item.productId = QStringLiteral("p1");
    item.quantity = 1;
    item.unitPrice = 40;
    item.saleMode = ProductSaleMode::weight;
    item.weightKg = 0.35;
    item.additions.insert(QStringLiteral("a1"), 1);
    item.additionPrices.insert(QStringLiteral("a1"), 2);
    return item;
}

// The base price is stored, not worked out here; 50 matches the average of 45 and 55 that the rule
// would give.
PizzaSelection halfAndHalf()
{
    PizzaSelection s;
    s.categoryId = QStringLiteral("c1");
    s.categoryName = QStringLiteral("Pizzas");
    s.pricingRule = PizzaPricingRule::averageFlavor;
    s.variationId = QStringLiteral("grande");
    s.variationName = QStringLiteral("Grande");
    s.basePrice = 50;
    s.flavors = {{QStringLiteral("f1"), QStringLiteral("Calabresa"), 0.5, 45},
                 {QStringLiteral("f2"), QStringLiteral("Mussarela"), 0.5, 55}};
    s.border = PizzaBorderSelection{QStringLiteral("b1"), QStringLiteral("Catupiry"), 8};
    return s;
}

} // namespace

TEST(GenericOrderItem, MoneyValues)
{
    const GenericOrderItem w = weighed();
    EXPECT_DOUBLE_EQ(w.itemTotal().toReal(), 14);
    // The addition is not scaled by the weight: it stays 2, not 2 x 0.35.
    EXPECT_DOUBLE_EQ(w.additionsTotal().toReal(), 2);
    EXPECT_DOUBLE_EQ(w.total().toReal(), 16);

    GenericOrderItem unit;
    unit.productId = QStringLiteral("p2");
    unit.quantity = 3;
    unit.unitPrice = 10;
    unit.additions.insert(QStringLiteral("a"), 2);
    unit.additionPrices.insert(QStringLiteral("a"), 1.5);
    unit.additionPrices.insert(QStringLiteral("unpriced-elsewhere"), 4); // no count: adds nothing
    // For unit items the additions are charged for each piece: 3 x (10 + 2 x 1.5) is 39. Adding
    // them just once would give 33.
    EXPECT_DOUBLE_EQ(unit.total().toReal(), 39);

    GenericOrderItem noWeight = weighed();
    noWeight.weightKg.reset();
    // Without a weight the quantity stands in, so the item is charged as 1 kg and not as free.
    EXPECT_DOUBLE_EQ(noWeight.effectiveQuantity(), 1);
}

TEST(GenericOrderItem, QuantityLabels)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    EXPECT_EQ(weighed().displayQuantityLabel(), QStringLiteral("0,35 kg"));
    GenericOrderItem noWeight = weighed();
    noWeight.weightKg.reset();
    // The label doesn't use that fallback: a missing weight shows as 0 kg, although the effective
    // quantity is 1.
    EXPECT_EQ(noWeight.displayQuantityLabel(), QStringLiteral("0 kg"));
    GenericOrderItem unit;
    unit.quantity = 3;
    EXPECT_EQ(unit.displayQuantityLabel(), QStringLiteral("3x"));
}

TEST(KilogramLabel, ThreeDecimalsTrimmedWhateverTheCLocale)
{
    // At most three decimals, with trailing zeros and a bare separator removed and no grouping of
    // thousands. A tiny negative such as -0.0004 must show "0", never "-0".
    const std::pair<double, const char*> cases[] = {
        {1.5, "1,5"}, {0.25, "0,25"}, {0.35, "0,35"}, {1, "1"}, {2, "2"}, {0, "0"}, {0.0004, "0"}, {-0.0004, "0"},
        {10, "10"}, {1.2345, "1,234"}, {-0.25, "-0,25"}, {1234.5, "1234,5"},
    };
    // A Brazilian machine's C library writes a decimal comma for "%.3f"; the label must not notice.
    for (const char* cLocale : {"C", "pt_BR.UTF-8"}) {
        // Copied into a string at once, because a later setlocale call may overwrite the text the
        // returned pointer refers to.
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        // A missing locale has to fail the test, since the checks would otherwise run under the
        // old locale and prove nothing. ADD_FAILURE doesn't return, so the locale is still
        // restored further down.
        if (!std::setlocale(LC_ALL, cLocale))
            ADD_FAILURE() << cLocale << " is not generated on this machine";
        for (const auto& [kg, text] : cases)
            EXPECT_EQ(formatKilogramNumber(kg), QString::fromLatin1(text)) << kg << " under " << cLocale;
        EXPECT_EQ(formatKilogramNumber(0.35, u'.'), QStringLiteral("0.35"));
        // The language's decimal separator.
        const std::pair<const char*, const char*> labels[] = {
            {"pt_BR", "0,35 kg"}, {"pt", "0,35 kg"}, {"en", "0.35 kg"}, {"es", "0,35 kg"}, {"fr", "0,35 kg"}};
        for (const auto& [code, label] : labels) {
            // The separator comes from the app language looked up here, so "en" must show a point
            // even while the C locale uses a comma.
            const auto l10n = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(code)));
            EXPECT_EQ(kilogramLabel(0.35, *l10n), QString::fromUtf8(label)) << code << " under " << cLocale;
            EXPECT_EQ(kilogramLabel(1.0, *l10n), QStringLiteral("1 kg")) << code << " under " << cLocale;
        }
        // The C locale belongs to the whole process; left changed, it would reach the tests that
        // run afterwards.
        std::setlocale(LC_ALL, previous.c_str());
    }
}

TEST(GenericOrderItem, ProductionFlags)
{
    GenericOrderItem item;
    // Two ordered and none sent: there is work to send, but nothing to correct, as the kitchen
    // hasn't been told anything yet.
    item.quantity = 2;
    EXPECT_TRUE(item.hasPendingProduction());
    EXPECT_FALSE(item.hasProductionCorrection());
    item.productionSentQuantity = 2;
    EXPECT_FALSE(item.hasPendingProduction());
    EXPECT_FALSE(item.hasProductionCorrection());
    // Two were sent and just one is wanted now. The lower quantity counts both as pending and as a
    // correction, because production has to hear of it.
    item.quantity = 1;
    EXPECT_TRUE(item.hasPendingProduction());
    EXPECT_TRUE(item.hasProductionCorrection());
    // Serving the item ends the pending work, but the correction remains: 2 sent still doesn't
    // match 1 ordered.
    item.served = true;
    EXPECT_FALSE(item.hasPendingProduction());
    EXPECT_TRUE(item.hasProductionCorrection());
}

TEST(GenericOrderItem, RoundTripAndKeyOrder)
{
    GenericOrderItem full = weighed();
    full.productionDestination = ProductionPrintDestination::beverages;
    full.productionSectorId = QStringLiteral("bar");
    full.productionSectorName = QStringLiteral("Bar");
    full.pizzaSelection = halfAndHalf();
    full.note = QStringLiteral("sem cebola");
    // The sent quantity of a weighed item can be a fraction, here the same 0.35 as its weight, so
    // it mustn't be stored as an integer.
    full.productionSentQuantity = 0.35;
    GenericOrderItem minimal;
    minimal.productId = QStringLiteral("p");
    for (const GenericOrderItem& item : {full, minimal}) {
        const Json written = item.toJson();
        // Comparing the written texts catches a change in key order or number form as well as a
        // lost value.
        EXPECT_EQ(GenericOrderItem::fromJson(written).toJson().dump(), written.dump());
    }
    // An unset note is written as null, while an unset weight, sector or pizza leaves out its key.
    EXPECT_EQ(minimal.toJson().dump(),
              R"({"productId":"p","unitPrice":0.0,"quantity":1,"saleMode":"unit","note":null,"served":false,)"
              R"("additions":{},"additionPrices":{}})");
}

TEST(GenericOrderItem, ReaderFallbacksAndRejections)
{
    // Pairs an input with the check for its result, so one loop can run them; the loop's trace
    // names the JSON, as a failure inside a lambda wouldn't show which case it was.
    struct Case {
        const char* json;
        std::function<void(const GenericOrderItem&)> check;
    };
    const Case cases[] = {
        {R"({"productId": "p"})", [](const GenericOrderItem& i) { EXPECT_EQ(i.quantity, 1); }},
        {R"({"productId": "p", "productionStatus": "delivered"})", [](const GenericOrderItem& i) { EXPECT_TRUE(i.served); }},
        {R"({"productId": "p", "additions": {"a": "3", "b": "x", "c": 2, "d": 2.0}})",
         [](const GenericOrderItem& i) {
             // Counts may come as text, so "3" is 3, but "x" and the floating 2.0 become 0. The
             // default of -1 in value() proves that the key was kept with 0 and not dropped.
             EXPECT_EQ(i.additions.value(QStringLiteral("a")), 3);
             EXPECT_EQ(i.additions.value(QStringLiteral("b"), -1), 0);
             EXPECT_EQ(i.additions.value(QStringLiteral("c")), 2);
             EXPECT_EQ(i.additions.value(QStringLiteral("d"), -1), 0);
         }},
        {R"({"productId": "p", "additionPrices": {"a": "2", "b": 1}, "unitPrice": "9"})",
         [](const GenericOrderItem& i) {
             // Prices, unlike counts, are not read from text: "2" gives 0.0, and so does the unit
             // price "9".
             EXPECT_EQ(i.additionPrices.value(QStringLiteral("a"), -1), 0.0);
             EXPECT_EQ(i.additionPrices.value(QStringLiteral("b")), 1.0);
             EXPECT_EQ(i.unitPrice, 0.0);
         }},
        {R"({"productId": "p", "saleMode": " WEIGHT ", "weightKg": "1"})",
         [](const GenericOrderItem& i) {
             // The sale mode is trimmed and matched in any case, but a weight given as text is
             // dropped and left unset.
             EXPECT_EQ(i.saleMode, ProductSaleMode::weight);
             EXPECT_FALSE(i.weightKg);
         }},
        {R"({"productId": "p", "productionDestination": "", "productionSectorId": 7})",
         [](const GenericOrderItem& i) {
             // An empty destination means none was set, whereas an unknown one such as "Bar" in
             // the next case becomes kitchen.
             EXPECT_FALSE(i.productionDestination);
             EXPECT_EQ(i.productionSectorId, QStringLiteral("7"));
         }},
        {R"({"productId": "p", "productionDestination": "Bar"})",
         [](const GenericOrderItem& i) { EXPECT_EQ(i.productionDestination, ProductionPrintDestination::kitchen); }},
        {R"({"productId": "p", "pizzaSelection": "x"})", [](const GenericOrderItem& i) { EXPECT_FALSE(i.pizzaSelection); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        c.check(GenericOrderItem::fromJson(Json::parse(c.json)));
    }
    // The product id must be present and be text, the quantity must be a JSON integer, and a note
    // must be text. A pizza selection that isn't an object is ignored above, but an object whose
    // flavours aren't a list is refused.
    const char* rejected[] = {
        R"({"productId": 1})",
        R"({"unitPrice": 1})",
        R"({"productId": "p", "quantity": 2.0})",
        R"({"productId": "p", "quantity": "2"})",
        R"({"productId": "p", "note": 5})",
        R"({"productId": "p", "pizzaSelection": {"flavors": {}}})",
    };
    for (const char* json : rejected)
        EXPECT_THROW(GenericOrderItem::fromJson(Json::parse(json)), JsonReadError) << json;
}

TEST(PizzaSelection, SummaryDetailAndTotal)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    PizzaSelection s = halfAndHalf();
    // The base price plus the border, 50 + 8; the flavours' own prices are not added again.
    EXPECT_DOUBLE_EQ(s.totalPrice(), 58);
    // "1/2" and "2/2" are positions in the list, not shares of the pizza, which is why the second
    // half doesn't read 1/2.
    EXPECT_EQ(s.summary(), QStringLiteral("Grande | 1/2 Calabresa | 2/2 Mussarela | Borda Catupiry"));
    EXPECT_EQ(s.detailLines(), (QStringList{"Tamanho: Grande", "1/2: Calabresa", "2/2: Mussarela", "Borda: Catupiry"}));
    // The flavour left over still has a fraction of 0.5, but the number of flavours decides the
    // wording: a single one is shown without a position.
    s.flavors.removeLast();
    s.border.reset();
    EXPECT_EQ(s.summary(), QStringLiteral("Grande | Calabresa"));
    EXPECT_EQ(s.detailLines(), (QStringList{"Tamanho: Grande", "Sabor: Calabresa"}));
    // The index counts from 0 and the label from 1, so index 1 of 3 is "2/3". A single flavour
    // gets the word for a whole pizza.
    EXPECT_EQ(formatPizzaFlavorPosition(0, 1), QStringLiteral("Inteira"));
    EXPECT_EQ(formatPizzaFlavorPosition(1, 3), QStringLiteral("2/3"));
}

TEST(PizzaSelection, ReadsLeniently)
{
    const PizzaSelection s = PizzaSelection::fromJson(Json::parse(
        R"({"categoryId": 3, "pricingRule": " AVERAGE_FLAVOR ", "basePrice": "x",
            "flavors": [{"flavorId": "f", "fraction": null}, 4], "border": null})"));
    EXPECT_EQ(s.categoryId, QStringLiteral("3"));
    EXPECT_EQ(s.categoryName, QString());
    EXPECT_EQ(s.pricingRule, PizzaPricingRule::averageFlavor);
    EXPECT_EQ(s.basePrice, 0.0);
    ASSERT_EQ(s.flavors.size(), 1);
    // A null fraction means the whole pizza, 1.0. The stray 4 in the list is skipped, which leaves
    // one flavour.
    EXPECT_EQ(s.flavors[0].fraction, 1.0);
    EXPECT_FALSE(s.border);
    // A null list of flavours is read as empty, unlike the object that the item reader refuses.
    EXPECT_EQ(PizzaSelection::fromJson(Json::parse(R"({"flavors": null})")).flavors.size(), 0);
}
