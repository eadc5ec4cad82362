/*
 * Pins the cent arithmetic behind order totals: prices, weights and percents come in as reals, are
 * rounded once with halves away from zero, and the amounts are whole cents from then on. The tests
 * go from single products to percents, shares and averages, then to a complete order whose grand
 * total must be the exact sum of its rounded parts, and finally to the change due on mixed
 * payments. Many inputs sit on or near half a cent, where a different order of rounding would
 * show.
 */
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/money.h"
#include "models/order_amounts.h"

#include <gtest/gtest.h>

#include <limits>

namespace mesavo {
namespace {

// Builds a line charged by weight: the price is per kilogram, so 49.9 at 0.35 kg comes to 1747
// cents in the order test below.
GenericOrderItem weighed(double pricePerKg, double kg)
{
    GenericOrderItem item;
    item.productId = QStringLiteral("p");
    item.unitPrice = pricePerKg;
    item.saleMode = ProductSaleMode::weight;
    item.weightKg = kg;
    return item;
}

TEST(MoneyTest, ProductsAreRoundedOnceOnTheirDecimalValue)
{
    // NaN and infinity must give zero cents: converting them straight to an integer is undefined
    // in C++.
    const struct {
        double a;
        double b;
        qint64 cents;
    } cases[] = {
        {49.9, 0.35, 1747},      // 17.465: binary arithmetic gave 17.46
        {49.9, 0.25, 1248},      // 12.475
        {12.475, 1, 1248},
        {0.285, 1, 29},          // 0.285 * 100 is 28.499999... in binary
        {181.0 / 3, 0.35, 2112}, // an average-flavour price enters unrounded: 21.1166...
        {181.0 / 3, 1, 6033},
        {-12.475, 1, -1248},     // halves away from zero
        {1e-30, 1, 0},
        {std::numeric_limits<double>::quiet_NaN(), 1, 0},
        {std::numeric_limits<double>::infinity(), 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::product(c.a, c.b).cents(), c.cents) << c.a << " x " << c.b;
    EXPECT_EQ(Money::fromReal(12.475).cents(), 1248);
    EXPECT_EQ(Money::fromReal(1e300).cents(), Money::fromReal(1e301).cents()); // clamped, not wrapped
    // Two overflowing values could also be equal by wrapping to the same negative number, so the
    // sign is checked as well.
    EXPECT_GT(Money::fromReal(1e300).cents(), 0);
    // A sum of products is rounded at its end: two half cents make a cent.
    EXPECT_EQ(Money::productSum({{0.005, 1}, {0.005, 1}}).cents(), 1);
}

TEST(MoneyTest, PercentsAndDivisionsInWholeCents)
{
    EXPECT_EQ(Money::fromCents(10946).percent(10).cents(), 1095); // 10.946
    EXPECT_EQ(Money::fromCents(10000).percent(12.5).cents(), 1250);
    EXPECT_EQ(Money::fromCents(1005).percent(50).cents(), 503); // 5.025
    // The shares add up to the whole, and leftover cents go one each to the first shares: 500 over
    // 3 is 166 with 2 left, hence 167, 167, 166. A negative amount spreads its remainder the same
    // way. Zero parts give an empty list instead of a division by zero.
    const struct {
        qint64 whole;
        int parts;
        QList<qint64> shares;
    } cases[] = {
        {11541, 2, {5771, 5770}},
        {10000, 3, {3334, 3333, 3333}},
        {500, 3, {167, 167, 166}},
        {-100, 3, {-34, -33, -33}},
        {2, 3, {1, 1, 0}},
        {100, 0, {}},
    };
    for (const auto& c : cases) {
        QList<qint64> shares;
        for (const Money m : Money::fromCents(c.whole).split(c.parts))
            shares.append(m.cents());
        EXPECT_EQ(shares, c.shares) << c.whole << " / " << c.parts;
    }
    QList<qint64> weighted;
    for (const Money m : Money::fromCents(500).splitByWeights(
             {Money::fromCents(8000), Money::fromCents(0), Money::fromCents(700), Money::fromCents(500)}))
        weighted.append(m.cents());
    // The weights sum to 9200, so the exact shares of 500 are about 434.8, 0, 38.04 and 27.2. The
    // whole-cent shares still add up to 500, and a zero weight gets nothing.
    EXPECT_EQ(weighted, (QList<qint64>{435, 0, 38, 27}));
}

// Averages rounded once on the exact figures: a price charged over what was sold, a total over its orders.
TEST(MoneyTest, AveragesAreRoundedOnce)
{
    // The sum of the products is divided by the sum of what was sold: (40 x 1 + 60 x 3) / 4 is
    // 55.00, not the plain mean of 50. Rounding the charge first would be off: 17.47 / 0.35 gives
    // 49.91 instead of 49.90. A divisor of zero, or none, gives zero.
    const struct {
        const char* name;
        QList<Money::Term> charged;
        QList<double> sold;
        qint64 cents;
    } cases[] = {
        {"0,35 kg at 49,90", {{49.9, 0.35}}, {0.35}, 4990},
        {"two weights", {{49.9, 0.35}, {49.9, 0.25}}, {0.35, 0.25}, 4990},
        {"weighed by quantity", {{40, 1}, {60, 3}}, {1, 3}, 5500},
        {"a tie away from zero", {{0.25, 1}}, {2}, 13},
        {"a negative tie", {{-0.25, 1}}, {2}, -13},
        {"an average-flavour price", {{181.0 / 3, 0.35}}, {0.35}, 6033},
        {"nothing sold", {{10, 1}}, {0}, 0},
        {"no figures", {}, {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::quotient(c.charged, c.sold).cents(), c.cents) << c.name;
    const struct {
        qint64 total;
        qint64 count;
        qint64 cents;
    } tickets[] = {{10062, 2, 5031}, {25, 2, 13}, {-25, 2, -13}, {10000, 3, 3333}, {20000, 3, 6667}, {500, 0, 0}};
    for (const auto& t : tickets)
        EXPECT_EQ(Money::fromCents(t.total).dividedBy(t.count).cents(), t.cents) << t.total << " / " << t.count;
}

// The two weighed lines of one evening, a pizza at an average-flavour price and a 10 % fee: each line
// rounded once, the fee once on their sum, the total their sum.
TEST(MoneyTest, AnOrderIsTheSumOfItsRoundedLines)
{
    // The unrounded 60.333... plus 4.00 of bacon makes 6433 cents. itemTotal leaves the additions
    // out and additionsTotal holds them alone, so the two add up to total here.
    GenericOrderItem pizza;
    pizza.productId = QStringLiteral("pizza");
    pizza.unitPrice = 181.0 / 3;
    pizza.additions.insert(QStringLiteral("bacon"), 1);
    pizza.additionPrices.insert(QStringLiteral("bacon"), 4);
    const QList<GenericOrderItem> items{weighed(49.9, 0.35), weighed(49.9, 0.25), pizza};
    EXPECT_EQ(items[0].total().cents(), 1747);
    EXPECT_EQ(items[1].total().cents(), 1248);
    EXPECT_EQ(items[2].total().cents(), 6433);
    EXPECT_EQ(items[2].additionsTotal().cents(), 400);
    EXPECT_EQ(items[2].itemTotal().cents(), 6033);

    GenericOrder order(QStringLiteral("o"), QStringLiteral("Mesa 1"), GenericOrderType::mesa);
    order.serviceFeePercent = 10;
    order.discountValue = 5;
    const OrderAmounts amounts = OrderAmounts::of(order, items);
    EXPECT_EQ(amounts.items.cents(), 1747 + 1248 + 6433);
    EXPECT_EQ(amounts.serviceFee.cents(), 943); // 9.428
    // The fee is taken before the discount: 10 % of 9428, not of 8928. The discount of 5 is in
    // whole currency units, hence 500 cents.
    EXPECT_EQ(amounts.grand.cents(), 9428 + 943 - 500);
}

// The change is what the cash handed over leaves over the cash applied; none while anything is owed.
TEST(MoneyTest, ChangeOfMixedCashAndPix)
{
    GenericOrder order(QStringLiteral("o"), QStringLiteral("Mesa 1"), GenericOrderType::mesa);
    const Money grand = Money::fromCents(8495);
    // "Dinheiro" is the method that counts as cash. In the first row Pix covers 34.95 of 84.95, so
    // 50 of the 100 received is applied and 50 goes back. With 70 paid in total something is still
    // owed and no change is due, although more cash was received than applied.
    const struct {
        const char* name;
        QList<OrderPayment> payments;
        double received;
        qint64 change;
    } cases[] = {
        {"pix then cash note", {{QStringLiteral("Pix"), 34.95}, {QStringLiteral("Dinheiro"), 50}}, 100, 5000},
        {"cash alone, exact", {{QStringLiteral("Dinheiro"), 84.95}}, 84.95, 0},
        {"still owed", {{QStringLiteral("Pix"), 20}, {QStringLiteral("Dinheiro"), 50}}, 100, 0},
        {"no cash", {{QStringLiteral("Pix"), 84.95}}, 0, 0},
        {"one cent short counts as paid", {{QStringLiteral("Pix"), 34.94}, {QStringLiteral("Dinheiro"), 50}}, 60, 1000},
    };
    for (const auto& c : cases) {
        order.payments = c.payments;
        order.receivedAmount = c.received;
        EXPECT_EQ(cashChange(order, grand).cents(), c.change) << c.name;
    }
}

} // namespace
} // namespace mesavo
