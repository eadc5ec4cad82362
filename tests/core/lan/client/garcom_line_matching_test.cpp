// How the terminal names a line to the host: a row's position while its list is in place, else the
// first line that matches it.

#include "lan/client/garcom_line_matching.h"

#include <gtest/gtest.h>

namespace mesavo::lan::test {
namespace {

// A line without additions or pizza. The defaults give an unserved single unit with no note at
// all, which differs from an empty note in the data but not in the match.
GenericOrderItem lineOf(const char* productId, double price = 10, std::optional<QString> note = {}, bool served = false,
                        int quantity = 1)
{
    GenericOrderItem line;
    line.productId = QString::fromLatin1(productId);
    line.unitPrice = price;
    line.note = std::move(note);
    line.served = served;
    line.quantity = quantity;
    return line;
}

PizzaSelection pizzaOf(std::initializer_list<const char*> flavors)
{
    PizzaSelection pizza;
    pizza.variationId = QStringLiteral("g");
    pizza.basePrice = 40;
    // The flavours share the pizza evenly: two of them get 0.5 each, which is why 0.25 in
    // PizzaRule counts as another fraction. The id doubles as the name.
    for (const char* id : flavors)
        pizza.flavors.append({QString::fromLatin1(id), QString::fromLatin1(id), 1.0 / double(flavors.size()), 40});
    return pizza;
}

TEST(GarcomLineMatching, MatchRule)
{
    struct Case {
        const char* name;
        std::function<void(GenericOrderItem&)> change;
        bool matches;
    };
    // Prices are compared with a small tolerance: a gap of 0.5e-9 passes and 1e-6 does not. The
    // bacon rows rely on insert replacing the value already stored for that key, so they change a
    // count or a price and not the set of additions.
    const std::vector<Case> cases = {
        {"quantity, weight, served and production are not compared",
         [](auto& l) {
             l.quantity = 5;
             l.weightKg = 0.4;
             l.served = true;
             l.productionSentQuantity = 2;
             l.saleMode = ProductSaleMode::weight;
         },
         true},
        {"a missing note is the empty note", [](auto& l) { l.note = QString(); }, true},
        {"another note", [](auto& l) { l.note = QStringLiteral("sem gelo"); }, false},
        {"another product", [](auto& l) { l.productId = QStringLiteral("other"); }, false},
        {"price half a billionth apart", [](auto& l) { l.unitPrice += 0.5e-9; }, true},
        {"price a millionth apart", [](auto& l) { l.unitPrice += 1e-6; }, false},
        {"another addition count", [](auto& l) { l.additions.insert(QStringLiteral("bacon"), 2); }, false},
        {"an extra addition",
         [](auto& l) {
             l.additions.insert(QStringLiteral("ovo"), 1);
             l.additionPrices.insert(QStringLiteral("ovo"), 1);
         },
         false},
        {"another addition price", [](auto& l) { l.additionPrices.insert(QStringLiteral("bacon"), 3.5); }, false},
        {"a pizza on one side only", [](auto& l) { l.pizzaSelection = pizzaOf({"a"}); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GenericOrderItem base = lineOf("p");
        base.additions.insert(QStringLiteral("bacon"), 1);
        base.additionPrices.insert(QStringLiteral("bacon"), 3);
        GenericOrderItem other = base;
        c.change(other);
        EXPECT_EQ(garcomLinesMatch(base, other), c.matches);
        // The comparison must not depend on which line comes first.
        EXPECT_EQ(garcomLinesMatch(other, base), c.matches);
    }
}

TEST(GarcomLineMatching, PizzaRule)
{
    struct Case {
        const char* name;
        std::function<void(PizzaSelection&)> change;
        bool same;
    };
    // Flavours are compared by position, so the same two swapped count as another pizza. A border
    // with an empty id equals no border, even with the price of 5 it has here.
    const std::vector<Case> cases = {
        {"names, category and border price are not compared",
         [](auto& p) {
             p.categoryId = QStringLiteral("x");
             p.variationName = QStringLiteral("Grande");
             p.flavors[0].name = QStringLiteral("Outra");
         },
         true},
        {"flavours in another order", [](auto& p) { std::swap(p.flavors[0], p.flavors[1]); }, false},
        {"another size", [](auto& p) { p.variationId = QStringLiteral("m"); }, false},
        {"another fraction", [](auto& p) { p.flavors[0].fraction = 0.25; }, false},
        {"a border against none", [](auto& p) { p.border = PizzaBorderSelection{QStringLiteral("b"), {}, 5}; }, false},
        {"an empty border id is no border", [](auto& p) { p.border = PizzaBorderSelection{QString(), {}, 5}; }, true},
        {"one flavour fewer", [](auto& p) { p.flavors.removeLast(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto base = pizzaOf({"calabresa", "mussarela"});
        auto other = base;
        c.change(other);
        EXPECT_EQ(garcomSamePizzaSelection(base, other), c.same);
    }
    // Two lines without a pizza agree on this point, which plain products need in order to match.
    EXPECT_TRUE(garcomSamePizzaSelection(std::nullopt, std::nullopt));
}

TEST(GarcomLineMatching, RealIndex)
{
    // a and c are served and b is not: a served filter would show c second, yet its position in
    // the full list is 2.
    const auto a = lineOf("a", 10, {}, true);
    const auto b = lineOf("b");
    const auto c = lineOf("c", 10, {}, true);
    const auto twin = lineOf("t", 5);

    struct Case {
        const char* name;
        QList<GenericOrderItem> before;
        std::optional<QList<GenericOrderItem>> after; // a host detail in between
        int position;
        bool useHint;
        GenericOrderItem line;
        int expected;
    };
    // With the list untouched the position answers directly. After a replacement the hinted
    // position is tried first and kept if it exists and still matches, otherwise the first
    // matching line wins: in {c, a, b} position 2 holds b, so the search for c gives 0. For equal
    // twins the hint keeps 1, and without it the answer is 0. No match gives -1.
    const std::vector<Case> cases = {
        {"the served filter's third line keeps its own index", {a, b, c}, {}, 2, true, c, 2},
        {"an unchanged list answers by position, even without a hint", {twin, twin}, {}, 1, false, twin, 1},
        {"a reordered list: the hint now names another line", {a, b, c}, QList{c, a, b}, 2, true, c, 0},
        {"a shrunk list: a hint past the end finds the line", {a, b, c}, QList{a, c}, 2, true, c, 1},
        {"a replaced list still naming the line keeps the hint", {twin, twin}, QList{twin, twin}, 1, true, twin, 1},
        {"without a hint a replaced list answers its first match", {twin, twin}, QList{twin, twin}, 1, false, twin, 0},
        {"the line gone from the host", {a, b}, QList{a}, 1, true, b, -1},
        {"a served change on the host is still the same line", {a, b}, QList{a, lineOf("b", 10, {}, true, 3)}, 1, true,
         b, 1},
    };
    for (const auto& c0 : cases) {
        SCOPED_TRACE(c0.name);
        GarcomTicketLines lines;
        lines.replaceAll(c0.before);
        // Taken before the replacement, so it carries the generation of the list the row was built
        // from.
        const GarcomLineRef ref = lines.refAt(c0.position);
        if (c0.after)
            lines.replaceAll(*c0.after);
        EXPECT_EQ(garcomFindRealIndex(lines, c0.line, ref, c0.useHint), c0.expected);
    }
}

TEST(GarcomLineMatching, LocalEditRaisesTheGeneration)
{
    GarcomTicketLines lines;
    lines.replaceAll({lineOf("a"), lineOf("a")});
    // Names the second of two equal lines; the edit below makes this reference out of date.
    const auto ref = lines.refAt(1);
    auto edited = lines.items()[1];
    edited.quantity = 4;
    ASSERT_TRUE(lines.replaceAt(1, edited));
    EXPECT_NE(ref.generation, lines.generation());
    // Position 2 is past the end of a two-line list, so the edit is refused.
    EXPECT_FALSE(lines.replaceAt(2, edited));
    // The row built before the edit still names its own line, not the first twin.
    EXPECT_EQ(garcomFindRealIndex(lines, edited, ref, true), 1);
}

TEST(GarcomLineMatching, AdditionsEdit)
{
    // burger and plain differ in the note, so they are different lines for the edit although
    // product and price agree.
    auto burger = lineOf("burger", 20, QStringLiteral("sem cebola"));
    burger.productionSentQuantity = 1;
    const auto plain = lineOf("burger", 20);
    const auto soda = lineOf("soda", 5);
    Product bacon;
    bacon.id = QStringLiteral("bacon");
    bacon.price = 4;
    Product egg;
    egg.id = QStringLiteral("egg");
    egg.price = 2;
    Product staleEgg = egg;
    staleEgg.price = 9;

    OrderedMap<QString, int> chosen{{QStringLiteral("bacon"), 2}, {QStringLiteral("egg"), 1}};
    const auto prices = garcomAdditionPrices(chosen, {bacon, egg}, {staleEgg});
    ASSERT_TRUE(prices);
    EXPECT_EQ(prices->value(QStringLiteral("egg")), 2); // the state's product before the sheet's choice
    // With egg absent from the first list, its price falls back to the second one, 9 instead of 2.
    EXPECT_EQ(garcomAdditionPrices(chosen, {bacon}, {staleEgg})->value(QStringLiteral("egg")), 9);
    // One addition without a known price gives no prices at all, not a partial map.
    EXPECT_FALSE(garcomAdditionPrices(chosen, {bacon}, {}));

    // Both lines equal to burger get the new additions, at 0 and 3, not just the first.
    const auto out = garcomWithAdditions({burger, plain, soda, burger}, burger, chosen, *prices);
    ASSERT_EQ(out.size(), 4);
    for (int i : {0, 3}) {
        EXPECT_EQ(out[i].additions, chosen);
        // The sent quantity of 1 is cleared on the edited lines, while the note stays.
        EXPECT_FALSE(out[i].productionSentQuantity);
        EXPECT_EQ(out[i].note, burger.note);
    }
    EXPECT_EQ(out[1], plain);
    EXPECT_EQ(out[2], soda);
}

} // namespace
} // namespace mesavo::lan::test
