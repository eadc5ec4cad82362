/*
 * Checks the arithmetic and the JSON reading of cash sessions: the expected drawer amount against
 * the counted one, the automatic closing amount, the choice of orders for a session, and the
 * totals and labels derived from them. Small builders make fresh sessions and orders around one
 * fixed opening time, so the tests share no changing state. Where a result depends on the current
 * time or the language, the test pins it with a scoped clock or locale.
 */
#include "models/cash_session.h"
#include "models/cash_session_summary.h"
#include "models/clock.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mesavo;
using namespace std::chrono_literals;

namespace {

const LocalDateTime kOpened = LocalDateTime::fromParts(2025, 3, 7, 8, 0);

// Without an argument the session is still open. The id is fixed, so separate calls within a test
// stand for the same session.
CashSession session(std::optional<LocalDateTime> closedAt = std::nullopt)
{
    CashSession s;
    s.id = QStringLiteral("1741338000000");
    s.openedAt = kOpened;
    s.openedBy = QStringLiteral("Ana");
    s.initialAmount = 100;
    s.closedAt = closedAt;
    return s;
}

// The status is closed whatever the payments, so an empty list gives a closed order with nothing
// received. Without a session id, only the creation time can place the order in a session.
GenericOrderPtr paidOrder(const char* id, LocalDateTime createdAt, std::optional<QString> sessionId,
                          QList<OrderPayment> payments)
{
    auto o = std::make_shared<GenericOrder>(QString::fromLatin1(id), QString(), GenericOrderType::balcao,
                                            GenericOrderStatus::closed, std::nullopt, createdAt);
    o->cashSessionId = std::move(sessionId);
    o->payments = std::move(payments);
    return o;
}

} // namespace

TEST(CashConference, ExpectedAgainstCounted)
{
    struct Case {
        std::optional<double> declared;
        double difference;
    };
    // The expected amount is 100 + 250 + 50 - 80 = 320, so 300 is 20 short and 330 is 10 over. A
    // gap of 0.004, under half a cent, counts as none. With nothing declared the difference is 0,
    // not -320.
    const Case cases[] = {{300, -20}, {320.004, 0}, {330, 10}, {std::nullopt, 0}};
    for (const Case& c : cases) {
        const CashConferenceData d = buildCashConferenceData(c.declared, 250, 100, 250, 50, 80, true);
        EXPECT_DOUBLE_EQ(d.expectedCashAmount, 320);
        EXPECT_EQ(d.countedCashAmount.has_value(), c.declared.has_value());
        EXPECT_NEAR(d.difference, c.difference, 1e-9) << c.declared.value_or(-1);
        EXPECT_FALSE(d.legacyClosingAdjusted);
    }
    // 10 - 500 would give -490; the expected amount stops at zero.
    EXPECT_EQ(buildCashConferenceData(std::nullopt, 10, 0, 10, 0, 500, true).expectedCashAmount, 0.0);
}

TEST(CashConference, RecognisesLegacyClosings)
{
    // The declared 500 equals the fourth argument, while the expected cash is 200 + 100 = 300.
    // Such a closing is taken as legacy: the counted amount becomes 300 and the difference
    // disappears.
    const CashConferenceData d = buildCashConferenceData(500, 200, 100, 500, 0, 0, true);
    EXPECT_TRUE(d.legacyClosingAdjusted);
    EXPECT_EQ(d.countedCashAmount, 300.0);
    EXPECT_EQ(d.difference, 0.0);
}

