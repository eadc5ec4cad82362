/*
 * Checks that summarising many cash sessions in one call gives what evaluating each session alone
 * gives. The tests fill the fixture's sessions and orders, run both computations over the same
 * lists and compare them position by position. Fixed counts and sums then pin the results, since
 * two computations wrong in the same way would still agree. Amounts are compared exactly, so the
 * order in which they are added matters too.
 */
#include "cash/cash_session_summaries.h"

#include "../reports/report_fixture.h"

namespace mesavo {
namespace {

using test::at;

class CashSessionSummariesTest : public test::ReportFixture {};

// The one walk must give what the per-session evaluation gives, for sessions with orders by id, by window
// only, open, empty and repeated.
TEST_F(CashSessionSummariesTest, EqualsThePerSessionEvaluation)
{
    // Ends the window of the open session s3 at 12:00, which keeps o5 and leaves out o6.
    const ScopedManualClock clock(at(2026, 3, 6, 12));
    session(QStringLiteral("s1"), at(2026, 3, 5, 8), at(2026, 3, 5, 18));
    session(QStringLiteral("s2"), at(2026, 3, 5, 18), at(2026, 3, 5, 23));
    session(QStringLiteral("s3"), at(2026, 3, 6, 8), std::nullopt);
    session(QStringLiteral("s4"), at(2026, 1, 1, 8), at(2026, 1, 1, 9));
    // Asks for s1 twice: the result must hold an entry for each request, not for each distinct
    // session.
    sessions.append(sessions.first());
    // o2 is filed under s1 but created inside the window of s2. No order is filed under s2, so
    // that session goes by its window and takes o2 as well: one order counts in two sessions. o4
    // falls exactly on the closing time of s2 and still belongs to it.
    const struct {
        const char* id;
        LocalDateTime created;
        const char* sessionId;
        double total;
        double paid;
        const char* method;
    } rows[] = {
        {"o1", at(2026, 3, 5, 9), "s1", 50, 50, "Dinheiro"},
        {"o2", at(2026, 3, 5, 19), "s1", 30, 10, " pix "},
        {"o3", at(2026, 3, 5, 19, 30), nullptr, 20, 20, "dinheiro "},
        {"o4", at(2026, 3, 5, 23), nullptr, 5, 0, "Pix"},
        {"o5", at(2026, 3, 6, 9), nullptr, 7, 7, "Cartão"},
        {"o6", at(2026, 3, 6, 13), nullptr, 9, 9, "Cartão"}, // after now: outside the open window
    };
    for (const auto& r : rows) {
        auto o = order(QString::fromUtf8(r.id), std::nullopt, r.total, GenericOrderType::mesa, r.created);
        if (r.sessionId)
            o->cashSessionId = QString::fromUtf8(r.sessionId);
        // o4 paid nothing and gets no payment entry, so its whole 5 remains receivable.
        if (r.paid > 0)
            o->payments.append(OrderPayment(QString::fromUtf8(r.method), r.paid));
    }
    // A null entry between o2 and o3 must be skipped without ending the walk or counting as an
    // order.
    orders.insert(2, nullptr);

    const auto summaries = evaluateCashSessionSummaries(items, orders, sessions);
    // Stops here on a wrong size, since the loop indexes summaries by session position.
    ASSERT_EQ(summaries.size(), sessions.size());
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const auto expected = CashSessionFinancialSummary::evaluate(items, orders, *sessions[i]);
        const auto& got = summaries[i];
        // Compares pointers, so the same order objects must come in the same sequence, not merely
        // equal ones.
        EXPECT_EQ(got.orders, expected.orders) << i;
        EXPECT_EQ(got.salesTotal, expected.salesTotal) << i;
        EXPECT_EQ(got.receivedTotal, expected.receivedTotal) << i;
        EXPECT_EQ(got.receivableTotal, expected.receivableTotal) << i;
        EXPECT_EQ(got.cashReceivedTotal, expected.cashReceivedTotal) << i;
        EXPECT_EQ(got.unsettledOrdersCount, expected.unsettledOrdersCount) << i;
        EXPECT_EQ(got.totalsByMethod, expected.totalsByMethod) << i;
    }
    EXPECT_EQ(summaries[0].orders.size(), 2);
    EXPECT_EQ(summaries[1].orders.size(), 3); // by window: o2, o3 and o4
    EXPECT_EQ(summaries[2].orders.size(), 1);
    EXPECT_TRUE(summaries[3].orders.isEmpty());
}

// Orders of several sessions mixed in the list, and of a session not asked for, still land in their own.
TEST_F(CashSessionSummariesTest, MixedSessionsLandInTheirOwn)
{
    // Both sessions share one window, so only the id on an order can tell them apart.
    session(QStringLiteral("s1"), at(2026, 3, 5, 8), at(2026, 3, 5, 18));
    session(QStringLiteral("s2"), at(2026, 3, 5, 8), at(2026, 3, 5, 18));
    const char* ids[] = {"s1", "s2", "s2", "other", "s1", "s2", "s1"};
    int n = 0;
    for (const char* id : ids) {
        // Totals run from 10 to 16, each different, so an order in the wrong session changes the
        // sum: s1 gets 10 + 14 + 16 = 40, s2 gets 11 + 12 + 15 = 38, and the 13 of "other" goes to
        // neither.
        auto o = order(QStringLiteral("o%1").arg(n), at(2026, 3, 5, 9), 10 + n, GenericOrderType::mesa);
        o->cashSessionId = QString::fromUtf8(id);
        ++n;
    }
    const auto summaries = evaluateCashSessionSummaries(items, orders, sessions);
    ASSERT_EQ(summaries.size(), 2);
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const auto expected = CashSessionFinancialSummary::evaluate(items, orders, *sessions[i]);
        EXPECT_EQ(summaries[i].orders, expected.orders) << i;
        EXPECT_EQ(summaries[i].salesTotal, expected.salesTotal) << i;
    }
    EXPECT_EQ(summaries[0].orders.size(), 3);
    EXPECT_EQ(summaries[1].orders.size(), 3);
}

