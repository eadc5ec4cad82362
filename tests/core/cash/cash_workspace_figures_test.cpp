/*
 * Checks the texts and sums behind the cash page: elapsed times, the open-orders line, order
 * labels, the attention headline, and the figures of the open session and of one day's history.
 * The text tests are tables of cases, run through one formatter with the texts of the case's
 * locale. The figures tests build sessions and orders, and the orders reach
 * computeCashWorkspaceFigures by way of history(). The last test takes
 * evaluateCashSessionSummaries, run over the same data, as the reference that the history rows
 * must equal.
 */
#include "cash/cash_workspace_figures.h"

#include "cash/cash_session_summaries.h"

#include "cash_history_fixture.h"
#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

namespace mesavo {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// Hours are the largest unit, so 26 hours stay 26h and do not become a day. A part that is zero is
// dropped, as in 2h, except that no time at all still reads 0min.
TEST(CashWorkspaceTextsTest, Elapsed)
{
    const struct {
        std::chrono::microseconds elapsed;
        const char* text;
    } cases[] = {
        {minutes(45), "45min"}, {minutes(59), "59min"}, {hours(2), "2h"}, {hours(3) + minutes(5), "3h 5min"},
        {hours(26) + minutes(10), "26h 10min"}, {minutes(0), "0min"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatCashElapsed(c.elapsed), QString::fromUtf8(c.text));
}

// Returns a set of texts that the caller owns. The tests dereference it inside the assertion
// itself, where the temporary lives until the whole expression ends, so the reference stays valid
// during the formatter call.
std::unique_ptr<AppLocalizations> cashTextsIn(const char* locale)
{
    return lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(locale)));
}

