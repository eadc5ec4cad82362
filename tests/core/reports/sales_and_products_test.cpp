/*
 * Checks the sales, payment method, comparison and product reports against figures worked out by
 * hand. A test adds orders to the fixture, asks a new manager for a report on 5 March 2026 and
 * reads the result. Orders count by the moment they were closed, and comparisons use the day
 * before as the previous period. Tests with several cases in one body clear the orders between
 * them, because the fixture keeps adding to the same lists.
 */
#include "report_fixture.h"

namespace mesavo {
namespace {

using reports::DateRange;
using reports::ProductPerformance;
using reports::TrendIndicator;
using test::at;

class SalesReportTest : public test::ReportFixture {
protected:
    const DateRange day{at(2026, 3, 5), at(2026, 3, 5, 23, 59, 59)};
};

TEST_F(SalesReportTest, EmptyPeriodIsTheEmptyReport)
{
    order(QStringLiteral("open"), std::nullopt, 50);
    // order() leaves an order open when it has no closing time, so the closed status is set by
    // hand. Even with a payment of 50 it belongs to no period, since there is no moment to place
    // it by.
    const auto closedWithoutTime = order(QStringLiteral("x"), std::nullopt, 50);
    closedWithoutTime->status = GenericOrderStatus::closed;
    closedWithoutTime->payments.append(OrderPayment(QStringLiteral("Pix"), 50));
    const auto r = manager().getSalesReport(day);
    EXPECT_EQ(r.date, day.start);
    EXPECT_EQ(r.orders, 0);
    EXPECT_EQ(r.totalSold, 0);
    EXPECT_TRUE(r.salesByHour.isEmpty());
    EXPECT_TRUE(r.receivedByMethod.isEmpty());
    const auto m = manager().getPaymentMethodsSummary(day);
    EXPECT_TRUE(m.amountsByMethod.isEmpty());
    EXPECT_EQ(m.total, 0);
    EXPECT_TRUE(m.mostUsedMethod.isEmpty());
    // With no sales on either day the changes are 0, not the result of a division by zero.
    const auto c = manager().comparePeriods(day);
    EXPECT_EQ(c.revenueChange, 0);
    EXPECT_EQ(c.ordersChange, 0);
    EXPECT_EQ(c.ticketChange, 0);
}

// A previous period without sales leaves nothing to compare: the changes say so instead of +100%.
TEST_F(SalesReportTest, APreviousPeriodWithoutSalesHasNothingToCompare)
{
    const struct {
        const char* name;
        double yesterday; // < 0: no order the day before
        double today;     // < 0: no order today
        // Going from nothing to 80 and from 40 to 80 both give a change of 100, so this flag is
        // what tells a real doubling from a missing base.
        bool comparable;
        double revenueChange;
    } cases[] = {
        {"no sales either day", -1, -1, false, 0},
        {"sales only today", -1, 80, false, 100},
        {"sales both days", 40, 80, true, 100},
        {"sales only the day before", 40, -1, true, -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines left under an id without an order do not count. In the last case "t" still has its
        // lines from the case before, yet today has no sales.
        orders.clear();
        if (c.yesterday >= 0)
            order(QStringLiteral("y"), at(2026, 3, 4, 20), c.yesterday);
        if (c.today >= 0)
            order(QStringLiteral("t"), at(2026, 3, 5, 9), c.today);
        const auto comparison = manager().comparePeriods(day);
        EXPECT_EQ(comparison.revenueComparable, c.comparable);
        EXPECT_EQ(comparison.ordersComparable, c.comparable);
        EXPECT_EQ(comparison.ticketComparable, c.comparable);
        EXPECT_DOUBLE_EQ(comparison.revenueChange, c.revenueChange);
        // The daily summary makes its own comparison for the day that contains noon, and has to
        // agree with comparePeriods on what is comparable.
        const auto summary = manager().getDailyBusinessSummary(at(2026, 3, 5, 12));
        ASSERT_TRUE(summary.comparison);
        EXPECT_EQ(summary.comparison->soldComparable, c.comparable);
        EXPECT_EQ(summary.comparison->ordersComparable, c.comparable);
        EXPECT_EQ(summary.comparison->ticketComparable, c.comparable);
    }
}

TEST_F(SalesReportTest, SumsChecksPerHourMethodAndType)
{
    auto a = order(QStringLiteral("a"), at(2026, 3, 5, 12, 5), 100);
    // The two spellings differ in case and are kept as separate methods, as the keys below show.
    // Together they pay 80 of the 100.
    a->payments = {OrderPayment(QStringLiteral("Dinheiro"), 30), OrderPayment(QStringLiteral("dinheiro"), 50)};
    auto b = order(QStringLiteral("b"), at(2026, 3, 5, 12, 55), 100, GenericOrderType::delivery);
    b->payments = {OrderPayment(QStringLiteral("Pix"), 60), OrderPayment(QStringLiteral("Dinheiro"), 40.005)};
    auto c = order(QStringLiteral("c"), at(2026, 3, 5, 0, 10), 10, GenericOrderType::balcao);
    // A payment of 0 still puts its method in the report: it is counted once, with a share of 0
    // percent.
    c->payments = {OrderPayment(QStringLiteral("Cartão"), 0)};
    // Closed the next day: another period, whatever its creation.
    order(QStringLiteral("d"), at(2026, 3, 6, 0, 0), 999, GenericOrderType::mesa, at(2026, 3, 5, 10));

    const auto r = manager().getSalesReport(day);
    EXPECT_EQ(r.orders, 3);
    EXPECT_DOUBLE_EQ(r.totalSold, 210);
    EXPECT_DOUBLE_EQ(r.revenue, r.totalSold);
    // 80 from a, 60 + 40.01 from b and 0 from c. 40.005 becomes 40.01 before the sum, so b is a
    // cent over its total, and that cent does not lower what the others still owe.
    EXPECT_DOUBLE_EQ(r.totalReceived, 180.01); // each payment to the cent it reads as
    EXPECT_DOUBLE_EQ(r.totalPending, 30);
    EXPECT_EQ(r.pendingOrders, 2); // a leaves 20, c leaves 10; b is settled
    EXPECT_DOUBLE_EQ(r.averageTicket, 70);
    // Hours stand in the order they were first met, not sorted: 12 comes from a and 0 from c.
    // Orders a and b share hour 12, which makes 200.
    EXPECT_EQ(r.salesByHour.keys(), (QList<int>{12, 0}));
    EXPECT_DOUBLE_EQ(r.salesByHour.value(12), 200);
    EXPECT_EQ(r.receivedByMethod.keys(), (QStringList{"Dinheiro", "dinheiro", "Pix", "Cartão"}));
    double sum = 0;
    for (const auto& [method, amount] : r.receivedByMethod)
        sum += amount;
    EXPECT_DOUBLE_EQ(sum, r.totalReceived);
    EXPECT_EQ(r.tableOrders, 1);
    EXPECT_EQ(r.deliveryOrders, 1);
    EXPECT_EQ(r.counterOrders, 1);

    const auto m = manager().getPaymentMethodsSummary(day);
    EXPECT_EQ(m.countsByMethod.value(QStringLiteral("Cartão")), 1);
    EXPECT_EQ(m.percentagesByMethod.value(QStringLiteral("Cartão")), 0);
    // Dinheiro has 30 + 40.01 = 70.01, ahead of Pix with 60. The lower-case spelling has its own
    // 50.
    EXPECT_EQ(m.mostUsedMethod, QStringLiteral("Dinheiro"));
}

// Both methods have 50, so the amounts cannot decide. The one paid first leads in both results,
// which keeps the ranking the same from one run to the next.
TEST_F(SalesReportTest, EqualMethodsKeepTheirFirstSeenOrder)
{
    auto a = order(QStringLiteral("a"), at(2026, 3, 5, 9), 100);
    a->payments = {OrderPayment(QStringLiteral("Pix"), 50), OrderPayment(QStringLiteral("Dinheiro"), 50)};
    const auto m = manager().getPaymentMethodsSummary(day);
    EXPECT_EQ(m.mostUsedMethod, QStringLiteral("Pix"));
    EXPECT_EQ(m.methodsSortedByValue(), (QStringList{"Pix", "Dinheiro"}));
    EXPECT_DOUBLE_EQ(m.percentagesByMethod.value(QStringLiteral("Dinheiro")), 50);
}

TEST_F(SalesReportTest, ComparesWithThePreviousPeriod)
{
    order(QStringLiteral("y"), at(2026, 3, 4, 20), 50);
    order(QStringLiteral("t1"), at(2026, 3, 5, 9), 50);
    order(QStringLiteral("t2"), at(2026, 3, 5, 10), 100);
    // Revenue goes from 50 to 150, which is +200%; orders from 1 to 2, +100%; the average ticket
    // from 50 to 75, +50%.
    const auto c = manager().comparePeriods(day);
    EXPECT_DOUBLE_EQ(c.revenueChange, 200);
    EXPECT_DOUBLE_EQ(c.ordersChange, 100);
    EXPECT_DOUBLE_EQ(c.ticketChange, 50);
    EXPECT_EQ(c.toString(), QStringLiteral("PeriodComparison(revenue: +200.0%, orders: +100.0%, ticket: +50.0%)"));
}

class ProductReportTest : public test::ReportFixture {
protected:
    const DateRange day{at(2026, 3, 5), at(2026, 3, 5, 23, 59, 59)};
    void SetUp() override
    {
        // The catalog holds the awkward cases: a category without a name, a product without a
        // category and one whose category c9 does not exist. The report must still give each of
        // these products a category name.
        category(QStringLiteral("c1"), QStringLiteral("Pratos"));
        category(QStringLiteral("c2"), QString());
        product(QStringLiteral("kg"), QStringLiteral("Buffet"), QStringLiteral("c1"), ProductSaleMode::weight);
        product(QStringLiteral("u"), QStringLiteral("Suco"), QString());
        product(QStringLiteral("gone"), QStringLiteral("Zebra"), QStringLiteral("c9"));
        product(QStringLiteral("empty"), QStringLiteral("água"), QStringLiteral("c2"));
    }
    void sell(const QString& orderId, LocalDateTime closedAt, QList<GenericOrderItem> lines)
    {
        // Called without a total, order() adds no line of its own, so the lines given here are the
        // only ones under the id.
        order(orderId, closedAt);
        items.insert(orderId, std::move(lines));
    }
};

TEST_F(ProductReportTest, RowsFromTheLinesOfTheCatalogProducts)
{
    // The addition is charged for each unit: 2 × (10 + 3) = 26. It refers to the same product u,
    // yet the quantity sold stays 2, so additions count in revenue but not in quantity.
    auto unit = line(QStringLiteral("u"), 2, 10);
    unit.additions.insert(QStringLiteral("u"), 1);
    unit.additionPrices.insert(QStringLiteral("u"), 3);
    sell(QStringLiteral("a"), at(2026, 3, 5, 12), {weighed(QStringLiteral("kg"), 0.35, 50), unit,
                                                   line(QStringLiteral("deleted"), 5, 100)});
    sell(QStringLiteral("b"), at(2026, 3, 5, 13), {line(QStringLiteral("gone"), 1, 2.5), line(QStringLiteral("empty"), 1, 0)});

    // Rows come by revenue, highest first: 26, 17.5, 2.5 and 0. The line of "deleted" has no
    // product in the catalog and gets no row, which leaves four.
    const auto rows = manager().getProductPerformance(day);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].productId, QStringLiteral("u"));
    EXPECT_DOUBLE_EQ(rows[0].quantity, 2);
    EXPECT_DOUBLE_EQ(rows[0].revenue, 26); // with its additions, as the line was charged
    EXPECT_EQ(rows[0].categoryName, QStringLiteral("Sem Categoria"));
    EXPECT_EQ(rows[1].productId, QStringLiteral("kg"));
    EXPECT_DOUBLE_EQ(rows[1].quantity, 0.35);
    EXPECT_DOUBLE_EQ(rows[1].revenue, 17.5);
    EXPECT_EQ(rows[1].saleMode, ProductSaleMode::weight);
    EXPECT_EQ(rows[1].categoryName, QStringLiteral("Pratos"));
    EXPECT_EQ(rows[2].categoryName, QStringLiteral("Categoria Removida"));
    EXPECT_EQ(rows[3].categoryName, QStringLiteral("Categoria Removida"));
    EXPECT_EQ(rows[3].averagePrice, 0);
    double shares = 0;
    for (const auto& r : rows)
        shares += r.revenueShare;
    EXPECT_NEAR(shares, 100, 1e-9); // the deleted product's 500 is in no share
    EXPECT_EQ(rows[1].toString(), QStringLiteral("ProductPerformance(Buffet: 0.350 kg, 17.5)"));

