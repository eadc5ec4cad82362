/*
 * Checks the daily business summary, the operator report and the waiter commission report against
 * figures worked out by hand. Each test fills the fixture with orders, line items, sessions or
 * history entries, asks manager() for a report and compares its fields. The data must be in place
 * before the report is requested, and loops that run separate scenarios on one fixture clear the
 * old data first. Most fixed dates lie around 5 March 2026; the clock-change cases use real dates.
 */
#include "report_fixture.h"

#include "support/scoped_time_zone.h"

namespace mesavo {
namespace {

using reports::DateRange;
using test::at;

class DailySummaryTest : public test::ReportFixture {};

// A day without data still yields a full summary, comparison included: going from 0 to 0 is
// reported as a change of 0 rather than left out.
TEST_F(DailySummaryTest, EmptyDay)
{
    const auto s = manager().getDailyBusinessSummary(at(2026, 3, 5, 15));
    // The summary was asked for at 15:00 but carries midnight, so a time within the day is
    // accepted.
    EXPECT_EQ(s.date, at(2026, 3, 5));
    EXPECT_EQ(s.ordersCreated + s.ordersClosed + s.openOrders + s.cashSessionsOpened + s.cashSessionsClosed, 0);
    EXPECT_TRUE(s.receivedByMethod.isEmpty());
    EXPECT_TRUE(s.topProducts.isEmpty());
    EXPECT_FALSE(s.hasOpenCashSession);
    ASSERT_TRUE(s.comparison);
    EXPECT_EQ(s.comparison->soldChange, 0);
    EXPECT_EQ(s.comparison->ordersChange, 0);
    EXPECT_EQ(s.comparison->ticketChange, 0);
}

// Creation and closing are counted apart, each by its own day. "yesterday" adds to the sales of 5
// March without being among the orders created then; "next" does the reverse.
TEST_F(DailySummaryTest, OrdersByCreationAndClosingDay)
{
    order(QStringLiteral("yesterday"), at(2026, 3, 5, 9), 40, GenericOrderType::mesa, at(2026, 3, 4, 22));
    order(QStringLiteral("today"), at(2026, 3, 5, 10), 60, GenericOrderType::mesa, at(2026, 3, 5, 9));
    order(QStringLiteral("open"), std::nullopt, 10, GenericOrderType::mesa, at(2026, 3, 5, 11));
    // Stored times keep microseconds: the last instant of the day still counts on it.
    order(QStringLiteral("late"), at(2026, 3, 5, 23, 59, 59, 999, 500), 5, GenericOrderType::mesa, at(2026, 3, 5, 23));
    // Closed exactly at midnight, the first instant of 6 March, so its 7 must stay out of the
    // sales of the 5th.
    order(QStringLiteral("next"), at(2026, 3, 6), 7, GenericOrderType::mesa, at(2026, 3, 5, 23, 30));
    const auto s = manager().getDailyBusinessSummary(at(2026, 3, 5));
    EXPECT_EQ(s.ordersCreated, 4);
    EXPECT_EQ(s.ordersClosed, 3);
    EXPECT_EQ(s.openOrders, 1); // "open"; "next" is closed, though only the day after
    // 40 + 60 + 5 from the three orders closed that day, and 105 / 3 gives the average of 35; the
    // open order's 10 stays out.
    EXPECT_DOUBLE_EQ(s.totalSold, 105);
    EXPECT_DOUBLE_EQ(s.averageTicket, 35);
    EXPECT_DOUBLE_EQ(s.comparison->soldChange, 100); // nothing sold the day before
    EXPECT_EQ(manager().buildDailyBusinessSummary(at(2026, 3, 6, 8)).ordersClosed, 1);
}

TEST_F(DailySummaryTest, CashOfTheSessionsClosedThatDayAndStillOpen)
{
    auto closed = session(QStringLiteral("s1"), at(2026, 3, 5, 8), at(2026, 3, 5, 22), 100, 310);
    closed->movements = {CashMovement{QStringLiteral("m1"), CashMovementType::supply, 50, at(2026, 3, 5, 12), {}},
                         CashMovement{QStringLiteral("m2"), CashMovementType::withdrawal, 80, at(2026, 3, 5, 13), {}}};
    auto o = order(QStringLiteral("o1"), at(2026, 3, 5, 12), 250);
    o->cashSessionId = QStringLiteral("s1");
    // Spaces and capitals in the method name must not matter: if this were not recognised as cash,
    // the expected total of s1 would lose 250.
    o->payments = {OrderPayment(QStringLiteral(" DINHEIRO "), 250)};
    session(QStringLiteral("s2"), at(2026, 3, 4, 8), std::nullopt, 20);            // opened before, still open
    order(QStringLiteral("o2"), std::nullopt, 0, GenericOrderType::mesa, at(2026, 3, 4, 9))->cashSessionId = QStringLiteral("s2");
    session(QStringLiteral("s3"), at(2026, 3, 5, 9), at(2026, 3, 5, 10), 5);        // no closing amount
    session(QStringLiteral("s4"), at(2026, 3, 2, 9), at(2026, 3, 4, 10), 999, 999); // closed before

    const auto s = manager().getDailyBusinessSummary(at(2026, 3, 5));
    EXPECT_EQ(s.cashSessionsOpened, 1); // s2, still open
    EXPECT_EQ(s.cashSessionsClosed, 2); // s1 and s3, opened and closed that day
    EXPECT_TRUE(s.hasOpenCashSession);
    EXPECT_DOUBLE_EQ(s.cashInitialTotal, 125);
    EXPECT_DOUBLE_EQ(s.cashSuppliesTotal, 50);
    EXPECT_DOUBLE_EQ(s.cashWithdrawalsTotal, 80);
    // For s1: 100 opening + 50 supply - 80 withdrawal + 250 paid in cash = 320. s2 and s3 have no
    // movements or cash sales, so their opening amounts stand.
    EXPECT_DOUBLE_EQ(s.cashExpectedTotal, 320 + 20 + 5);
    EXPECT_DOUBLE_EQ(s.cashCountedTotal, 310);
    // 310 counted - 320 expected, for s1 alone. s3 is closed but has no counted amount, so it adds
    // no difference; taking it as 0 would give -15.
    EXPECT_DOUBLE_EQ(s.cashDifferenceTotal, -10);

    // Tuesday 3 March: s4 was neither opened nor closed that day and was no longer open.
    const auto tuesday = manager().buildDailyBusinessSummary(at(2026, 3, 3, 12));
    // s2 is open now, but it was opened on 4 March, so the summary of an earlier day must not pick
    // it up.
    EXPECT_EQ(tuesday.cashInitialTotal, 0);
    EXPECT_FALSE(tuesday.hasOpenCashSession);
}

// Each session of the day counts once, by its state now: opened and closed that day is one closed session.
TEST_F(DailySummaryTest, SessionsCountOnceByTheirStateNow)
{
    // The last two columns are the counts expected in the summary of 5 March. A session opened on
    // the 5th and closed at 01:00 on the 6th counts as closed, not open, because its present state
    // decides.
    const struct {
        const char* name;
        LocalDateTime opened;
        std::optional<LocalDateTime> closed;
        int open;
        int closedCount;
    } cases[] = {
        {"opened and closed that day", at(2026, 3, 5, 8), at(2026, 3, 5, 18), 0, 1},
        {"opened that day, still open", at(2026, 3, 5, 8), std::nullopt, 1, 0},
        {"opened the day before, still open", at(2026, 3, 4, 8), std::nullopt, 1, 0},
        {"opened the day before, closed that day", at(2026, 3, 4, 8), at(2026, 3, 5, 2), 0, 1},
        {"opened that day, closed the day after", at(2026, 3, 5, 22), at(2026, 3, 6, 1), 0, 1},
        {"closed the day before", at(2026, 3, 3, 8), at(2026, 3, 4, 18), 0, 0},
        {"opened the day after", at(2026, 3, 6, 8), std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sessions.clear();
        session(QStringLiteral("s"), c.opened, c.closed, 10);
        const auto s = manager().buildDailyBusinessSummary(at(2026, 3, 5, 12));
        EXPECT_EQ(s.cashSessionsOpened, c.open);
        EXPECT_EQ(s.cashSessionsClosed, c.closedCount);
    }
}

TEST_F(DailySummaryTest, TopFiveProductsByRevenueOverTheDaysRange)
{
    for (int i = 0; i < 7; ++i)
        product(QStringLiteral("p%1").arg(i), QStringLiteral("P%1").arg(i));
    QList<GenericOrderItem> lines;
    for (int i = 0; i < 7; ++i)
        lines.append(line(QStringLiteral("p%1").arg(i), 1, 10 + i));
    order(QStringLiteral("o"), at(2026, 3, 5, 12));
    items.insert(QStringLiteral("o"), lines);
    const auto s = manager().getDailyBusinessSummary(at(2026, 3, 5));
    ASSERT_EQ(s.topProducts.size(), 5);
    EXPECT_EQ(s.topProducts.first().productId, QStringLiteral("p6"));
    // Revenue grows with the index: p6 down to p2 earn 16, 15, 14, 13 and 12, while p0 and p1,
    // with 10 and 11, fall off the list.
    EXPECT_EQ(s.topProducts.last().productId, QStringLiteral("p2"));
}

// The previous day is the calendar day before, also across a clock change.
TEST_F(DailySummaryTest, PreviousDayAcrossDaylightSaving)
{
    // Going back 24 hours instead of one calendar day can miss the day before. 4 November 2018 had
    // 23 hours in São Paulo, so 24 hours before midnight of the 5th is 23:00 on the 3rd.
    const struct {
        const char* zone;
        LocalDateTime day;
        LocalDateTime before;
    } cases[] = {{"America/Sao_Paulo", at(2018, 11, 5, 12), at(2018, 11, 4, 12)},
                 {"America/Sao_Paulo", at(2018, 11, 4, 12), at(2018, 11, 3, 12)},
                 {"America/Sao_Paulo", at(2019, 2, 17, 12), at(2019, 2, 16, 12)},
                 {"Europe/Lisbon", at(2024, 10, 28, 12), at(2024, 10, 27, 12)}};
    for (const auto& c : cases) {
        const test::ScopedTimeZone zone(c.zone);
        // The first case's order falls on 4 November, the day under test in the second case; if it
        // stayed, that day would show sales and the change would not be -100.
        orders.clear();
        items.clear();
        order(QStringLiteral("before"), c.before, 50);
        const auto s = manager().getDailyBusinessSummary(c.day);
        EXPECT_DOUBLE_EQ(s.comparison->soldChange, -100) << c.zone << " " << c.day.toIsoString().toStdString();
    }
}

class OperatorReportTest : public test::ReportFixture {
protected:
    const DateRange day{at(2026, 3, 5), at(2026, 3, 5, 23, 59, 59)};
    // Matches the exact name, case included, and gives null when there is no such row. The pointer
    // leads into the caller's list, which must outlive it.
    const reports::OperatorPerformance* row(const QList<reports::OperatorPerformance>& rows, const QString& name)
    {
        for (const auto& r : rows)
            if (r.operatorName == name)
                return &r;
        return nullptr;
    }
};

// The opening goes to the actor of the creation entry, the closing and its revenue to the actor of
// the latest closing entry, and other marks to whoever made them.
TEST_F(OperatorReportTest, CreditsCreatorsClosersAndMarks)
{
    // Open from 10:00:30 to 10:45:10, which is 44 minutes and 40 seconds; the report keeps the 44
    // whole minutes.
    auto a = order(QStringLiteral("a"), at(2026, 3, 5, 10, 45, 10), 80, GenericOrderType::mesa, at(2026, 3, 5, 10, 0, 30));
    addHistory(*a, OrderHistoryAction::created, at(2026, 3, 5, 10, 0, 30), QStringLiteral("x"), QStringLiteral("Ana"));
    addHistory(*a, OrderHistoryAction::itemServed, at(2026, 3, 5, 10, 10), QStringLiteral("ana"));
    addHistory(*a, OrderHistoryAction::closed, at(2026, 3, 5, 10, 20), QStringLiteral("Caixa"));
    addHistory(*a, OrderHistoryAction::reopened, at(2026, 3, 5, 10, 30), QStringLiteral("Caixa"));
    // The order was reopened and closed again, so this entry decides: Bruno gets the full 80,
    // while Caixa keeps a row with 0 closings.
    addHistory(*a, OrderHistoryAction::closed, at(2026, 3, 5, 10, 45), QStringLiteral("Bruno"));
    // A blank actor is skipped even with a user; the older entry, else createdBy, is used.
    auto b = order(QStringLiteral("b"), at(2026, 3, 5, 12), 20, GenericOrderType::balcao, at(2026, 3, 4, 23));
    addHistory(*b, OrderHistoryAction::created, at(2026, 3, 4, 23), QStringLiteral("Carla"), QStringLiteral(" "));
    addHistory(*b, OrderHistoryAction::closed, at(2026, 3, 5, 12), QStringLiteral("Bruno"));
    addHistory(*b, OrderHistoryAction::discountChanged, at(2026, 3, 5, 11), QStringLiteral("Dora"));
    auto c = order(QStringLiteral("c"), std::nullopt, 0, GenericOrderType::mesa, at(2026, 3, 5, 9));
    addHistory(*c, OrderHistoryAction::outForDelivery, at(2026, 3, 5, 9, 30), QStringLiteral("Moto"));

    const auto rows = manager().getOperatorPerformance(day);
    ASSERT_TRUE(row(rows, QStringLiteral("Ana")));
    EXPECT_EQ(row(rows, QStringLiteral("Ana"))->ordersOpened, 1);
    EXPECT_EQ(row(rows, QStringLiteral("ana"))->itemsServed, 1); // Ana and ana are two operators
    const auto* bruno = row(rows, QStringLiteral("Bruno"));
    ASSERT_TRUE(bruno);
    EXPECT_EQ(bruno->ordersClosed, 2);
    EXPECT_DOUBLE_EQ(bruno->revenue, 100);
    // 44 whole minutes for a, 780 for b (created the evening before).
    EXPECT_DOUBLE_EQ(bruno->averageCloseMinutes, (44 + 780) / 2.0);
    EXPECT_EQ(rows.first().operatorName, QStringLiteral("Bruno"));
    EXPECT_EQ(row(rows, QStringLiteral("Caixa"))->ordersClosed, 0);
    EXPECT_EQ(row(rows, QStringLiteral("Servidor"))->ordersOpened, 1); // c has no creation entry
    EXPECT_FALSE(row(rows, QStringLiteral("Carla")));                  // b was created before the period
    EXPECT_EQ(row(rows, QStringLiteral("Dora"))->revenue, 0);
    EXPECT_EQ(row(rows, QStringLiteral("Moto"))->dispatches, 1);
}

// An order closed before it was created (the clock was set back) adds no negative minutes.
TEST_F(OperatorReportTest, NegativeCloseTimeCountsAsZero)
{
    auto a = order(QStringLiteral("a"), at(2026, 3, 5, 10), 10, GenericOrderType::mesa, at(2026, 3, 5, 11));
    addHistory(*a, OrderHistoryAction::closed, at(2026, 3, 5, 10), QStringLiteral("Bruno"));
    auto b = order(QStringLiteral("b"), at(2026, 3, 5, 12, 30), 10, GenericOrderType::mesa, at(2026, 3, 5, 12));
    addHistory(*b, OrderHistoryAction::closed, at(2026, 3, 5, 12, 30), QStringLiteral("Bruno"));
    const auto rows = manager().getOperatorPerformance(day);
    // (0 + 30) / 2. Using the raw -60 minutes of a would give -15, and leaving a out would give
    // 30.
    EXPECT_DOUBLE_EQ(row(rows, QStringLiteral("Bruno"))->averageCloseMinutes, 15);
}

class CommissionReportTest : public test::ReportFixture {
protected:
    const DateRange day{at(2026, 3, 5), at(2026, 3, 5, 23, 59, 59)};
    QList<WaiterCommissionMember> members{
        {QStringLiteral("m1"), QStringLiteral("Ana"), {QStringLiteral("Zé")}, 10},
        {QStringLiteral("m2"), QStringLiteral("Bia"), {}, 5},
    };
    GenericOrderPtr by(const QString& id, const QString& creator, double total, LocalDateTime closedAt = at(2026, 3, 5, 12))
    {
        auto o = order(id, closedAt, total);
        o->createdBy = creator;
        return o;
    }
    // The pointer leads into the report, which must stay alive while it is used.
    const reports::WaiterCommissionPerformance* group(const reports::WaiterCommissionReport& r, const QString& name)
    {
        for (const auto& p : r.performances)
            if (p.name == name)
                return &p;
        return nullptr;
    }
};

// An order goes to its recorded member first, then to a member whose name or alias matches its
// creator, and failing that to a group named after the creator. The server and creators without a
// usable name have groups of their own.
TEST_F(CommissionReportTest, GroupsByMemberServerLegacyAndUnknown)
{
    by(QStringLiteral("a"), QStringLiteral("ana"), 200);
    auto recorded = by(QStringLiteral("b"), QStringLiteral("Ana"), 200);
    // The recorded member wins over the creator: Ana made this order, but it belongs to Bia at the
    // recorded 5 percent.
    recorded->waiterCommissionMemberId = QStringLiteral("m2");
    recorded->waiterCommissionPercent = 5;
    by(QStringLiteral("c"), QStringLiteral("zé"), 10);
    by(QStringLiteral("d"), QStringLiteral("ze"), 10);
    by(QStringLiteral("e"), QStringLiteral("Maria"), 10);
    by(QStringLiteral("f"), QStringLiteral("MARIA"), 10);
    by(QStringLiteral("g"), QStringLiteral("Servidor"), 30);
    by(QStringLiteral("h"), QStringLiteral(" Garcom "), 1);
    by(QStringLiteral("i"), QStringLiteral("  Maria  Clara"), 1);
    auto ghost = by(QStringLiteral("j"), QStringLiteral("Bia"), 1);
    // No member has this id, so the creator's name is used instead and the order still reaches
    // Bia.
    ghost->waiterCommissionMemberId = QStringLiteral("gone");

    const auto report = manager().getWaiterCommissionReport(day, members);
    const auto* ana = group(*report, QStringLiteral("Ana"));
    ASSERT_TRUE(ana);
    EXPECT_EQ(ana->ordersCount, 2); // a and the alias zé
    // 10 percent of 200 plus 10 percent of 10. The creator "ana" matches the member Ana despite
    // the case.
    EXPECT_DOUBLE_EQ(ana->commission, 21);
    EXPECT_TRUE(ana->hasEstimatedCommission);
    const auto* bia = group(*report, QStringLiteral("Bia"));
    EXPECT_EQ(bia->ordersCount, 2);
    EXPECT_DOUBLE_EQ(bia->commission, 10 + 0.05);
    EXPECT_FALSE(bia->orders.list().first()->isEstimated);
    // Accents do matter: "ze" does not match the alias "Zé" and gets its own group.
    EXPECT_EQ(group(*report, QStringLiteral("ze"))->ordersCount, 1);
    EXPECT_EQ(group(*report, QStringLiteral("Maria"))->ordersCount, 2);
    const auto* server = group(*report, QStringLiteral("Pedidos do servidor"));
    EXPECT_FALSE(server->memberId);
    EXPECT_EQ(server->commission, 0);
    EXPECT_EQ(group(*report, QStringLiteral("Sem identificacao"))->ordersCount, 1);
    EXPECT_EQ(group(*report, QStringLiteral("Maria  Clara"))->ordersCount, 1);
    EXPECT_EQ(report->performances.first().name, QStringLiteral("Ana")); // 210 against Bia's 201
    EXPECT_EQ(report->ordersCount(), 10);
}

TEST_F(CommissionReportTest, DetailsAreSharedByTheGroupAndItsDay)
{
    product(QStringLiteral("p1"), QStringLiteral("Pizza"));
    product(QStringLiteral("add"), QStringLiteral("Borda"));
    auto a = by(QStringLiteral("a"), QStringLiteral("Ana"), 0, at(2026, 3, 5, 12));
    auto l = line(QStringLiteral("p1"), 2, 10);
    l.additions.insert(QStringLiteral("add"), 2);
    // An addition with quantity 0 must not appear among the additions of the detail.
    l.additions.insert(QStringLiteral("none"), 0);
    l.additionPrices.insert(QStringLiteral("add"), 1.5);
    // "deleted" is not a registered product: its line keeps its amount of 1 but is shown under a
    // placeholder name.
    items.insert(QStringLiteral("a"), {l, line(QStringLiteral("deleted"), 1, 1)});
    a->payments = {OrderPayment(QStringLiteral("Pix"), 27)};
    addHistory(*a, OrderHistoryAction::closed, at(2026, 3, 5, 12), QStringLiteral("Caixa"));
    by(QStringLiteral("b"), QStringLiteral("Ana"), 10, at(2026, 3, 5, 13));
    by(QStringLiteral("c"), QStringLiteral("Ana"), 10, at(2026, 3, 6, 1)); // another period

    const auto report = manager().getWaiterCommissionReport(DateRange(at(2026, 3, 5), at(2026, 3, 6, 23, 59, 59)), members);
    ASSERT_EQ(report->performances.size(), 1);
    const auto& ana = report->performances.first();
    ASSERT_EQ(ana.dailyTotals.size(), 2);
    const auto& first = ana.dailyTotals.first();
    EXPECT_EQ(first.first, at(2026, 3, 5));
    EXPECT_EQ(first.second.ordersCount, 2);
    ASSERT_EQ(first.second.orders.list().size(), 2);
    // Compares addresses: the day's list and the group's list must point to the same detail
    // object, not to equal copies.
    EXPECT_EQ(first.second.orders.list()[0].get(), ana.orders.list()[0].get());
    EXPECT_EQ(ana.closedByCounts.value(QStringLiteral("Caixa")), 1);
    EXPECT_EQ(ana.closedByCounts.value(QStringLiteral("Sem identificacao")), 2);
    const auto& detail = *ana.orders.list()[0];
    EXPECT_DOUBLE_EQ(detail.orderTotal, 27);
    ASSERT_EQ(detail.items.size(), 2);
    EXPECT_EQ(detail.items[0].name, QStringLiteral("Pizza"));
    // Additions count per unit: 2 x (10 + 2 x 1.5) = 26, of which 2 x 2 x 1.5 = 6 is the
    // additions' share.
    EXPECT_DOUBLE_EQ(detail.items[0].total, 26);
    ASSERT_EQ(detail.items[0].additions.size(), 1);
    EXPECT_DOUBLE_EQ(detail.items[0].additions[0].total, 6);
    EXPECT_EQ(detail.items[1].name, QStringLiteral("Item não identificado"));
    EXPECT_EQ(detail.orderType, QStringLiteral("mesa"));
    EXPECT_EQ(detail.openedBy, QStringLiteral("Ana"));
    EXPECT_EQ(detail.payments.size(), 1);
}

// The details live in one block shared by the report: a detail kept alone keeps its order readable.
TEST_F(CommissionReportTest, ADetailKeptAfterItsReportStaysReadable)
{
    const struct {
        const char* id;
        GenericOrderType type;
        const char* typeName;
    } cases[] = {{"m", GenericOrderType::mesa, "mesa"},
                 {"b", GenericOrderType::balcao, "balcao"},
                 {"d", GenericOrderType::delivery, "delivery"}};
    for (const auto& c : cases)
        order(QString::fromUtf8(c.id), at(2026, 3, 5, 12), 10, c.type)->createdBy = QStringLiteral("Ana");
    auto report = manager().getWaiterCommissionReport(day, members);
    ASSERT_EQ(report->performances.size(), 1);
    QList<reports::WaiterCommissionOrderDetailPtr> kept = report->performances.first().orders.list();
    // Drops the test's hold on the report before the details are read, so the checks below depend
    // on the kept pointers alone.
    report.reset();
    ASSERT_EQ(kept.size(), 3);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i]->orderId, QString::fromUtf8(cases[i].id));
        EXPECT_EQ(kept[i]->orderType, QString::fromUtf8(cases[i].typeName));
        EXPECT_DOUBLE_EQ(kept[i]->orderTotal, 10);
    }
}

TEST_F(CommissionReportTest, EmptyPeriod)
{
    // The report exists even without orders, and the two configured members get no empty rows,
    // since groups come from orders.
    const auto report = manager().getWaiterCommissionReport(day, members);
    EXPECT_TRUE(report->performances.isEmpty());
    EXPECT_EQ(report->revenue(), 0);
    EXPECT_FALSE(report->hasEstimatedCommission());
}

} // namespace
} // namespace mesavo
