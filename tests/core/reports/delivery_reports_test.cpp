/*
 * Pins the figures of two delivery reports, one grouped by courier and one by customer, by
 * building small sets of orders and comparing the finished reports with totals worked out by hand.
 * Both fixtures fill the collections inherited from ReportFixture through a delivery helper and
 * hand them to a report service in build(), so the orders must be in place before build() runs.
 * The courier report is computed directly, while the customer report is a coroutine that loads the
 * customers first and has to be waited for. The last two tests call the customer service without
 * build(), to control what changes or goes away while that load is pending.
 */
#include "report_fixture.h"

#include "reports/delivery_courier_report.h"
#include "reports/delivery_customers_report.h"
#include "reports/export/export_service.h"

#include "models/cash_session_summary.h"
#include "models/money.h"
#include "models/order_financial_check.h"

#include "support/scoped_time_zone.h"
#include "support/task_wait.h"

#include <qcoro/qcorotimer.h>
#include <QTimer>

namespace mesavo {
namespace {

using reports::DateRange;
using reports::DeliveryCustomerLifecycleStatus;
using reports::DeliveryCustomerTimeSlot;
using test::at;

// The courier service answers synchronously, so build() can follow any change to the orders and
// returns a new report over the same single day.
class CourierReportTest : public test::ReportFixture {
protected:
    // The range ends at the last second of the day, so the closing times used by these tests, from
    // 10:00 to 19:30, all fall inside it.
    const DateRange day{at(2026, 3, 5), at(2026, 3, 5, 23, 59, 59)};
    // The courier fields are set after order() has registered the order. The report still sees
    // them, because the returned pointer shares the object that orders holds. The total of 50 does
    // not include the fee.
    GenericOrderPtr delivery(const QString& id, LocalDateTime closedAt, std::optional<QString> courierId,
                             std::optional<QString> name, double fee, double cost)
    {
        auto o = order(id, closedAt, 50, GenericOrderType::delivery);
        o->courierId = std::move(courierId);
        o->courierNameSnapshot = std::move(name);
        o->deliveryFee = fee;
        o->courierCost = cost;
        return o;
    }
    reports::DeliveryCourierReport build()
    {
        return reports::DeliveryCourierReportService().buildReport(items, orders, day);
    }
};

TEST_F(CourierReportTest, EntriesAndSummariesPerCourier)
{
    delivery(QStringLiteral("a"), at(2026, 3, 5, 10), QStringLiteral("c1"), QStringLiteral("Joao Velho"), 10, 7);
    delivery(QStringLiteral("b"), at(2026, 3, 5, 12), QStringLiteral("c1"), QStringLiteral("Joao Novo"), 8, 7);
    // A blank id does not count as an id, so this delivery is keyed by its name, trimmed and
    // lower-cased to name:zeca. That puts it in one group with the next delivery, which has no id
    // at all.
    delivery(QStringLiteral("c"), at(2026, 3, 5, 11), QStringLiteral("  "), QStringLiteral(" Zeca "), 0, 0);
    delivery(QStringLiteral("d"), at(2026, 3, 5, 13), std::nullopt, QStringLiteral("zeca"), 5, 10);
    // An id without a readable name is not enough: with only blanks as the name, this delivery
    // counts as having no courier although c9 is set.
    delivery(QStringLiteral("e"), at(2026, 3, 5, 14), QStringLiteral("c9"), QStringLiteral("   "), 3, 0);
    // Neither this table order nor the delivery that was never closed may reach the report; their
    // 99 would show at once in the totals below.
    order(QStringLiteral("table"), at(2026, 3, 5, 12), 99);
    order(QStringLiteral("open"), std::nullopt, 99, GenericOrderType::delivery);

    const auto r = build();
    ASSERT_EQ(r.entries.size(), 5);
    EXPECT_EQ(r.entries.first().label, QStringLiteral("Mesa e")); // newest first
    EXPECT_EQ(r.withoutCourier(), 1);
    // The fees are 10 + 8 + 0 + 5 + 3 = 26 and the costs 7 + 7 + 0 + 10 + 0 = 24, which leaves 2.
    // The delivery without a courier still adds its fee of 3.
    EXPECT_DOUBLE_EQ(r.deliveryFees(), 26);
    EXPECT_DOUBLE_EQ(r.courierCosts(), 24);
    EXPECT_DOUBLE_EQ(r.netDeliveryResult(), 2);
    EXPECT_DOUBLE_EQ(r.orderTotal(), 5 * 50 + 26); // the delivery fees are part of the totals
    EXPECT_DOUBLE_EQ(r.averageTicket(), r.orderTotal() / 5);
    // Five deliveries fold into two groups of two, c and d under zeca, a and b under c1. The fifth
    // has no courier and forms no group.
    ASSERT_EQ(r.summaries.size(), 2);
    EXPECT_EQ(r.summaries[0].courierKey, QStringLiteral("name:zeca"));
    // The newest delivery of a group gives the displayed name: zeca from 13:00 rather than Zeca
    // from 11:00, and in the same way Joao Novo from 12:00 rather than Joao Velho from 10:00.
    EXPECT_EQ(r.summaries[0].courierName, QStringLiteral("zeca"));
    EXPECT_EQ(r.summaries[1].courierName, QStringLiteral("Joao Novo"));
    EXPECT_EQ(r.summaries[1].deliveries, 2);
    EXPECT_DOUBLE_EQ(r.summaries[1].deliveryFees, 18);
    EXPECT_DOUBLE_EQ(r.summaries[1].courierCosts, 14);

    // This key selects the deliveries that belong to no courier, so there is an entry but no
    // summary to go with it.
    const auto none = r.filteredByCourier(reports::DeliveryCourierReport::kWithoutCourierKey);
    ASSERT_EQ(none.entries.size(), 1);
    EXPECT_TRUE(none.summaries.isEmpty());
    const auto c1 = r.filteredByCourier(QStringLiteral("c1"));
    EXPECT_EQ(c1.entries.size(), 2);
    EXPECT_EQ(c1.summaries.size(), 1);
    // An unknown key gives an empty report, not the unfiltered one, and the range survives so that
    // the period can still be shown.
    const auto nobody = r.filteredByCourier(QStringLiteral("nobody"));
    EXPECT_TRUE(nobody.entries.isEmpty());
    EXPECT_EQ(nobody.range, day);
    // No key at all means no filter.
    EXPECT_EQ(r.filteredByCourier(std::nullopt).entries.size(), 5);
}

// One delivery evening with weighed lines that end in half cents: each order is paid what it shows, and every
// figure of the evening (cash session, sales report, its CSV, courier report) is the sum of the same cents,
// with nothing pending.
TEST_F(CourierReportTest, AnEveningOfDeliveriesReconciles)
{
    // The grand column is in cents and rounds the weighed line before adding: for a, 17.47 + 60 +
    // 5 = 82.47. Summed without rounding, the three weighed lines would give 47.405 instead of
    // 47.42, so a report that rounds only at the end would disagree with what the customers paid.
    const struct {
        const char* id;
        double kg;
        double pizza;
        double fee;
        const char* method;
        qint64 grand;
    } evening[] = {
        {"a", 0.35, 60, 5, "Dinheiro", 8247},   // 17.465 -> 17.47
        {"b", 0.25, 0, 6, "Pix", 1848},         // 12.475 -> 12.48
        {"c", 0.35, 30, 4.7, "Dinheiro", 5217},
    };
    // The session has no closing time, so it is evaluated while still open; the orders join it
    // through cashSessionId below.
    auto cash = session(QStringLiteral("s1"), at(2026, 3, 5, 17), std::nullopt);
    int minute = 0;
    for (const auto& o : evening) {
        // The increment runs before each use, so the orders close at 19:10, 19:20 and 19:30.
        auto d = delivery(QString::fromUtf8(o.id), at(2026, 3, 5, 19, minute += 10), QStringLiteral("m1"),
                          QStringLiteral("Rafa"), o.fee, 0);
        QList<GenericOrderItem> lines{weighed(QStringLiteral("p1"), o.kg, 49.9)};
        if (o.pizza > 0)
            lines.append(line(QStringLiteral("p2"), 1, o.pizza));
        // Inserting under the order's id makes these the lines of the order, in place of any
        // stored there earlier.
        items.insert(d->id, lines);
        d->cashSessionId = cash->id;
        // The payment is the expected total itself, so the order is settled only if the computed
        // total agrees with it.
        d->payments = {OrderPayment(QString::fromUtf8(o.method), double(o.grand) / 100)};
        EXPECT_EQ(Money::fromReal(OrderFinancialCheck::evaluate(lines, *d).grandTotal).cents(), o.grand) << o.id;
        EXPECT_TRUE(OrderFinancialCheck::evaluate(lines, *d).isSettled) << o.id;
    }
    // Sums of doubles can differ in their last bits, so the figures are compared as whole cents.
    const auto cents = [](double value) { return Money::fromReal(value).cents(); };

    const auto summary = CashSessionFinancialSummary::evaluate(items, orders, *cash);
    // 82.47 + 18.48 + 52.17 = 153.12, and the same number is expected from each report that
    // follows.
    EXPECT_EQ(cents(summary.salesTotal), 15312);
    EXPECT_EQ(cents(summary.receivedTotal), 15312);
    EXPECT_EQ(cents(summary.receivableTotal), 0);
    // Only the two orders paid in Dinheiro count here: 82.47 + 52.17 = 134.64. The Pix order
    // accounts for the other 18.48.
    EXPECT_EQ(cents(summary.cashReceivedTotal), 13464);

    const auto sales = manager().getSalesReport(day);
    EXPECT_EQ(cents(sales.totalSold), 15312);
    EXPECT_EQ(cents(sales.totalReceived), 15312);
    EXPECT_EQ(cents(sales.totalPending), 0);
    // The CSV is written from the report just checked, so a difference here would come from the
    // formatting or from the split by method.
    const QString csv = reports::ExportService::salesCsv(sales);
    EXPECT_TRUE(csv.contains(QStringLiteral("Dinheiro,134.64"))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("Pix,18.48"))) << csv.toStdString();