    const auto byName = manager().getProductPerformance(day, ProductPerformance::SortBy::name);
    QStringList names;
    for (const auto& r : byName)
        names.append(r.productName);
    // Plain code units: capitals first, a lower-case initial after them.
    EXPECT_EQ(names, (QStringList{"Buffet", "Suco", "Zebra", "água"}));
    // A period without orders gives an empty list, not a row of zeros for each product in the
    // catalog.
    EXPECT_TRUE(manager().getProductPerformance(DateRange(at(2026, 1, 1), at(2026, 1, 1, 23, 59, 59))).isEmpty());
}

// The average price is what was charged per unit or kilogram, weighed by what was sold and rounded once: a
// line's own rounding stays out of it (0,350 kg at 49,90 charged 17,47, yet its price is 49,90).
TEST_F(ProductReportTest, TheAveragePriceIsThePriceChargedNotTheRoundedAmountDividedBack)
{
    // Takes the line by value and returns the changed copy. One addition at 4 on a price of 60
    // makes 64 per unit, so two units come to 128.
    auto bacon = [](GenericOrderItem item) {
        item.additions.insert(QStringLiteral("u"), 1);
        item.additionPrices.insert(QStringLiteral("u"), 4);
        return item;
    };
    // Two weighed lines show the difference: 17.465 and 12.475 are charged as 17.47 and 12.48,
    // 29.95 together. Divided by 0.6 kg that would be 49.92, while the expected price is 49.90.
    // For the price change, (1 × 40 + 3 × 60) / 4 = 55.
    const struct {
        const char* name;
        QList<GenericOrderItem> lines;
        double revenue;
        double averagePrice;
    } cases[] = {
        {"one weighed line", {weighed(QStringLiteral("kg"), 0.35, 49.9)}, 17.47, 49.90},
        {"two weighed lines", {weighed(QStringLiteral("kg"), 0.35, 49.9), weighed(QStringLiteral("kg"), 0.25, 49.9)}, 29.95, 49.90},
        {"a price change in the period", {weighed(QStringLiteral("kg"), 1, 40), weighed(QStringLiteral("kg"), 3, 60)}, 220, 55},
        {"units at two prices", {line(QStringLiteral("kg"), 1, 10), line(QStringLiteral("kg"), 2, 10.01)}, 30.02, 10.01},
        {"an addition counts in the price charged", {bacon(line(QStringLiteral("kg"), 2, 60))}, 128, 64},
        {"a half cent up in the line, not in the price", {weighed(QStringLiteral("kg"), 0.25, 49.9)}, 12.48, 49.90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        orders.clear();
        items.clear();
        sell(QStringLiteral("a"), at(2026, 3, 5, 12), c.lines);
        const auto rows = manager().getProductPerformance(day);
        // Every case sells under the product "kg", even those with unit lines, so the lines gather
        // in a single row.
        ASSERT_EQ(rows.size(), 1);
        // Compared in whole cents, so noise in the last digits of a double does not fail the case.
        EXPECT_EQ(Money::fromReal(rows[0].revenue).cents(), Money::fromReal(c.revenue).cents());
        EXPECT_EQ(Money::fromReal(rows[0].averagePrice).cents(), Money::fromReal(c.averagePrice).cents());
    }
}

TEST_F(ProductReportTest, TrendAgainstThePreviousPeriod)
{
    // A trend needs a change of more than 10 percent: 111 against 100 is up and 110 is stable, 89
    // is down and 90 is stable. A previous value of 0 is a sale at no charge and lets 5 count as
    // up, while -1 means no sale at all and gives stable.
    const struct {
        double previous;
        double current;
        TrendIndicator trend;
    } cases[] = {{100, 111, TrendIndicator::up},  {100, 110, TrendIndicator::stable}, {100, 89, TrendIndicator::down},
                 {100, 90, TrendIndicator::stable}, {0, 5, TrendIndicator::up},       {-1, 5, TrendIndicator::stable}};
    for (const auto& c : cases) {
        orders.clear();
        items.clear();
        if (c.previous >= 0)
            sell(QStringLiteral("p"), at(2026, 3, 4, 12), {line(QStringLiteral("u"), 1, c.previous)});
        sell(QStringLiteral("c"), at(2026, 3, 5, 12), {line(QStringLiteral("u"), 1, c.current)});
        // The two values are added to the message because the cases have no names to trace.
        EXPECT_EQ(manager().getProductTrend(QStringLiteral("u"), day), c.trend) << c.previous << " " << c.current;
    }
}

} // namespace
} // namespace mesavo