// A session whose orders come in several runs is summed run by run: the totals, the methods in order of first
// appearance (one first seen in a later run) and the cash must come out as one summation of all its orders.
TEST_F(CashSessionSummariesTest, SessionsSummedRunByRunEqualOneSummation)
{
    session(QStringLiteral("s1"), at(2026, 3, 5, 8), at(2026, 3, 5, 18));
    session(QStringLiteral("s2"), at(2026, 3, 5, 8), at(2026, 3, 5, 18));
    // The repeated s1 must also receive every run, not just the first request for it.
    sessions.append(sessions.first());
    // The s1 orders form four runs, split by s2 and "other". "Vale" first appears in the third
    // run, and the cash is spread over the first, second and fourth. Tenths have no exact binary
    // form, so adding up subtotals per run can differ in the last bits from one running sum.
    const struct {
        const char* sessionId;
        double total;
        double paid;
        const char* method;
    } rows[] = {
        {"s1", 10.1, 0.1, "Pix"},       {"s1", 20.2, 0.2, "Dinheiro"}, {"s2", 5, 5, "Cartão"},
        {"s1", 0.7, 0.7, " dinheiro "}, {"s2", 3.3, 0.3, "Pix"},       {"s1", 1.1, 0.1, "Pix"},
        {"s1", 2.2, 0.2, "Vale"},       {"other", 9, 9, "Dinheiro"},   {"s1", 0.3, 0.3, "Dinheiro"},
    };
    int n = 0;
    for (const auto& r : rows) {
        auto o = order(QStringLiteral("o%1").arg(n++), at(2026, 3, 5, 9), r.total, GenericOrderType::mesa);
        o->cashSessionId = QString::fromUtf8(r.sessionId);
        o->payments.append(OrderPayment(QString::fromUtf8(r.method), r.paid));
    }
    const auto summaries = evaluateCashSessionSummaries(items, orders, sessions);
    ASSERT_EQ(summaries.size(), 3);
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const auto expected = CashSessionFinancialSummary::evaluate(items, orders, *sessions[i]);
        const auto& got = summaries[i];
        EXPECT_EQ(got.orders, expected.orders) << i;
        EXPECT_EQ(got.salesTotal, expected.salesTotal) << i;
        EXPECT_EQ(got.receivedTotal, expected.receivedTotal) << i;
        EXPECT_EQ(got.receivableTotal, expected.receivableTotal) << i;
        EXPECT_EQ(got.cashReceivedTotal, expected.cashReceivedTotal) << i;
        EXPECT_EQ(got.unsettledOrdersCount, expected.unsettledOrdersCount) << i;
        EXPECT_EQ(got.totalsByMethod, expected.totalsByMethod) << i;
    }
    // Methods keep their spelling as keys, so "Dinheiro" and " dinheiro " stay separate here.
    EXPECT_EQ(summaries[0].totalsByMethod.keys(),
              (QList<QString>{QStringLiteral("Pix"), QStringLiteral("Dinheiro"), QStringLiteral(" dinheiro "),
                              QStringLiteral("Vale")}));
    // The cash total ignores case and outer spaces, so both spellings count. The terms stand in
    // order of the orders, because the comparison is exact.
    EXPECT_EQ(summaries[0].cashReceivedTotal, 0.2 + 0.7 + 0.3);
}

} // namespace
} // namespace mesavo