// One order is singular in every language; none reads as a session ready for its count.
TEST(CashWorkspaceTextsTest, OpenOrdersLinePlurals)
{
    const struct {
        const char* locale;
        int count;
        const char* text;
    } cases[] = {
        {"pt_BR", 0, "Sessão pronta para conferência quando encerrar as vendas."},
        {"pt_BR", 1, "1 pedido ainda precisa ser finalizado."},
        {"pt_BR", 3, "3 pedidos ainda precisam ser finalizados."},
        {"en", 1, "1 order still needs to be finished."},
        {"en", 2, "2 orders still need to be finished."},
        {"fr", 1, "1 commande doit encore être finalisée."},
        {"fr", 4, "4 commandes doivent encore être finalisées."},
        {"es", 1, "1 pedido aún debe finalizarse."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cashOpenOrdersLine(c.count, *cashTextsIn(c.locale)), QString::fromUtf8(c.text)) << c.locale << c.count;
}

// The type is its message in the chosen language; the stored label stays as stored.
TEST(CashWorkspaceTextsTest, OrderLabel)
{
    // The label wins over the number: a mesa with label 12 and number 3 reads Mesa · 12. A label
    // of blanks counts as none, so the number 5 is used, and with neither the type stands alone.
    const struct {
        const char* locale;
        GenericOrderType type;
        const char* label;
        std::optional<int> number;
        const char* text;
    } cases[] = {
        {"pt_BR", GenericOrderType::mesa, "12", 3, "Mesa · 12"},
        {"pt_BR", GenericOrderType::balcao, "", 7, "Balcão #7"},
        {"pt_BR", GenericOrderType::mesa, "   ", 5, "Mesa #5"},
        {"pt_BR", GenericOrderType::delivery, "", std::nullopt, "Delivery"},
        {"en", GenericOrderType::balcao, "", 7, "Counter #7"},
        {"fr", GenericOrderType::mesa, "Terraço", 2, "Table · Terraço"},
        {"fr", GenericOrderType::delivery, "", 9, "Livraison #9"},
    };
    for (const auto& c : cases) {
        GenericOrder order(QStringLiteral("o"), QString::fromUtf8(c.label), c.type);
        order.orderNumber = c.number;
        EXPECT_EQ(cashOrderLabel(order, *cashTextsIn(c.locale)), QString::fromUtf8(c.text)) << c.locale;
    }
}

// Calendar dates are compared: a month-long session is carried over too.
TEST(CashWorkspaceTextsTest, CarriedOver)
{
    // In Portuguese the wording depends on whether the date has changed, not on how long the
    // session has run: 23:50 to 00:10 is only 20 minutes yet reads "desde", while 3h 5min within
    // one day reads "há". From 14 March to 14 April is 31 days × 24 = 744h.
    const struct {
        const char* locale;
        LocalDateTime opened;
        LocalDateTime now;
        const char* headline;
    } cases[] = {
        {"pt_BR", LocalDateTime::fromParts(2026, 3, 7, 23, 50), LocalDateTime::fromParts(2026, 3, 8, 0, 10),
         "Caixa aberto desde 20min"},
        {"pt_BR", LocalDateTime::fromParts(2026, 3, 14, 9, 0), LocalDateTime::fromParts(2026, 4, 14, 9, 0),
         "Caixa aberto desde 744h"},
        {"pt_BR", LocalDateTime::fromParts(2026, 3, 14, 9, 0), LocalDateTime::fromParts(2026, 3, 14, 12, 5),
         "Caixa aberto há 3h 5min"},
        {"fr", LocalDateTime::fromParts(2026, 3, 14, 9, 0), LocalDateTime::fromParts(2026, 3, 14, 9, 27),
         "Caisse ouverte depuis 27min"},
        {"en", LocalDateTime::fromParts(2026, 3, 14, 9, 0), LocalDateTime::fromParts(2026, 3, 14, 11, 0),
         "Register open for 2h"},
    };
    for (const auto& c : cases) {
        CashSession session;
        session.openedAt = c.opened;
        EXPECT_EQ(cashAttentionHeadline(session, c.now, *cashTextsIn(c.locale)), QString::fromUtf8(c.headline)) << c.locale;
    }
}

class CashWorkspaceFiguresTest : public test::CashHistoryFixture {};

TEST_F(CashWorkspaceFiguresTest, OpenSessionAndTheDaysHistory)
{
    // Opened on the 6th and still open, so it must fill the open card yet be absent from the
    // history of the 7th.
    auto yesterday = std::make_shared<CashSession>();
    yesterday->id = QStringLiteral("open");
    yesterday->openedAt = LocalDateTime::fromParts(2026, 3, 6, 20, 0);
    yesterday->initialAmount = 10;
    yesterday->movements.append({QStringLiteral("m"), CashMovementType::withdrawal, 30,
                                 LocalDateTime::fromParts(2026, 3, 6, 21, 0), std::nullopt});
    auto morning = std::make_shared<CashSession>();
    morning->id = QStringLiteral("closed");
    morning->openedAt = LocalDateTime::fromParts(2026, 3, 7, 7, 0);
    morning->closedAt = LocalDateTime::fromParts(2026, 3, 7, 9, 0);
    auto noon = std::make_shared<CashSession>(*morning);
    noon->id = QStringLiteral("noon");
    noon->openedAt = LocalDateTime::fromParts(2026, 3, 7, 12, 0);

    auto order = std::make_shared<GenericOrder>(QStringLiteral("o1"), QString(), GenericOrderType::mesa);
    order->cashSessionId = QStringLiteral("open");
    // The padded upper-case name still counts as cash, while Pix adds only to the total received:
    // 5 in cash, 5 + 2 = 7 in all.
    order->payments = {OrderPayment(QStringLiteral(" DINHEIRO "), 5), OrderPayment(QStringLiteral("Pix"), 2)};
    orders.append(order);

    // The order is not an argument here; it gets in through history(), with a predicate that
    // accepts every order. The last argument, 15:00 on the 7th, sets the day whose sessions make
    // the history.
    const auto figures = computeCashWorkspaceFigures({yesterday, morning, noon}, yesterday,
                                                     history([](const GenericOrder&) { return true; }),
                                                     LocalDateTime::fromParts(2026, 3, 7, 15, 0));
    ASSERT_TRUE(figures.open);
    EXPECT_EQ(figures.open->orders.size(), 1);
    EXPECT_EQ(figures.open->ordersCount, 1);
    EXPECT_EQ(figures.open->openOrderCount, 1);
    EXPECT_EQ(figures.open->cashReceived, 5);
    EXPECT_EQ(figures.open->receivedTotal, 7);
    // The total is kept under the name as stored, spaces included, even though the cash sum
    // recognises it as dinheiro.
    EXPECT_TRUE(figures.open->totalsByMethod.contains(QStringLiteral(" DINHEIRO ")));
    EXPECT_EQ(figures.open->expectedCash(), 10 + 5 - 30); // negative, as the page shows it
    ASSERT_EQ(figures.history.size(), 2);
    EXPECT_EQ(figures.history[0].session, noon);
    EXPECT_EQ(figures.history[1].session, morning);
}

// A past day's sessions, their orders no longer in memory: each row counts and sums what the session's
// orders give (by id, else by its hours), and the open session, opened that day, reads as in its own card.
TEST_F(CashWorkspaceFiguresTest, APastDaysRowsFromTheStoreShowWhatTheirOrdersGive)
{
    const ScopedManualClock clock(test::at(2026, 3, 8, 12));
    auto morning = session(QStringLiteral("morning"), test::at(2026, 3, 7, 8), test::at(2026, 3, 7, 14), 50, 80);
    auto evening = session(QStringLiteral("evening"), test::at(2026, 3, 7, 18), test::at(2026, 3, 7, 23));
    auto open = session(QStringLiteral("open"), test::at(2026, 3, 7, 23, 30), std::nullopt);
    // Orders without a session id are placed by their creation time: c and d fall in evening's
    // 18:00 to 23:00, d exactly at the closing time, which still counts. Order f, at 02:00, comes
    // after the open session began but carries no id, and that session does not take it.
    const struct {
        const char* id;
        LocalDateTime created;
        const char* sessionId;
        double total;
        double paid;
    } rows[] = {
        {"a", test::at(2026, 3, 7, 9), "morning", 30, 30},   {"b", test::at(2026, 3, 7, 10), "morning", 12.35, 10},
        {"c", test::at(2026, 3, 7, 19), nullptr, 8, 8},      {"d", test::at(2026, 3, 7, 23), nullptr, 4, 4},
        {"e", test::at(2026, 3, 8, 1), "open", 9.9, 9.9},   {"f", test::at(2026, 3, 8, 2), nullptr, 5, 0},
    };
    for (const auto& r : rows) {
        auto o = order(QString::fromUtf8(r.id), r.created, r.total, GenericOrderType::mesa, r.created);
        if (r.sessionId)
            o->cashSessionId = QString::fromUtf8(r.sessionId);
        o->payments.append(OrderPayment(QStringLiteral("Pix"), r.paid));
    }
    const auto expected = evaluateCashSessionSummaries(items, orders, sessions);
    const LocalDateTime day = test::at(2026, 3, 7, 15);
    // With held false only the orders filed under the open session pass the predicate; with held
    // true all of them do. The rows must come out the same both ways.
    for (const bool held : {false, true}) {
        const auto figures = computeCashWorkspaceFigures(
            sessions, open, history([held](const GenericOrder& o) { return held || o.cashSessionId == QStringLiteral("open"); }), day);
        ASSERT_EQ(figures.history.size(), 3) << held;
        const std::shared_ptr<CashSession> newestFirst[] = {open, evening, morning};
        for (int i = 0; i < 3; ++i) {
            const auto& row = figures.history[i];
            const auto& e = expected[sessions.indexOf(newestFirst[i])];
            EXPECT_EQ(row.session, newestFirst[i]) << held << " " << i;
            EXPECT_EQ(row.ordersCount, e.orders.size()) << held << " " << i;
            // These comparisons of doubles are exact, with no tolerance, so both computations have
            // to round alike.
            EXPECT_EQ(row.receivedTotal, e.receivedTotal) << held << " " << i;
            EXPECT_EQ(row.soldTotal, e.salesTotal) << held << " " << i;
            EXPECT_EQ(row.pendingTotal, e.receivableTotal) << held << " " << i;
        }
        ASSERT_TRUE(figures.open);
        EXPECT_EQ(figures.open->ordersCount, figures.history[0].ordersCount);
        EXPECT_EQ(figures.open->receivedTotal, figures.history[0].receivedTotal);
    }
    EXPECT_EQ(expected[0].receivedTotal, 40);
    // In doubles 12.35 − 10 is slightly less than 2.35, so this exact match needs the sum to be
    // rounded to cents.
    EXPECT_EQ(expected[0].receivableTotal, 2.35);
    EXPECT_EQ(expected[1].orders.size(), 2); // by its hours: c and d
    EXPECT_EQ(expected[2].orders.size(), 1); // filed by id: e, not f
}

} // namespace
} // namespace mesavo