    // The courier report reaches the total another way, as lines of 137.42 plus fees of 15.70.
    EXPECT_EQ(cents(build().orderTotal()), 15312);
}

TEST_F(CourierReportTest, EmptyPeriod)
{
    const auto r = build();
    EXPECT_TRUE(r.entries.isEmpty());
    // With no entries the average has nothing to divide by and must still be 0. A NaN from 0 / 0
    // would carry through the sum and fail the comparison.
    EXPECT_EQ(r.orderTotal() + r.deliveryFees() + r.courierCosts() + r.averageTicket() + r.withoutCourier(), 0);
}

// The customer service looks beyond the period: period limits the in-period figures, while
// all-time totals, recent orders and the days since the last order also use older orders.
class CustomersReportTest : public test::ReportFixture {
protected:
    const DateRange period{at(2026, 3, 1), at(2026, 3, 31, 23, 59, 59)};
    QList<Customer> customers;
    GenericOrderPtr delivery(const QString& id, const QString& customerId, LocalDateTime closedAt, double total)
    {
        auto o = order(id, closedAt, total, GenericOrderType::delivery);
        o->customerId = customerId;
        return o;
    }
    void customer(const QString& id, const QString& name)
    {
        // The blanks around the values are deliberate, so that the tests can see the report trim
        // them.
        customers.append(Customer{id, name, QStringLiteral(" Rua A "), QStringLiteral(" 12 "), QStringLiteral(" 999 ")});
    }
    reports::DeliveryCustomersReportPtr build(LocalDateTime now)
    {
        // The days since the last order are counted up to the current time, so the clock stays
        // fixed until the report is finished.
        const ScopedManualClock clock(now);
        // The loader refers to the fixture through this, which holds because the wait below ends
        // before build() returns and the service is still alive then.
        reports::DeliveryCustomersReportService service([this]() -> QCoro::Task<QList<Customer>> { co_return customers; });
        // Categories, lines and products go in as functions, so the service can read them after
        // the customers have loaded; the orders are handed over directly.
        auto task = service.buildReport([this] { return categories; }, [this] { return items; }, orders,
                                        [this] { return products; }, period);
        return test::waitOrThrow(std::move(task));
    }
    // Returns a pointer into the report's own list, valid only while that report lives and its
    // list is unchanged, or null when the customer has no row.
    static const reports::DeliveryCustomerSummary* row(const reports::DeliveryCustomersReport& r, const QString& id)
    {
        for (const auto& c : r.customers)
            if (c.customerId == id)
                return &c;
        return nullptr;
    }
};

TEST_F(CustomersReportTest, NoDeliveryCustomers)
{
    // Three ways to stay out of the report: a delivery given no customer id, one whose id is only
    // blanks, and one with a customer and a closing time whose status is still open.
    order(QStringLiteral("a"), at(2026, 3, 5, 12), 10, GenericOrderType::delivery);
    delivery(QStringLiteral("b"), QStringLiteral("  "), at(2026, 3, 5, 12), 10);
    auto open = delivery(QStringLiteral("c"), QStringLiteral("x"), at(2026, 3, 5, 12), 10);
    open->status = GenericOrderStatus::open;
    const auto r = build(at(2026, 3, 20, 12));
    EXPECT_TRUE(r->customers.isEmpty());
    EXPECT_TRUE(r->reactivationOpportunities.isEmpty());
    EXPECT_EQ(r->dashboard.activeCustomers, 0);
}

TEST_F(CustomersReportTest, LifecycleByCalendarDays)
{
    // The cases sit on both sides of each limit: 15 days is active, 16 to 30 at risk, 31 due for
    // reactivation. The second spans only 15 days and 13 hours but crosses 16 midnights, and the
    // last spans 20 minutes yet counts as one day.
    const struct {
        LocalDateTime last;
        LocalDateTime now;
        int days;
        DeliveryCustomerLifecycleStatus status;
    } cases[] = {
        {at(2026, 3, 1, 12), at(2026, 3, 16, 12), 15, DeliveryCustomerLifecycleStatus::active},
        {at(2026, 3, 1, 12), at(2026, 3, 17, 1), 16, DeliveryCustomerLifecycleStatus::atRisk},
        {at(2026, 3, 1, 12), at(2026, 3, 31, 12), 30, DeliveryCustomerLifecycleStatus::atRisk},
        {at(2026, 3, 1, 12), at(2026, 4, 1, 0, 1), 31, DeliveryCustomerLifecycleStatus::reactivate},
        {at(2026, 3, 4, 23, 50), at(2026, 3, 5, 0, 10), 1, DeliveryCustomerLifecycleStatus::active},
    };
    for (const auto& c : cases) {
        // Each case must rest on a single order, since the count runs from the newest one the
        // customer has.
        orders.clear();
        delivery(QStringLiteral("o"), QStringLiteral("c1"), c.last, 10);
        const auto r = build(c.now);
        ASSERT_EQ(r->customers.size(), 1);
        EXPECT_EQ(r->customers[0].daysSinceLastOrder, c.days) << c.now.toIsoString().toStdString();
        EXPECT_EQ(r->customers[0].status, c.status) << c.now.toIsoString().toStdString();
    }
}

// Whole calendar days, also over a day of 23 or 25 hours.
TEST_F(CustomersReportTest, DayCountsAcrossDaylightSaving)
{
    // Dividing hours by 24 would go wrong here. From the start of 3 November to the start of 5
    // November 2018 there are only 47 hours in São Paulo, which truncates to 1 day instead of 2.
    const struct {
        const char* zone;
        LocalDateTime last;
        LocalDateTime now;
        int days;
    } cases[] = {{"America/Sao_Paulo", at(2018, 11, 3, 23, 30), at(2018, 11, 5, 0, 30), 2},
                 {"America/Sao_Paulo", at(2019, 2, 16, 23, 30), at(2019, 2, 17, 0, 30), 1},
                 {"Europe/Lisbon", at(2024, 10, 26, 23, 30), at(2024, 10, 28, 0, 30), 2}};
    for (const auto& c : cases) {
        // The zone is in force for one pass of the loop, covering both the order and the report
        // built from it.
        const test::ScopedTimeZone zone(c.zone);
        orders.clear();
        delivery(QStringLiteral("o"), QStringLiteral("c1"), c.last, 10);
        EXPECT_EQ(build(c.now)->customers.at(0).daysSinceLastOrder, c.days) << c.zone;
    }
}

TEST_F(CustomersReportTest, RowsVipsAndOpportunities)
{
    // Only a, b and c have a customer record; d, e and f are known through their orders alone.
    customer(QStringLiteral("a"), QStringLiteral(" Ana "));
    customer(QStringLiteral("b"), QStringLiteral("Bia"));
    customer(QStringLiteral("c"), QStringLiteral("Caio"));
    delivery(QStringLiteral("a1"), QStringLiteral("a"), at(2026, 3, 10, 12), 300);
    delivery(QStringLiteral("b1"), QStringLiteral("b"), at(2026, 3, 10, 12), 200);
    delivery(QStringLiteral("c1"), QStringLiteral("c"), at(2026, 3, 10, 12), 100);
    // Outside the period, so c has 100 in the period but 105 over all time, which puts it ahead of
    // d with 100 in both.
    delivery(QStringLiteral("c0"), QStringLiteral("c"), at(2026, 2, 10, 12), 5);
    auto removed = delivery(QStringLiteral("d1"), QStringLiteral("d"), at(2026, 3, 10, 12), 100);
    removed->deliveryAddress = QStringLiteral(" Rua B ");
    // The largest all-time amount, but nothing in the period, so e ranks behind all who bought in
    // March and is no VIP.
    delivery(QStringLiteral("e1"), QStringLiteral("e"), at(2026, 1, 10, 12), 1000);
    for (int i = 0; i < 7; ++i)
        delivery(QStringLiteral("f%1").arg(i), QStringLiteral("f"), at(2025, 12, 1 + i, 12), 1);

    const auto r = build(at(2026, 3, 20, 12));
    QStringList ids;
    for (const auto& c : r->customers)
        ids.append(c.customerId);
    EXPECT_EQ(ids, (QStringList{"a", "b", "c", "d", "e", "f"}));
    EXPECT_TRUE(row(*r, QStringLiteral("a"))->isVip);
    EXPECT_TRUE(row(*r, QStringLiteral("b"))->isVip);
    EXPECT_TRUE(row(*r, QStringLiteral("c"))->isVip); // 100 in the period, but the larger all-time gross
    EXPECT_FALSE(row(*r, QStringLiteral("d"))->isVip);
    EXPECT_FALSE(row(*r, QStringLiteral("e"))->isVip);
    EXPECT_EQ(row(*r, QStringLiteral("a"))->name, QStringLiteral("Ana"));
    EXPECT_EQ(row(*r, QStringLiteral("a"))->phone, QStringLiteral("999"));
    const auto* d = row(*r, QStringLiteral("d"));
    // Without a record the name is a fixed text and the phone stays empty, while the address is
    // taken from the order and trimmed.
    EXPECT_EQ(d->name, QStringLiteral("Cliente removido"));
    EXPECT_TRUE(d->phone.isEmpty());
    EXPECT_EQ(d->address, QStringLiteral("Rua B"));
    const auto* e = row(*r, QStringLiteral("e"));
    EXPECT_EQ(e->ordersInPeriod, 0);
    EXPECT_EQ(e->grossInPeriod, 0);
    EXPECT_EQ(e->status, DeliveryCustomerLifecycleStatus::reactivate);
    // Seven orders were placed on 1 to 7 December, but the row keeps five, starting with the
    // newest.
    EXPECT_EQ(row(*r, QStringLiteral("f"))->recentOrders.size(), 5);
    EXPECT_EQ(row(*r, QStringLiteral("f"))->recentOrders.first().date, at(2025, 12, 7, 12));
    // The list is not ordered by money: f, with 7 in all, comes before e with 1000. The last
    // orders lie 103 and 69 days back.
    ASSERT_EQ(r->reactivationOpportunities.size(), 2);
    EXPECT_EQ(r->reactivationOpportunities[0].customerId, QStringLiteral("f"));
    EXPECT_EQ(r->dashboard.activeCustomers, 4);
    EXPECT_EQ(r->dashboard.customersToReactivate, 2);
    // 300 + 200 + 100 + 100 = 700; the orders of December, January and February add nothing.
    EXPECT_DOUBLE_EQ(r->dashboard.grossInPeriod, 700);
}

TEST_F(CustomersReportTest, Preferences)
{
    category(QStringLiteral("k1"), QStringLiteral("Pizzas"));
    product(QStringLiteral("p1"), QStringLiteral("Calabresa"), QStringLiteral("k1"));
    // This product has no category, so its four sales cannot compete for the favourite category.
    product(QStringLiteral("p2"), QStringLiteral("Suco"));
    // Friday 6 and 13 March, Tuesday 10 and 17 March (the newest).
    const struct {
        const char* id;
        LocalDateTime when;
    } rows[] = {{"o1", at(2026, 3, 6, 10, 59)}, {"o2", at(2026, 3, 13, 11)}, {"o3", at(2026, 3, 10, 4, 30)},
                {"o4", at(2026, 3, 17, 18)}};
    for (const auto& o : rows) {
        delivery(QString::fromUtf8(o.id), QStringLiteral("c"), o.when, 0);
        items.insert(QString::fromUtf8(o.id), {line(QStringLiteral("p2"), 1, 1)});
    }
    // The only sale that leads to a known category, which is enough to make Pizzas the favourite.
    items[QStringLiteral("o1")].append(line(QStringLiteral("p1"), 1, 30));
    // Nine units of a product the catalog does not know, against four of p2 and one of p1.
    items[QStringLiteral("o2")].append(line(QStringLiteral("gone"), 9, 1));
    const auto r = build(at(2026, 3, 20, 12));
    const auto& c = r->customers.at(0);
    // Tuesday and Friday have two orders each; the tie goes to Tuesday, the day of the newest
    // order.
    EXPECT_EQ(c.preferredWeekday, 2);
    EXPECT_EQ(c.preferredTimeSlot, DeliveryCustomerTimeSlot::night); // 04:30 and 18:00 against one each
    EXPECT_EQ(c.favoriteCategoryName, QStringLiteral("Pizzas"));
    // The most bought product was removed from the catalog: no favourite, not the runner-up.
    EXPECT_FALSE(c.favoriteProductName);
    // The slot depends on the hour alone, so 10:59 is still morning and 11:00 is already lunch.
    EXPECT_EQ(reports::DeliveryCustomersReportService::timeSlotOf(10), DeliveryCustomerTimeSlot::morning);
    EXPECT_EQ(reports::DeliveryCustomersReportService::timeSlotOf(11), DeliveryCustomerTimeSlot::lunch);
}

// One customer's product and category counts never carry over to the next one's, and each one's ties go to
// what that customer bought first; interleaved orders still group by customer.
TEST_F(CustomersReportTest, EachCustomersFavouritesAreItsOwn)
{
    category(QStringLiteral("k1"), QStringLiteral("Pizzas"));
    category(QStringLiteral("k2"), QStringLiteral("Bebidas"));
    category(QStringLiteral("k3"), QStringLiteral("Doces"));
    product(QStringLiteral("p1"), QStringLiteral("Calabresa"), QStringLiteral("k1"));
    product(QStringLiteral("p2"), QStringLiteral("Suco"), QStringLiteral("k2"));
    product(QStringLiteral("p3"), QStringLiteral("Pudim"), QStringLiteral("k3"));
    // The amounts expose any carry-over: a bought five of p1, and if those were added to b's
    // single one, Calabresa would beat b's two Suco and two Pudim.
    const struct {
        const char* id;
        const char* customer;
        LocalDateTime when;
        const char* product;
        int quantity;
    } rows[] = {{"a1", "a", at(2026, 3, 10, 12), "p1", 5}, {"b1", "b", at(2026, 3, 11, 12), "p2", 2},
                {"a2", "a", at(2026, 3, 12, 12), "p2", 1}, {"b2", "b", at(2026, 3, 12, 13), "p3", 2},
                {"b3", "b", at(2026, 3, 9, 12), "p1", 1}};
    for (const auto& o : rows) {
        delivery(QString::fromUtf8(o.id), QString::fromUtf8(o.customer), o.when, 0);
        items.insert(QString::fromUtf8(o.id), {line(QString::fromUtf8(o.product), o.quantity, 10)});
    }
    const auto r = build(at(2026, 3, 20, 12));
    const struct {
        const char* customer;
        int orders;
        double gross;
        const char* product;
        const char* category;
        const char* newest;
    } expected[] = {{"a", 2, 60, "Calabresa", "Pizzas", "Mesa a2"},
                    // Suco and Pudim tie, Pudim bought later; Bebidas and Doces tie, Doces met first (newest first).
                    {"b", 3, 50, "Pudim", "Doces", "Mesa b2"}};
    for (const auto& e : expected) {
        const auto* c = row(*r, QString::fromUtf8(e.customer));
        // Stops here when the row is absent, since the checks below read through the pointer.
        ASSERT_TRUE(c) << e.customer;
        EXPECT_EQ(c->totalOrders, e.orders) << e.customer;
        EXPECT_DOUBLE_EQ(c->grossTotal, e.gross) << e.customer;
        EXPECT_EQ(c->favoriteProductName, QString::fromUtf8(e.product)) << e.customer;
        EXPECT_EQ(c->favoriteCategoryName, QString::fromUtf8(e.category)) << e.customer;
        EXPECT_EQ(c->recentOrders.first().label, QString::fromUtf8(e.newest)) << e.customer;
    }
}

// A loader that reads its captures after a wait, handed to a service gone before the wait ends: the report's
// frame keeps its own copy of the loader, so the captures are still there when the load resumes (a closure
// this large lives on the heap, where a read after its end is caught).
TEST_F(CustomersReportTest, ALoaderThatWaitsOutlivesTheServiceItCameFrom)
{
    customer(QStringLiteral("a"), QStringLiteral("Ana"));
    delivery(QStringLiteral("a1"), QStringLiteral("a"), at(2026, 3, 10, 12), 30);
    // build() is not used here because it would keep the service alive until the wait is over.
    const ScopedManualClock clock(at(2026, 3, 20, 12));
    // The service is a temporary and is destroyed at the end of this statement, while the task is
    // still suspended in the sleep.
    auto task = reports::DeliveryCustomersReportService([known = customers]() -> QCoro::Task<QList<Customer>> {
                    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                    co_return known;
                }).buildReport([this] { return categories; }, [this] { return items; }, orders, [this] { return products; },
                               period);
    const auto r = test::waitOrThrow(std::move(task));
    ASSERT_EQ(r->customers.size(), 1);
    EXPECT_EQ(r->customers[0].name, QStringLiteral("Ana"));
    EXPECT_DOUBLE_EQ(r->customers[0].grossTotal, 30);
}

// The orders are the caller's copy from before the load; the lines are read after it.
TEST_F(CustomersReportTest, ReadsTheLinesAsTheyAreAfterTheLoad)
{
    delivery(QStringLiteral("a1"), QStringLiteral("a"), at(2026, 3, 10, 12), 0);
    // The timer is shared with the loader, and holds the load open long enough for the test to
    // change its data in between.
    auto gate = std::make_shared<QTimer>();
    gate->setSingleShot(true);
    reports::DeliveryCustomersReportService service([gate]() -> QCoro::Task<QList<Customer>> {
        // The timer starts before it is awaited, since an idle timer would give nothing to wait
        // for.
        gate->start(10);
        co_await qCoro(gate.get()).waitForTimeout();
        co_return QList<Customer>{};
    });
    const ScopedManualClock clock(at(2026, 3, 20, 12));
    auto task = service.buildReport([this] { return categories; }, [this] { return items; }, orders,
                                    [this] { return products; }, period);
    // At this point the report waits for its customers. The new line must appear in the result and
    // the cleared orders must not matter: the row for a still exists, with a gross of 42.
    items.insert(QStringLiteral("a1"), {line(QStringLiteral("p1"), 1, 42)});
    orders.clear();
    const auto r = test::waitOrThrow(std::move(task));
    ASSERT_EQ(r->customers.size(), 1);
    EXPECT_DOUBLE_EQ(r->customers[0].grossTotal, 42);
}

} // namespace
} // namespace mesavo