// The drawer's cash is the one method named "dinheiro", whatever its case and surrounding spaces.
TEST(CashConference, CashMethodName)
{
    // The whole name has to match, so an added suffix or a missing letter makes it another method.
    const struct {
        const char* method;
        bool cash;
    } cases[] = {
        {"Dinheiro", true}, {" DINHEIRO ", true}, {"dinheiro\t", true}, {"Dinheiro 2", false},
        {"Dinheir", false}, {"", false},          {"cash", false},        {"Pix", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isCashPaymentMethodName(QString::fromUtf8(c.method)), c.cash) << c.method;
}

TEST(CashConference, AutomaticClosingAmount)
{
    // 250 + 100 + 50 - 80 = 320; the second argument plays no part while the first is a number.
    EXPECT_DOUBLE_EQ(resolveAutomaticCashClosingAmount(250, 1, 100, 50, 80), 320);
    // NaN switches to the second argument, which is returned as it is: 42, not 42 + 100.
    EXPECT_DOUBLE_EQ(resolveAutomaticCashClosingAmount(std::nan(""), 42, 100, 0, 0), 42);
    // 10 - 50 is negative, so the result is held at zero.
    EXPECT_EQ(resolveAutomaticCashClosingAmount(10, 0, 0, 0, 50), 0.0);
}

TEST(CashSession, JsonRoundTripAndReaderRules)
{
    // The reader puts the current time where a date is null or unreadable; a fixed clock lets
    // those fields be compared exactly.
    const ScopedManualClock clock(LocalDateTime::fromParts(2025, 3, 7, 23, 0));
    CashSession s = session(kOpened + 10h);
    s.closedBy = QStringLiteral("Bia");
    s.closingAmount = 320;
    s.movements = {{QStringLiteral("mov-1"), CashMovementType::withdrawal, 80, kOpened + 1h, QStringLiteral("troco")},
                   {QStringLiteral("mov-2"), CashMovementType::supply, 50, kOpened + 2h, std::nullopt}};
    const Json j = s.toJson();
    EXPECT_EQ(j["movements"][0]["type"], "sangria");
    EXPECT_EQ(CashSession::fromJson(j), s);
    // Supplies add and withdrawals subtract: 50 - 80 = -30.
    EXPECT_DOUBLE_EQ(s.movementBalance(), -30);

    const CashSession read = CashSession::fromJson(Json::parse(R"({"id": "s", "openedAt": null, "closedAt": "",
        "closingAmount": "300", "movements": [{"id": "m1", "type": "withdrawal", "amount": "12.5", "createdAt": "x"},
                                                {"type": "sangria", "amount": 5}, 7]})"));
    EXPECT_EQ(read.openedAt, Clock::now());
    // An empty closing date reads as none, so the session counts as open.
    EXPECT_FALSE(read.closedAt);
    // A closing amount given as text is dropped, whereas a movement's amount given as text,
    // "12.5", is parsed.
    EXPECT_FALSE(read.closingAmount);
    ASSERT_EQ(read.movements.size(), 1); // the movement without id is dropped
    // Both "withdrawal" and "sangria" are read as this type, but only "sangria" is written back.
    EXPECT_EQ(read.movements[0].type, CashMovementType::withdrawal);
    EXPECT_DOUBLE_EQ(read.movements[0].amount, 12.5);
    EXPECT_EQ(read.movements[0].createdAt, Clock::now());
    EXPECT_EQ(read.movements[0].toJson()["type"], "sangria");
    EXPECT_TRUE(CashSession::fromJson(Json::parse(R"({"id": "s", "movements": {}})")).movements.isEmpty());

    // A number where text or a date belongs throws instead of falling back to a default. In the
    // last case a bad note inside one movement fails the whole session, unlike a missing id, which
    // only drops that movement.
    for (const char* bad : {R"({"id": 1})", R"({"id": "s", "openedAt": 5})", R"({"id": "s", "closedAt": 5})",
                            R"({"id": "s", "note": 5})", R"({"id": "s", "movements": [{"id": "m", "note": 1}]})"})
        EXPECT_THROW(CashSession::fromJson(Json::parse(bad)), JsonReadError) << bad;
}

TEST(CashSessionFinancialSummary, OrdersByIdOrByWindow)
{
    // The session is open, so its window runs from the opening to this clock's time. Both ends are
    // included: the order at the opening and the one at the current minute stay, while those just
    // before and an hour later go.
    const ScopedManualClock clock(kOpened + 5h);
    const QList<GenericOrderPtr> orders{
        paidOrder("before", kOpened - 1min, std::nullopt, {}),
        paidOrder("atOpening", kOpened, std::nullopt, {}),
        paidOrder("now", kOpened + 5h, std::nullopt, {}),
        paidOrder("later", kOpened + 6h, std::nullopt, {}),
    };
    QStringList ids;
    for (const GenericOrderPtr& o : CashSessionFinancialSummary::resolveOrdersForSession(session(), orders))
        ids.append(o->id);
    EXPECT_EQ(ids, (QStringList{"atOpening", "now"}));

    // One order carrying the session's id is enough to switch off the window: only orders with
    // that id are returned, even though this one was created two hours before the opening.
    QList<GenericOrderPtr> tied = orders;
    tied.append(paidOrder("tied", kOpened - 2h, session().id, {}));
    const QList<GenericOrderPtr> resolved = CashSessionFinancialSummary::resolveOrdersForSession(session(), tied);
    ASSERT_EQ(resolved.size(), 1);
    EXPECT_EQ(resolved[0]->id, QStringLiteral("tied"));
}

TEST(CashSessionFinancialSummary, SumsPerMethodAndCash)
{
    const QString sid = session().id;
    const QList<GenericOrderPtr> orders{
        paidOrder("a", kOpened, sid, {OrderPayment(QStringLiteral("Dinheiro"), 30), OrderPayment(QStringLiteral("Pix"), 10)}),
        paidOrder("b", kOpened, sid, {OrderPayment(QStringLiteral("  dinheiro "), 20)}),
        paidOrder("c", kOpened, sid, {}),
    };
    // Order totals are 40, 2 x 15 = 30 and 5, making 75. Payments are 40, 20 and 0, making 60, so
    // 10 is still due on "b" and 5 on "c". The average is 75 / 3 = 25.
    OrderItemsById items;
    items.insert(QStringLiteral("a"), {GenericOrderItem{QStringLiteral("p"), 1, 40}});
    items.insert(QStringLiteral("b"), {GenericOrderItem{QStringLiteral("p"), 2, 15}});
    items.insert(QStringLiteral("c"), {GenericOrderItem{QStringLiteral("p"), 1, 5}});
    const CashSessionFinancialSummary s = CashSessionFinancialSummary::evaluate(items, orders, session(kOpened + 1h));
    EXPECT_DOUBLE_EQ(s.salesTotal, 75);
    EXPECT_DOUBLE_EQ(s.receivedTotal, 60);
    EXPECT_DOUBLE_EQ(s.receivableTotal, 15);
    EXPECT_DOUBLE_EQ(s.cashReceivedTotal, 50);
    EXPECT_EQ(s.unsettledOrdersCount, 2);
    // Methods are keyed by the name as written, in the order first met, so the two spellings of
    // cash stay apart here although cashReceivedTotal adds them, 30 + 20.
    EXPECT_EQ(s.totalsByMethod.keys(), (QList<QString>{"Dinheiro", "Pix", "  dinheiro "}));
    EXPECT_DOUBLE_EQ(s.averageTicket(), 25);
}

TEST(CashSoldItems, LabelsAndPayload)
{
    // The weight label depends on the locale: "1,5 kg" needs the decimal comma.
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    // Unit quantities are cut to a whole number here, 2.9 to 2, while SoldProductSummary below
    // turns 2.5 into 3.
    const CashClosureSoldItem unit{QStringLiteral("p"), QStringLiteral("Coca"), 2.9, 10, ProductSaleMode::unit};
    EXPECT_EQ(unit.displayQuantityLabel(), QStringLiteral("2 un"));
    const CashClosureSoldItem kg{QStringLiteral("q"), QStringLiteral("Açaí"), 1.5, 60, ProductSaleMode::weight};
    // Comparing the dumped text also fixes the key order, the unescaped accents and 60 being
    // written as 60.0.
    EXPECT_EQ(kg.toPayload().dump(),
              R"({"productId":"q","name":"Açaí","quantity":1.5,"quantityLabel":"1,5 kg","total":60.0,"saleMode":"weight"})");
    EXPECT_EQ((SoldProductSummary{QStringLiteral("Coca"), 2.5, 10, ProductSaleMode::unit}).displayQuantityLabel(),
              QStringLiteral("3 un"));

    // With no closing time the duration is zero; it does not run on to the current time.
    CashSessionDetail detail;
    detail.openedAt = kOpened;
    EXPECT_EQ(detail.duration(), 0us);
    detail.closedAt = kOpened + 90min;
    EXPECT_EQ(detail.duration(), 90min);
}
